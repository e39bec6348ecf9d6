/*
 * Paints the fixed 320 x 200 background of the directory screen. dir_draw works from back to front
 * on one canvas: the plates and title bar, the wells, then the folder, button, words and film
 * strip that lie on them. Later calls cover earlier ones, so their order matters.
 */
#include "tools/art_dir.h"

#include "tools/art_font.h"
#include "tools/art_palette.h"
#include "tools/art_widgets.h"

namespace {

// A folder, above the close button: what the screen is about.
void folder_draw(Canvas& canvas, int x, int y)
{
    static const char* const rows[] = {
        " ddddd",          "dlllllddddddd", "dlmmmmmmmmmmmd", "dlmmmmmmmmmmmd", "dlmmmmmmmmmmmd",
        "dlmmmmmmmmmmmd", "dlmmmmmmmmmmmd", "dlmmmmmmmmmmmd", "dlmmmmmmmmmmmd", " ddddddddddddd",
    };
    static const IconInk inks[] = {{'d', grey(2)}, {'l', grey(14)}, {'m', grey(11)}};
    // The 10 and the 3 are the lengths of the two tables above and must change with them.
    icon_draw(canvas, rows, 10, x, y, inks, 3);
}

// A dim film strip in the message well, as on the panel.
void strip_draw(Canvas& canvas, Rect r)
{
    canvas_fill(canvas, r, grey(2));
    // A hole covers x to x + 3, so this test keeps the last one inside the strip: with r.x1 = 257
    // it is 251 to 254.
    for (int x = r.x0 + 3; x + 2 < r.x1; x += 7) {
        canvas_fill(canvas, {x, r.y0 + 2, x + 3, r.y0 + 3}, grey(0));
        canvas_fill(canvas, {x, r.y1 - 3, x + 3, r.y1 - 2}, grey(0));
    }
    for (int f = 0; f < 3; ++f) {
        // Frames are 32 wide and 36 apart whatever the size of r, so three of them need a strip of
        // at least 108 columns.
        const Rect frame = {r.x0 + 4 + 36 * f, r.y0 + 6, r.x0 + 35 + 36 * f, r.y1 - 6};
        canvas_fill(canvas, frame, grey(4));
        canvas_disc(canvas, frame.x0 + 10 + 6 * f, frame.y1 - 6 - (f == 1 ? 6 : 0), 3.2, grey(8));
    }
}

}  // namespace

Canvas dir_draw()
{
    Canvas canvas = canvas_new(320, 200, 0);
    plate_draw(canvas, {0, 0, 319, 199});
    title_bar_draw(canvas, {6, 5, 313, 22}, "KTV", "DIRECTORY  -  THE NAMES IN THIS FOLDER");
    plate_draw(canvas, {48, 32, 273, 156});
    text_engraved(canvas, "NAMES", 59, 37);
    text_engraved(canvas, "SHEETS", 137, 37);
    well_draw(canvas, DIR_LIST_WELL, 0);
    well_draw(canvas, DIR_MESSAGE_WELL, 0);
    folder_draw(canvas, 113, 60);
    button_labelled(canvas, DIR_CLOSE_BUTTON, "OK");
    text_draw(canvas, "KTV OPENS .PCX SHEETS:", 145, 64, grey(9));
    text_draw(canvas, "256 COLOURS, VERSION 5,", 145, 71, grey(9));
    text_draw(canvas, "ONE NAME ON THE COMMAND", 145, 78, grey(9));
    text_draw(canvas, "LINE, .PCX ADDED IF NONE", 145, 85, grey(9));
    strip_draw(canvas, {143, 100, 257, 138});
    text_engraved(canvas, "ESC OR OK: BACK TO THE PANEL", 104, 182);
    return canvas;
}
