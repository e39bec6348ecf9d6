// The 4 x 6 bitmap font: 128 glyphs cut out of a font sheet as small
// transparent sprites, and text drawn with them into back_buffer.
//
// The sheet is 320 bytes a row; code c has its cell at x = 4 (c mod 64),
// y = 6 (c / 64), so codes 0..63 lie along rows 0..5 and 64..127 along
// rows 6..11. Each shape sits in the top left 3 x 5 pixels of its cell, the
// cell's right column and bottom row left at colour 0 as the spacing.
#pragma once

#include <cstdint>

#include "sprites/sprite.h"

constexpr int FONT_GLYPHS = 128;
constexpr int FONT_CELL_WIDTH = 4;
constexpr int FONT_CELL_HEIGHT = 6;

// One slot per code 0..127; all null before the first font_build and after
// font_free.
extern Sprite* font_glyphs[FONT_GLYPHS];

// Cuts the 128 glyphs out of `sheet` (320 bytes a row), replacing any built
// before. 0 when all are built; 1 at the first allocation that fails, the
// glyphs built so far left in their slots for font_free.
int32_t font_build(const uint8_t* sheet);

// Releases every glyph; the slots hold null. Harmless on an unbuilt font.
void font_free();

// Draws the glyph of `code` with its cell's top left corner at (x, y);
// codes 128..255 draw the glyph of code - 128. Colour 0 is not drawn.
void draw_char(uint8_t code, int32_t x, int32_t y);

// Draws each byte of the NUL-terminated text 4 pixels right of the one
// before; no byte is a control code and y never changes. What falls off the
// frame is clipped.
void draw_text(const char* text, int32_t x, int32_t y);
