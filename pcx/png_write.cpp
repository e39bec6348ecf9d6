// libpng writes into memory, and the file is written whole from there: a
// picture is small beside the memory it is drawn in, and a file that cannot
// be written costs nothing but the encoding.
#include "pcx/png_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/whole_file.h"

// ---------------------------------------------------------------- types

// The file as libpng makes it, and what went wrong: plain data, kept out of
// the frame that calls setjmp, so that libpng's longjmp skips nothing.
struct PngOutput {
    uint8_t* bytes;
    size_t size, capacity;
    char message[200];
};

// ---------------------------------------------------------------- libpng's reports and output

// libpng reports an error by calling this, which must not return.
static void pcx_png_write_failed(png_structp png, png_const_charp message)
{
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    std::snprintf(out->message, sizeof out->message, "%s", message);
    png_longjmp(png, 1);
}

static void pcx_png_write_warned(png_structp, png_const_charp) {}

static void pcx_png_append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (length > out->capacity - out->size) {
        size_t capacity = out->capacity != 0 ? out->capacity : 65536;
        while (capacity - out->size < length) capacity *= 2;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(out->bytes, capacity));
        if (grown == nullptr) png_error(png, "out of memory");
        out->bytes = grown;
        out->capacity = capacity;
    }
    std::memcpy(out->bytes + out->size, data, length);
    out->size += length;
}

static void pcx_png_flush(png_structp) {}

// ---------------------------------------------------------------- encoding

// The libpng part, kept free of C++ objects and of locals changed after
// setjmp.
static bool pcx_png_encode(PngOutput* out, int width, int height, const uint8_t* pixels,
                           const uint8_t palette[PCX_PNG_WRITE_COLOURS][3], int transparent)
{
    // tRNS holds the entries up to the clear one; those after it are opaque.
    const bool clear = transparent >= 0 && transparent < PCX_PNG_WRITE_COLOURS;
    png_byte alpha[PCX_PNG_WRITE_COLOURS];
    for (int i = 0; i < PCX_PNG_WRITE_COLOURS; ++i) alpha[i] = i == transparent ? 0 : 255;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, out, pcx_png_write_failed, pcx_png_write_warned);
    if (png == nullptr) {
        std::snprintf(out->message, sizeof out->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) std::snprintf(out->message, sizeof out->message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pcx_png_append, pcx_png_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[PCX_PNG_WRITE_COLOURS];
    for (int i = 0; i < PCX_PNG_WRITE_COLOURS; ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
    png_set_PLTE(png, info, colours, PCX_PNG_WRITE_COLOURS);
    if (clear) png_set_tRNS(png, info, alpha, transparent + 1, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * size_t(width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------- public operations

bool pcx_png_write(const std::string& path, int width, int height, const uint8_t* pixels,
                   const uint8_t palette[PCX_PNG_WRITE_COLOURS][3], std::string& reason, int transparent)
{
    if (pixels == nullptr || palette == nullptr || width <= 0 || height <= 0) {
        reason = "no picture to write";
        return false;
    }
    PngOutput out = {};
    const bool encoded = pcx_png_encode(&out, width, height, pixels, palette, transparent);
    if (!encoded) reason = out.message;
    const bool written = encoded && whole_file_write(path, out.bytes, out.size, reason);
    std::free(out.bytes);
    return written;
}
