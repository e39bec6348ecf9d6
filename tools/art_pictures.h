// Every picture the art tools make, where each one goes, and the whole set
// written in one go: the `art` build target runs this.
#pragma once

#include <string>

#include "pcx/palette.h"
#include "tools/art_canvas.h"

struct ArtPicture {
    const char* path;     // relative to the source tree
    Canvas (*draw)();     // the picture, drawn afresh on every call
    Palette (*palette)();
    bool (*check)(const Canvas&);  // what the drawing must hold, or null
};
extern const ArtPicture ART_PICTURES[];
extern const int ART_PICTURE_COUNT;

// Where the desktop icon of a size goes in the source tree, as the hicolor
// theme names it: share/icons/hicolor/NxN/apps/ktv.png.
std::string art_icon_path(int size);

// Writes every picture under root (made where missing) with pcx_save, then
// docs/panel.png from the panel file just written, at 3x, and the desktop
// icon at each of its sizes, an indexed PNG with colour 0 transparent. On
// failure (a drawing that fails its check, or a file that cannot be
// written), false with the path concerned in `failed`.
bool art_write_all(const std::string& root, std::string& failed);

// Writes a 3x PNG of every picture and icon into dir, for looking at them.
bool art_write_previews(const std::string& dir, std::string& failed);
