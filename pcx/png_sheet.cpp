#include "pcx/png_sheet.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- definitions

// The picture record's window is 16-bit signed from column 0.
constexpr png_uint_32 PCX_PNG_MAX_SIDE = 32768;
constexpr int PCX_PNG_COLOURS = 256;

// ---------------------------------------------------------------- types

// What a read holds while libpng may leave it by longjmp: kept out of the
// frame that calls setjmp, so that nothing in it is lost on the way back.
struct PngSheetRead {
    png_structp png;
    png_infop info;
    uint8_t* pixels;
};

// ---------------------------------------------------------------- libpng's reports

// libpng reports an error by calling this, which must not return. The
// programs say in their own words that the file cannot be loaded.
static void pcx_png_failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void pcx_png_warned(png_structp, png_const_charp) {}

// ---------------------------------------------------------------- the record

// The PNG's entries, eight bits a value, as the DAC takes them: the top six
// bits. The rest of the 256 stay black.
static void pcx_png_palette(png_structp png, png_infop info, Palette* palette)
{
    std::memset(palette->rgb, 0, sizeof palette->rgb);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0) return;
    if (count > PCX_PNG_COLOURS) count = PCX_PNG_COLOURS;
    for (int i = 0; i < count; ++i) {
        palette->rgb[3 * i] = uint8_t(entries[i].red >> 2);
        palette->rgb[3 * i + 1] = uint8_t(entries[i].green >> 2);
        palette->rgb[3 * i + 2] = uint8_t(entries[i].blue >> 2);
    }
}

// ---------------------------------------------------------------- decoding

static bool pcx_png_usable(png_structp png, png_infop info)
{
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    return png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && width > 0 && height > 0 &&
           width <= PCX_PNG_MAX_SIDE && height <= PCX_PNG_MAX_SIDE &&
           size_t(width) * size_t(height) <= PCX_MAX_PIXELS;
}

// Every row of every pass, one byte a pixel; libpng puts each pass's pixels
// in their places, so after the last pass the picture is whole.
static void pcx_png_rows(png_structp png, int passes, uint8_t* pixels, png_uint_32 width, png_uint_32 height)
{
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + size_t(y) * width, nullptr);
}

// The libpng part, kept free of C++ objects and of locals changed after
// setjmp: an error comes back through the longjmp and releases what `read`
// holds.
static int pcx_png_decode(PngSheetRead* read, std::FILE* file, PcxImage* image)
{
    if (setjmp(png_jmpbuf(read->png))) {
        std::free(read->pixels);
        read->pixels = nullptr;
        return -1;
    }
    png_init_io(read->png, file);
    png_set_sig_bytes(read->png, int(PCX_PNG_SIGNATURE_SIZE));
    png_set_user_limits(read->png, PCX_PNG_MAX_SIDE, PCX_PNG_MAX_SIDE);
    // An index past the palette shows entry 0's black rather than refusing
    // the sheet: the entries a file lacks are black anyway.
    png_set_check_for_invalid_index(read->png, 0);
    png_read_info(read->png, read->info);
    if (!pcx_png_usable(read->png, read->info)) return -1;
    const png_uint_32 width = png_get_image_width(read->png, read->info);
    const png_uint_32 height = png_get_image_height(read->png, read->info);
    png_set_packing(read->png);
    const int passes = png_set_interlace_handling(read->png);
    png_read_update_info(read->png, read->info);
    if (png_get_rowbytes(read->png, read->info) != width) return -1;
    read->pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * height));
    if (read->pixels == nullptr) return -1;
    pcx_png_rows(read->png, passes, read->pixels, width, height);
    // A file cut short after its pixels is cut short all the same.
    png_read_end(read->png, nullptr);
    pcx_png_palette(read->png, read->info, &image->palette);
    image->header = pcx_header_for(int32_t(width), int32_t(height), &image->palette);
    image->pixels = read->pixels;
    read->pixels = nullptr;
    return 0;
}

// ---------------------------------------------------------------- public operations

bool pcx_png_signature(const uint8_t* bytes)
{
    return png_sig_cmp(bytes, 0, PCX_PNG_SIGNATURE_SIZE) == 0;
}

int pcx_png_read(std::FILE* file, PcxImage* image)
{
    if (file == nullptr || image == nullptr) return -1;
    image->pixels = nullptr;
    image->encoded = nullptr;
    PngSheetRead read = {nullptr, nullptr, nullptr};
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pcx_png_failed, pcx_png_warned);
    if (read.png == nullptr) return -1;
    read.info = png_create_info_struct(read.png);
    int result = -1;
    if (read.info != nullptr) result = pcx_png_decode(&read, file, image);
    png_destroy_read_struct(&read.png, &read.info, nullptr);
    return result;
}
