// The program's icon for the desktop: a small control panel in the panel's
// own parts and greys, its title bar, a tile view holding a film strip of
// the demo sheet's ball falling and landing, and the play, stop and record
// buttons, with fewer parts the smaller it gets.
#pragma once

#include <cstdint>

#include "tools/art_canvas.h"

// The sizes the hicolor theme gets, in pixels a side.
constexpr int APP_ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int APP_ICON_SIZE_COUNT = int(sizeof APP_ICON_SIZES / sizeof APP_ICON_SIZES[0]);

// Colour 0 is left clear around the panel: the icon's files mark it
// transparent, so the icon never draws with it.
constexpr uint8_t APP_ICON_CLEAR = 0;

// The icon at one of APP_ICON_SIZES, in the screens' palette; an empty
// canvas for any other size.
Canvas app_icon_draw(int size);
