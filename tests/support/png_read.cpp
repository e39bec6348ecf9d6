/*
 * Reads PNG files back into a PngPicture by two separate routes. One walks libpng's row reader and
 * keeps the stored palette indexes; the other uses libpng's simplified API, which converts what it
 * reads to RGB. Both clear the picture first and may leave it partly filled on failure, so the
 * return value decides whether it can be used.
 */
#include "support/png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr int MAX_SIDE = 4096;

// The libpng part, C-style: its error longjmp must not skip destructors, so
// the rows land in a buffer the caller owns and sized beforehand.
bool read_indexed_stream(std::FILE* file, PngPicture& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in a later call lands here a second time, with setjmp giving non-zero, so
    // this one branch cleans up for all of them.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.bit_depth = png_get_bit_depth(png, info);
    out.color_type = png_get_color_type(png, info);
    // Rows are read without conversion, in one pass and at one byte a pixel, so other depths and
    // interlaced files are refused. The side limit keeps the buffer to 4096 x 4096 bytes, 16 MiB.
    const bool usable = out.color_type == PNG_COLOR_TYPE_PALETTE && out.bit_depth == 8 &&
                        out.width > 0 && out.width <= MAX_SIDE && out.height > 0 && out.height <= MAX_SIDE &&
                        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (!usable) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_colorp colours = nullptr;
    int count = 0;
    // The entries belong to libpng and go with the read struct, so they are copied out before it
    // is destroyed.
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
        out.palette.resize(size_t(count));
        for (int i = 0; i < count; ++i) out.palette[size_t(i)] = {colours[i].red, colours[i].green, colours[i].blue};
    }
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != 0) out.alpha.assign(alpha, alpha + alpha_count);
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + size_t(y) * size_t(out.width), nullptr);
    // Reads on to the end chunk, so a file cut short after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool png_read_indexed(const std::string& path, PngPicture& out)
{
    out = PngPicture{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const bool ok = read_indexed_stream(file, out);
    std::fclose(file);
    return ok;
}

bool png_read_rgb(const std::string& path, PngPicture& out)
{
    out = PngPicture{};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding. With no background given, transparent pixels
    // are blended onto the buffer, which resize filled with zeros: black.
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.bit_depth = 8;
    out.color_type = PNG_COLOR_TYPE_RGB;
    return true;
}

std::array<uint8_t, 3> png_rgb_at(const PngPicture& picture, int x, int y)
{
    // In a picture 10 wide, pixel (2, 1) starts at byte (10 + 2) * 3 = 36. The caller keeps x and
    // y inside the picture.
    const size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2]};
}

std::string file_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
