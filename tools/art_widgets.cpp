/*
 * Builds the raised and sunken parts of the screens by painting fills, edges and text over each
 * other on the caller's canvas. Nothing is remembered between calls, so what is drawn later covers
 * what was there. Larger parts reuse smaller ones: a labelled button and the title bar both start
 * as a plain button.
 */
#include "tools/art_widgets.h"

#include "tools/art_font.h"

Rect rect_grow(Rect r, int n)
{
    // A negative n shrinks: {10, 10, 20, 20} with -1 becomes {11, 11, 19, 19}, which is how
    // button_draw places its inner bevel.
    return {r.x0 - n, r.y0 - n, r.x1 + n, r.y1 + n};
}

void plate_draw(Canvas& canvas, Rect r)
{
    canvas_fill(canvas, r, shade::CHASSIS);
    canvas_edge(canvas, r, shade::CHASSIS_LIGHT, shade::CHASSIS_DARK);
}

void button_draw(Canvas& canvas, Rect r)
{
    canvas_frame(canvas, rect_grow(r, 1), shade::GROOVE);
    canvas_fill(canvas, r, shade::BUTTON_FACE);
    canvas_edge(canvas, r, shade::BUTTON_LIGHT, shade::BUTTON_DARK);
    // Buttons too small for a second bevel keep just the outer one.
    if (r.x1 - r.x0 >= 8 && r.y1 - r.y0 >= 8)
        canvas_edge(canvas, rect_grow(r, -1), shade::BUTTON_SOFT_LIGHT, shade::BUTTON_SOFT_DARK);
}

void button_labelled(Canvas& canvas, Rect r, std::string_view label)
{
    button_draw(canvas, r);
    text_centre(canvas, label, r, shade::BUTTON_LABEL);
}

void well_draw(Canvas& canvas, Rect r, uint8_t fill)
{
    canvas_fill(canvas, r, fill);
    // Both frame lines lie outside r, so a well needs two spare pixels on every side.
    canvas_edge(canvas, rect_grow(r, 1), shade::GROOVE, shade::GROOVE);
    canvas_edge(canvas, rect_grow(r, 2), shade::WELL_DARK, shade::WELL_LIGHT);
}

void text_engraved(Canvas& canvas, std::string_view text, int x, int y)
{
    // The light copy goes first, one row lower, so the dark letters stay whole where the two
    // overlap.
    text_draw(canvas, text, x, y + 1, shade::ENGRAVED_LIGHT);
    text_draw(canvas, text, x, y, shade::ENGRAVED);
}

void icon_draw(Canvas& canvas, const char* const* rows, int row_count, int x, int y, const IconInk* inks,
               int ink_count)
{
    // Rows may differ in length, each ending at its own terminator.
    for (int row = 0; row < row_count; ++row)
        for (int column = 0; rows[row][column] != '\0'; ++column)
            for (int i = 0; i < ink_count; ++i)
                if (rows[row][column] == inks[i].symbol)
                    canvas_put(canvas, x + column, y + row, inks[i].colour);
}

void screw_draw(Canvas& canvas, int x, int y)
{
    static const char* const rows[] = {" lm ", "lmmd", "mmdd", " dd "};
    static const IconInk inks[] = {{'l', grey(12)}, {'m', grey(8)}, {'d', grey(4)}};
    icon_draw(canvas, rows, 4, x, y, inks, 3);
    canvas_put(canvas, x + 1, y + 2, grey(3));
    canvas_put(canvas, x + 2, y + 1, grey(3));
}

int keycap_draw(Canvas& canvas, int x, int y, std::string_view label)
{
    // Three pixels of margin on each side: a label 10 wide gives a cap 16 wide, columns x to x +
    // 15.
    const int width = text_width(label) + 6;
    const Rect r = {x, y, x + width - 1, y + 8};
    canvas_fill(canvas, r, shade::BUTTON_FACE);
    canvas_edge(canvas, r, shade::BUTTON_LIGHT, shade::BUTTON_DARK);
    text_draw(canvas, label, x + 3, y + 2, shade::BUTTON_LABEL);
    return width;
}

void title_bar_draw(Canvas& canvas, Rect r, std::string_view name, std::string_view subtitle)
{
    button_draw(canvas, r);
    const int name_y = r.y0 + (r.y1 - r.y0 + 1 - 10) / 2;
    text_draw(canvas, name, r.x0 + 8, name_y, shade::BUTTON_LABEL, 2);
    // The name is drawn at double size, so its measured width counts twice: 11 gives 22, and the
    // subtitle starts 38 pixels right of r.x0.
    const int after = r.x0 + 8 + 2 * text_width(name) + 8;
    text_draw(canvas, subtitle, after, name_y + 3, shade::BUTTON_LABEL);
}
