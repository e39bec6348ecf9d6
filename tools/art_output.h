// Writing the pictures: as PCX files through the project's own pcx_save,
// and as PNG previews blown up for people to look at.
#pragma once

#include <string>

#include "pcx/pcx.h"
#include "tools/art_canvas.h"

// The header every picture carries: manufacturer 10, version 5, run-length
// encoding, 8 bits, one plane, the window 0,0 to width-1,height-1, colour
// palette, and the first sixteen palette entries as the old 16-colour map.
PcxHeader art_header(int width, int height, const Palette& palette);

// Saves canvas with palette as a PCX file. False when pcx_save fails.
bool art_save_pcx(const std::string& path, const Canvas& canvas, const Palette& palette);

// Saves canvas as an 8-bit indexed PNG, each pixel a scale x scale block.
bool art_save_png(const std::string& path, const Canvas& canvas, const Palette& palette, int scale);
