// GIF files read back with giflib for checks: every frame as stored, with
// the colour table it is shown in and its delay.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;                  // width x height colour indexes
    std::vector<std::array<uint8_t, 3>> palette;  // the local table, else the global one
    bool local_palette = false;
    int delay = 0;     // hundredths, from the graphics control extension
    int disposal = 0;
    int transparent = -1;  // the transparent index, -1 for none
};

struct GifAnimation {
    int width = 0, height = 0;     // the logical screen
    bool loops_forever = false;    // a NETSCAPE2.0 extension with loop count 0
    std::vector<GifFrame> frames;

    int total_hundredths() const;
};

// False with giflib's reason when the file is missing or damaged.
bool gif_read(const std::string& path, GifAnimation& out, std::string& reason);

// What a player shows after each frame: the logical screen with the frame
// drawn over what the frames before it left (their disposal honoured, a
// transparent index leaving the pixel below), 8-bit red, green and blue row
// by row; the screen starts black. The frame's delay with it.
struct GifShown {
    std::vector<uint8_t> rgb;
    int delay = 0;
};
std::vector<GifShown> gif_shown(const GifAnimation& gif);
