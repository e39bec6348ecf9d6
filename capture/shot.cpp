// Shots through the one indexed-PNG writer (pcx/png_write.h), which writes
// a file whole or not at all: a reader never finds half a picture, and a
// failed shot leaves nothing behind.
#include "capture/shot.h"

#include "capture/colours.h"
#include "pcx/png_write.h"

namespace {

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
    FrameColours colours;
    colours_of(frame, colours);
    return pcx_png_write(path, frame.width, frame.height, frame.pixels, colours.rgb, reason);
}
