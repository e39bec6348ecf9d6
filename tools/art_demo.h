// The demo sheets: sprite sheets an artist can try the viewer on, drawn
// in the screens' palette so the panel keeps its looks when one is loaded.
//
// demo.pcx is a full 512 x 384 sheet; each of its quadrants holds one
// twelve-frame loop laid along the tile keys Q W E R, A S D F, Z X C V:
//   1  a walk cycle           2  a bouncing ball, squashing as it lands
//   3  a spinning coin        4  a campfire's flickering flame
// small.pcx is a 200 x 150 sheet: the viewer puts it in the top-left
// corner of the sheet, so only part of quadrant 1 holds pixels.
#pragma once

#include "tools/art_canvas.h"

constexpr int DEMO_WIDTH = 512, DEMO_HEIGHT = 384;
constexpr int SMALL_WIDTH = 200, SMALL_HEIGHT = 150;
constexpr int TILE_SIZE = 64;
constexpr int FRAMES = 12;  // tiles in a quadrant, one frame each

Canvas demo_draw();
Canvas small_draw();
