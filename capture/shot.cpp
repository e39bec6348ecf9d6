// The PNG writer over libpng, into a replacement file (replacement_file.h):
// a reader never finds half a picture, and a failed shot leaves nothing
// behind.
#include "capture/shot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "capture/colours.h"
#include "capture/replacement_file.h"

namespace {

constexpr size_t MESSAGE_SIZE = 200;

struct PngFailure {
    char message[MESSAGE_SIZE];
};

// libpng reports errors by calling this, which must not return.
void png_failed(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, MESSAGE_SIZE, "%s", message);
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

// The libpng part, kept free of C++ objects: the longjmp of an error must
// not skip a destructor.
bool write_png_stream(std::FILE* file, const pc::ScanFrame& frame, PngFailure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_failed, png_warned);
    if (png == nullptr) {
        std::snprintf(failure.message, MESSAGE_SIZE, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) std::snprintf(failure.message, MESSAGE_SIZE, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    FrameColours colours;
    colours_of(frame, colours);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {colours.rgb[i][0], colours.rgb[i][1], colours.rgb[i][2]};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) png_write_row(png, frame.pixels + size_t(y) * size_t(frame.width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool frame_fits(const pc::ScanFrame& frame)
{
    return frame.width > 0 && frame.height > 0 &&
           size_t(frame.width) * size_t(frame.height) <= sizeof frame.pixels;
}

}  // namespace

bool shot_write_png(const std::string& path, const pc::ScanFrame& frame, std::string& reason)
{
    if (!frame.graphics || !frame_fits(frame)) {
        reason = "no picture to write";
        return false;
    }
    ReplacementFile replacement;
    if (!replacement.create(path, reason)) return false;
    std::FILE* file = fdopen(replacement.fd(), "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    replacement.release();
    PngFailure failure{};
    bool ok = write_png_stream(file, frame, failure);
    if (!ok) reason = failure.message;
    if (std::fflush(file) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok && replacement.finish(reason);
}
