#include "tools/art_font.h"

#include <array>
#include <cstddef>

namespace {

// The shapes of codes 32 to 127, five rows each from the top, as three-bit
// numbers. Codes below 32 are filled blocks; lower case repeats capitals.
constexpr std::array<std::array<uint8_t, 5>, 96> SHAPES = {{
    {0, 0, 0, 0, 0}, {2, 2, 2, 0, 2}, {5, 5, 0, 0, 0}, {5, 7, 5, 7, 5},  // 32  ! " #
    {7, 6, 7, 3, 7}, {5, 1, 2, 4, 5}, {2, 4, 7, 5, 2}, {1, 2, 0, 0, 0},  // $ % & '
    {2, 4, 4, 4, 2}, {2, 1, 1, 1, 2}, {0, 5, 2, 5, 0}, {0, 2, 7, 2, 0},  // 40 ( ) * +
    {0, 0, 0, 2, 4}, {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {1, 1, 2, 4, 4},  // , - . /
    {7, 5, 5, 5, 7}, {6, 2, 2, 2, 7}, {7, 1, 5, 4, 7}, {7, 1, 7, 1, 7},  // 48 0 1 2 3
    {5, 5, 7, 1, 1}, {7, 4, 5, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},  // 4 5 6 7
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 2, 0, 2, 0}, {0, 2, 0, 2, 4},  // 56 8 9 : ;
    {1, 2, 4, 2, 1}, {0, 7, 0, 7, 0}, {4, 2, 1, 2, 4}, {6, 1, 2, 0, 2},  // < = > ?
    {7, 5, 5, 4, 7}, {7, 5, 7, 5, 5}, {7, 5, 6, 5, 7}, {7, 4, 4, 4, 7},  // 64 @ A B C
    {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4}, {7, 4, 5, 5, 7},  // D E F G
    {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 1, 7}, {5, 5, 6, 5, 5},  // 72 H I J K
    {4, 4, 4, 4, 7}, {7, 7, 7, 7, 5}, {7, 5, 5, 5, 5}, {7, 5, 5, 5, 7},  // L M N O
    {7, 5, 7, 4, 4}, {7, 5, 5, 4, 7}, {7, 5, 6, 5, 5}, {7, 4, 7, 1, 7},  // 80 P Q R S
    {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 7, 7, 7, 7},  // T U V W
    {5, 5, 2, 5, 5}, {5, 5, 7, 1, 7}, {7, 1, 7, 4, 7}, {6, 4, 4, 4, 6},  // 88 X Y Z [
    {4, 4, 2, 1, 1}, {3, 1, 1, 1, 3}, {2, 5, 0, 0, 0}, {0, 0, 0, 0, 7},  // \ ] ^ _
    {4, 2, 0, 0, 0}, {7, 5, 7, 5, 5}, {7, 5, 6, 5, 7}, {7, 4, 4, 4, 7},  // 96 ` a b c
    {6, 5, 5, 5, 6}, {7, 4, 7, 4, 7}, {7, 4, 7, 4, 4}, {7, 4, 5, 5, 7},  // d e f g
    {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 1, 7}, {5, 5, 6, 5, 5},  // 104 h i j k
    {4, 4, 4, 4, 7}, {7, 7, 7, 7, 5}, {7, 5, 5, 5, 5}, {7, 5, 5, 5, 7},  // l m n o
    {7, 5, 7, 4, 4}, {7, 5, 5, 4, 7}, {7, 5, 6, 5, 5}, {7, 4, 7, 1, 7},  // 112 p q r s
    {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 7, 7, 7, 7},  // t u v w
    {5, 5, 2, 5, 5}, {5, 5, 7, 1, 7}, {7, 1, 7, 4, 7}, {3, 2, 6, 2, 3},  // 120 x y z {
    {2, 2, 0, 2, 2}, {6, 2, 3, 2, 6}, {2, 2, 2, 0, 2}, {0, 0, 2, 5, 7},  // | } ~ 127
}};

constexpr std::array<uint8_t, 5> SHEET_COLOURS = {27, 25, 23, 21, 19};

}  // namespace

uint8_t font_shape_row(int code, int row)
{
    if (code < 32) return 7;
    return SHAPES[size_t(code - 32)][size_t(row)];
}

uint8_t font_sheet_colour(int row)
{
    return SHEET_COLOURS[size_t(row)];
}

// One cell of the sheet: the shape in its row colours, the rest left 0.
static void font_sheet_cell(Canvas& sheet, int code)
{
    const int x0 = GLYPH_WIDTH * (code % 64);
    const int y0 = GLYPH_HEIGHT * (code / 64);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            if (font_shape_row(code, row) & (4 >> column))
                canvas_put(sheet, x0 + column, y0 + row, font_sheet_colour(row));
}

Canvas font_sheet_draw()
{
    Canvas sheet = canvas_new(320, 200, 0);
    for (int code = 0; code < GLYPH_COUNT; ++code) font_sheet_cell(sheet, code);
    return sheet;
}

int text_width(std::string_view text)
{
    return text.empty() ? 0 : GLYPH_WIDTH * int(text.size()) - 1;
}

// One character, each shape pixel a scale x scale block.
static void text_char(Canvas& canvas, int code, int x, int y, uint8_t colour, int scale)
{
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            if (font_shape_row(code & 127, row) & (4 >> column))
                canvas_fill(canvas,
                            {x + column * scale, y + row * scale, x + column * scale + scale - 1,
                             y + row * scale + scale - 1},
                            colour);
}

void text_draw(Canvas& canvas, std::string_view text, int x, int y, uint8_t colour, int scale)
{
    for (char c : text) {
        text_char(canvas, static_cast<unsigned char>(c), x, y, colour, scale);
        x += GLYPH_WIDTH * scale;
    }
}

void text_centre(Canvas& canvas, std::string_view text, Rect r, uint8_t colour)
{
    const int x = r.x0 + (r.x1 - r.x0 + 1 - text_width(text)) / 2;
    const int y = r.y0 + (r.y1 - r.y0 + 1 - 5) / 2;
    text_draw(canvas, text, x, y, colour);
}
