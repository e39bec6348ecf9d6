// The 4 x 6 font: the glyph shapes that the viewer cuts out of its font
// sheet, the font sheet itself, and text drawn with the same shapes into
// the other pictures.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/art_canvas.h"

constexpr int GLYPH_WIDTH = 4;   // a cell: the 3 x 5 shape, one blank column
constexpr int GLYPH_HEIGHT = 6;  //   and one blank row
constexpr int GLYPH_COUNT = 128;

// Row `row` (0..4, top first) of the shape of character `code` (0..127):
// three bits, 4 = left pixel, 2 = middle, 1 = right.
uint8_t font_shape_row(int code, int row);

// The colour of glyph row `row` on the font sheet: a gradient down the
// ramp, so that text follows whichever ramp the colour scheme moves it to.
uint8_t font_sheet_colour(int row);

// The font sheet: all 128 cells along rows 0 to 11, colour 0 elsewhere.
Canvas font_sheet_draw();

// Pixel width of a string: 4 per character, less the last blank column.
int text_width(std::string_view text);

// Draws text with its first cell's top-left corner at (x, y), every shape
// pixel in `colour`, each pixel blown up to scale x scale.
void text_draw(Canvas& canvas, std::string_view text, int x, int y, uint8_t colour, int scale = 1);

// Draws text centred within r (rounding towards the left and the top).
void text_centre(Canvas& canvas, std::string_view text, Rect r, uint8_t colour);
