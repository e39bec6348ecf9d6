// Indexed PNG files: a picture of palette indexes written as an 8-bit
// palette image, for shots of the screen and the art tools' previews.
#pragma once

#include <cstdint>
#include <string>

// Entries of the palette a PNG file is written with.
constexpr int PCX_PNG_WRITE_COLOURS = 256;

// No palette entry is transparent: every entry is opaque.
constexpr int PCX_PNG_OPAQUE = -1;

// Writes width x height pixels (row-major, one palette index each) to path
// as an 8-bit indexed PNG whose PLTE holds the 256 entries of `palette`,
// red, green and blue in eight bits each; with `transparent` 0..255, that
// entry is clear and every other opaque (a tRNS chunk), as an icon's
// background is. The file appears whole or not at all, and only where
// platform/whole_file.h would replace it. False with the reason: libpng's,
// or the file system's.
bool pcx_png_write(const std::string& path, int width, int height, const uint8_t* pixels,
                   const uint8_t palette[PCX_PNG_WRITE_COLOURS][3], std::string& reason,
                   int transparent = PCX_PNG_OPAQUE);
