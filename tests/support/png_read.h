// PNG files read back for checks: shots as stored (indexes and PLTE), and
// screenshots of any kind as 8-bit RGB.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    int width = 0, height = 0;
    int bit_depth = 0, color_type = 0;            // as the IHDR says
    std::vector<uint8_t> pixels;                  // indexed: one index a pixel; RGB: three bytes
    std::vector<std::array<uint8_t, 3>> palette;  // the PLTE chunk, if any
    std::vector<uint8_t> alpha;                   // indexed: the tRNS chunk's entries, if any
};

// An 8-bit indexed PNG as stored; false when the file is missing, broken or
// of another kind.
bool png_read_indexed(const std::string& path, PngPicture& out);

// Any PNG converted to 8-bit RGB; false when unreadable.
bool png_read_rgb(const std::string& path, PngPicture& out);

// The RGB pixel at (x, y) of a picture png_read_rgb filled.
std::array<uint8_t, 3> png_rgb_at(const PngPicture& picture, int x, int y);

// The whole file, for byte-for-byte comparisons; empty when unreadable.
std::string file_bytes(const std::string& path);
