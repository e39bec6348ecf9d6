// The 4 x 6 font as the tests know it, transcribed from the glyph table
// apart from the art generator and the font module: each shape five rows
// from the top, each row a number whose bits are its three pixels (4 left,
// 2 middle, 1 right), in the colours of a gradient down the ramp.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// Codes 32 to 127, eight to a line.
inline const char* const GLYPH_SHAPES[] = {
    "0 0 0 0 0 | 2 2 2 0 2 | 5 5 0 0 0 | 5 7 5 7 5 | 7 6 7 3 7 | 5 1 2 4 5 | 2 4 7 5 2 | 1 2 0 0 0",  // 32-39
    "2 4 4 4 2 | 2 1 1 1 2 | 0 5 2 5 0 | 0 2 7 2 0 | 0 0 0 2 4 | 0 0 7 0 0 | 0 0 0 0 2 | 1 1 2 4 4",  // 40-47
    "7 5 5 5 7 | 6 2 2 2 7 | 7 1 5 4 7 | 7 1 7 1 7 | 5 5 7 1 1 | 7 4 5 1 7 | 7 4 7 5 7 | 7 1 1 1 1",  // 48-55
    "7 5 7 5 7 | 7 5 7 1 7 | 0 2 0 2 0 | 0 2 0 2 4 | 1 2 4 2 1 | 0 7 0 7 0 | 4 2 1 2 4 | 6 1 2 0 2",  // 56-63
    "7 5 5 4 7 | 7 5 7 5 5 | 7 5 6 5 7 | 7 4 4 4 7 | 6 5 5 5 6 | 7 4 7 4 7 | 7 4 7 4 4 | 7 4 5 5 7",  // 64-71
    "5 5 7 5 5 | 7 2 2 2 7 | 1 1 1 1 7 | 5 5 6 5 5 | 4 4 4 4 7 | 7 7 7 7 5 | 7 5 5 5 5 | 7 5 5 5 7",  // 72-79
    "7 5 7 4 4 | 7 5 5 4 7 | 7 5 6 5 5 | 7 4 7 1 7 | 7 2 2 2 2 | 5 5 5 5 7 | 5 5 5 5 2 | 5 7 7 7 7",  // 80-87
    "5 5 2 5 5 | 5 5 7 1 7 | 7 1 7 4 7 | 6 4 4 4 6 | 4 4 2 1 1 | 3 1 1 1 3 | 2 5 0 0 0 | 0 0 0 0 7",  // 88-95
    "4 2 0 0 0 | 7 5 7 5 5 | 7 5 6 5 7 | 7 4 4 4 7 | 6 5 5 5 6 | 7 4 7 4 7 | 7 4 7 4 4 | 7 4 5 5 7",  // 96-103
    "5 5 7 5 5 | 7 2 2 2 7 | 1 1 1 1 7 | 5 5 6 5 5 | 4 4 4 4 7 | 7 7 7 7 5 | 7 5 5 5 5 | 7 5 5 5 7",  // 104-111
    "7 5 7 4 4 | 7 5 5 4 7 | 7 5 6 5 5 | 7 4 7 1 7 | 7 2 2 2 2 | 5 5 5 5 7 | 5 5 5 5 2 | 5 7 7 7 7",  // 112-119
    "5 5 2 5 5 | 5 5 7 1 7 | 7 1 7 4 7 | 3 2 6 2 3 | 2 2 0 2 2 | 6 2 3 2 6 | 2 2 2 0 2 | 0 0 2 5 7",  // 120-127
};

// The colours of a shape's rows, top first, as drawn in the artwork's ramp.
constexpr int GLYPH_ROW_COLOURS[5] = {27, 25, 23, 21, 19};

// Shape row `row` (0..4) of a code 0..127; below 32 every code is a filled
// block.
inline int glyph_shape_row(int code, int row)
{
    if (code < 32) return 7;
    std::istringstream in(GLYPH_SHAPES[(code - 32) / 8]);
    std::string token;
    for (int i = 0; i < (code - 32) % 8 * 6 + row; ++i) in >> token;  // five numbers and a bar per shape
    int value = 0;
    in >> value;
    return value;
}

// The colour of pixel (column, row) of code's 4 x 6 cell as the artwork
// draws it: the row's colour where the shape is set, 0 elsewhere.
inline uint8_t glyph_pixel(int code, int column, int row)
{
    const bool set = row < 5 && column < 3 && (glyph_shape_row(code, row) & (4 >> column)) != 0;
    return set ? uint8_t(GLYPH_ROW_COLOURS[row]) : 0;
}
