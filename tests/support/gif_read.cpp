/*
 * Reads a GIF through giflib into plain frames, then replays those frames onto a canvas. gif_read
 * slurps the whole file before copying the screen size and each image's pixels, palette and
 * control data, so the result outlives the giflib handle. gif_shown works from that copy alone,
 * carrying one screen from frame to frame and recording it after each drawing.
 */
#include "support/gif_read.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

// A null map gives an empty table, and gif_shown then draws the frame's visible pixels black.
std::vector<std::array<uint8_t, 3>> colours_of(const ColorMapObject* map)
{
    std::vector<std::array<uint8_t, 3>> colours;
    if (map == nullptr) return colours;
    for (int i = 0; i < map->ColorCount; ++i)
        colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return colours;
}

// The loop extension is an application block named NETSCAPE2.0 followed by
// the sub-block 1, loop count low, loop count high.
bool loops_forever(const ExtensionBlock* blocks, int count)
{
    // A match needs two neighbouring blocks, so a count of 0 or 1 ends here without touching the
    // pointer, which may be null.
    for (int i = 0; i + 1 < count; ++i) {
        const ExtensionBlock& name = blocks[i];
        const ExtensionBlock& data = blocks[i + 1];
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
            data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

}  // namespace

int GifAnimation::total_hundredths() const
{
    int total = 0;
    for (const GifFrame& f : frames) total += f.delay;
    return total;
}

bool gif_read(const std::string& path, GifAnimation& out, std::string& reason)
{
    // loops_forever is only ever switched on below, so an old value must be cleared first; a
    // failed read also leaves out empty.
    out = GifAnimation{};
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        reason = GifErrorString(error);
        return false;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        // The error code lives in the handle, so it is read before the handle is closed.
        reason = GifErrorString(gif->Error);
        DGifCloseFile(gif, nullptr);
        return false;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GifFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.pixels.assign(image.RasterBits, image.RasterBits + size_t(frame.width) * size_t(frame.height));
        frame.local_palette = image.ImageDesc.ColorMap != nullptr;
        frame.palette = colours_of(frame.local_palette ? image.ImageDesc.ColorMap : gif->SColorMap);
        GraphicsControlBlock control{};
        // A frame with no control block keeps its defaults: delay 0, disposal 0 and transparent
        // -1.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.delay = control.DelayTime;
            frame.disposal = control.DisposalMode;
            frame.transparent = control.TransparentColor;
        }
        out.loops_forever = out.loops_forever || loops_forever(image.ExtensionBlocks, image.ExtensionBlockCount);
        out.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, nullptr);
    return true;
}

std::vector<GifShown> gif_shown(const GifAnimation& gif)
{
    std::vector<GifShown> shown;
    std::vector<uint8_t> screen(size_t(gif.width) * size_t(gif.height) * 3, 0);
    for (const GifFrame& f : gif.frames) {
        const std::vector<uint8_t> before = screen;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int sx = f.left + x, sy = f.top + y;
                const uint8_t index = f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
                // A transparent value of -1 equals no index from 0 to 255, so such a frame covers
                // all it overlaps.
                if (sx >= gif.width || sy >= gif.height || index == f.transparent) continue;
                const std::array<uint8_t, 3> colour =
                    index < f.palette.size() ? f.palette[index] : std::array<uint8_t, 3>{0, 0, 0};
                // On a screen 10 wide, pixel (2, 1) starts at byte (1 x 10 + 2) x 3 = 36.
                std::memcpy(&screen[(size_t(sy) * size_t(gif.width) + size_t(sx)) * 3], colour.data(), 3);
            }
        // The screen is copied before disposal, which changes only what the next frame is drawn
        // over.
        shown.push_back({screen, f.delay});
        // What the frame leaves for the next: itself, the background (black
        // here, as no recording asks for more), or what was there before.
        if (f.disposal == DISPOSE_BACKGROUND)
            for (int y = f.top; y < std::min(gif.height, f.top + f.height); ++y)
                std::memset(&screen[(size_t(y) * size_t(gif.width) + size_t(f.left)) * 3], 0,
                            size_t(std::min(f.width, gif.width - f.left)) * 3);
        else if (f.disposal == DISPOSE_PREVIOUS)
            screen = before;
    }
    return shown;
}
