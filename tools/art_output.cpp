#include "tools/art_output.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_write.h"

bool art_save_pcx(const std::string& path, const Canvas& canvas, const Palette& palette)
{
    PcxImage image{};
    image.header = pcx_header_for(canvas.width, canvas.height, &palette);
    image.palette = palette;
    std::vector<uint8_t> pixels = canvas.pixels;
    image.pixels = pixels.data();
    const int result = pcx_save(path.c_str(), &image);
    image.pixels = nullptr;  // the vector owns them
    pcx_free(&image);
    return result == 0;
}

namespace {

// libpng reports an error by calling this, which must not return.
void png_failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// The libpng part, free of C++ objects so that its longjmp skips nothing.
bool png_write_rows(std::FILE* file, int width, int height, png_bytep* rows, const png_color* colours)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The canvas blown up, each pixel a scale x scale block.
std::vector<uint8_t> scaled_pixels(const Canvas& canvas, int scale)
{
    const int width = canvas.width * scale, height = canvas.height * scale;
    std::vector<uint8_t> big(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            big[size_t(y) * size_t(width) + size_t(x)] = canvas_get(canvas, x / scale, y / scale);
    return big;
}

// Six-bit values widened as the VGA's DAC shows them: v << 2 | v >> 4.
void png_palette(const Palette& palette, png_color* colours)
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t* v = palette.rgb + 3 * i;
        colours[i] = {png_byte(v[0] << 2 | v[0] >> 4), png_byte(v[1] << 2 | v[1] >> 4),
                      png_byte(v[2] << 2 | v[2] >> 4)};
    }
}

}  // namespace

bool art_save_png(const std::string& path, const Canvas& canvas, const Palette& palette, int scale)
{
    const int width = canvas.width * scale, height = canvas.height * scale;
    std::vector<uint8_t> big = scaled_pixels(canvas, scale);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rows[size_t(y)] = big.data() + size_t(y) * size_t(width);
    png_color colours[256];
    png_palette(palette, colours);
    // Written under a scratch name first, so a failed write leaves no
    // half picture behind.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = png_write_rows(file, width, height, rows.data(), colours);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
