// The bitmap font: glyphs cut from the sheet once, drawn per character.
#include "sprites/font.h"

#include "sprites/sprite_draw.h"

Sprite* font_glyphs[FONT_GLYPHS] = {};

namespace {

constexpr int32_t SHEET_PITCH = 320;
constexpr int CODES_PER_ROW = 64;

}  // namespace

int32_t font_build(const uint8_t* sheet)
{
    // sprite_new frees what a slot holds, so building again replaces the font.
    for (int c = 0; c < FONT_GLYPHS; ++c) {
        if (sprite_new(&font_glyphs[c]) != 0) return 1;
        const int32_t x = FONT_CELL_WIDTH * (c % CODES_PER_ROW);
        const int32_t y = FONT_CELL_HEIGHT * (c / CODES_PER_ROW);
        if (sprite_grab(0, 0, x, y, FONT_CELL_WIDTH, FONT_CELL_HEIGHT, SHEET_PITCH, sheet, font_glyphs[c], 1) != 0)
            return 1;
    }
    return 0;
}

void font_free()
{
    for (Sprite*& glyph : font_glyphs) sprite_free(&glyph);
}

void draw_char(uint8_t code, int32_t x, int32_t y)
{
    const int glyph = code < FONT_GLYPHS ? code : code - FONT_GLYPHS;
    sprite_draw(x, y, font_glyphs[glyph], 0);
}

void draw_text(const char* text, int32_t x, int32_t y)
{
    for (const char* p = text; *p != '\0'; ++p) {
        draw_char(uint8_t(*p), x, y);
        x += FONT_CELL_WIDTH;
    }
}
