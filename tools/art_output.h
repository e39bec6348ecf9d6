// Writing the pictures: as PCX files through the project's own pcx_save,
// and as PNG previews blown up for people to look at.
#pragma once

#include <string>

#include "pcx/palette.h"
#include "pcx/png_write.h"
#include "tools/art_canvas.h"

// Saves canvas with palette as a PCX file. False when pcx_save fails.
bool art_save_pcx(const std::string& path, const Canvas& canvas, const Palette& palette);

// Saves canvas as an 8-bit indexed PNG, each pixel a scale x scale block,
// with palette entry `transparent` clear when it is 0..255.
bool art_save_png(const std::string& path, const Canvas& canvas, const Palette& palette, int scale,
                  int transparent = PCX_PNG_OPAQUE);
