/*
 * Paints the help picture and looks up its wording by key. help_draw lays down the plate and two
 * wells, then fills the left one with the sheet and its keys and the right one with the two key
 * tables. Both sections step down from their top-left corner by fixed offsets. help_meaning
 * searches the same two tables, so a changed text shows up in both places; the tile and quadrant
 * keys are written straight into the left section and are not found by it.
 */
#include "tools/art_help.h"

#include <string_view>

#include "tools/art_font.h"
#include "tools/art_palette.h"
#include "tools/art_widgets.h"

namespace {

constexpr uint8_t HEADING = grey(15);
constexpr uint8_t WORDS = grey(11);
constexpr uint8_t LINES = grey(5);
constexpr int ROW = 10;  // one key and its meaning

// A key (or two), and what it does.
struct KeyLine {
    std::string_view keys;  // key caps, separated by '|'
    std::string_view meaning;
};

// The drawing loop in animation_section counts these rows by hand, as it does those of PROGRAM, so
// a row added here also needs the count and the offsets below it changed.
constexpr KeyLine ANIMATION[] = {
    {"]", "REC: RECORD THE TILES YOU PICK"},
    {"[", "STOP: END RECORDING OR PLAYING"},
    {"P", "PLAY THE RECORDING"},
    {"CAPS", "LOOP PLAYBACK ON OR OFF"},
    {"+|-", "FASTER, SLOWER (= IS + TOO)"},
    {"HOME", "SPEED 10: 11 FRAMES A TILE"},
};

constexpr KeyLine PROGRAM[] = {
    {"`", "RELOAD THE SHEET AFTER EDITING"},
    {"L", "DIR: LIST THIS FOLDER"},
    {"F1", "HELP: THIS SCREEN"},
    {"F2", "NEXT COLOURS (OR CLICK TITLE)"},
    {"ESC", "QUIT; DURING REC OR PLAY: STOP"},
};

void heading_draw(Canvas& canvas, std::string_view text, int x, int y, int width)
{
    text_draw(canvas, text, x, y, HEADING);
    // The rule starts three pixels after the text and runs level with the middle row of the
    // five-row letters, ending at the section's full width.
    canvas_hline(canvas, x + text_width(text) + 3, x + width - 1, y + 2, LINES);
}

// Key caps side by side from x, then the meaning at x + indent.
void key_line_draw(Canvas& canvas, const KeyLine& line, int x, int y, int indent)
{
    int at = x;
    std::string_view keys = line.keys;
    for (;;) {
        const size_t bar = keys.find('|');
        // Without a bar left, substr takes all that remains, so the last cap is drawn before the
        // loop ends: "+|-" gives "+", then "-".
        at += keycap_draw(canvas, at, y, keys.substr(0, bar)) + 2;
        if (bar == std::string_view::npos) break;
        keys.remove_prefix(bar + 1);
    }
    // The meaning's place does not depend on the width of the caps, which keeps the column
    // straight but means that the caps must fit within indent.
    text_draw(canvas, line.meaning, x + indent, y + 2, WORDS);
}

// The sheet as the viewer cuts it: four quadrants of 4 x 3 tiles, the
// first one with its tile keys written in.
void sheet_diagram(Canvas& canvas, int x, int y)
{
    static const char* const keys = "QWERASDFZXCV";
    constexpr int CELL = 8;
    for (int q = 0; q < 4; ++q) {
        const int qx = x + (q % 2) * (4 * CELL + 3), qy = y + (q / 2) * (3 * CELL + 3);
        // The backing is one pixel larger than the tiles on the right and at the bottom. Each tile
        // fills only 7 x 7 of its cell, so the backing shows through as grid lines, closed on all
        // sides.
        canvas_fill(canvas, {qx, qy, qx + 4 * CELL, qy + 3 * CELL}, grey(3));
        for (int t = 0; t < 12; ++t) {
            const int cx = qx + (t % 4) * CELL, cy = qy + (t / 4) * CELL;
            canvas_fill(canvas, {cx + 1, cy + 1, cx + CELL - 1, cy + CELL - 1}, q == 0 ? grey(7) : grey(5));
            // The view is cut to one character, since text_draw would otherwise go on through the
            // rest of the keys.
            if (q == 0) text_draw(canvas, std::string_view(keys + t, 1), cx + 3, cy + 2, grey(15));
        }
        const char digit[] = {char('1' + q), '\0'};
        if (q > 0) text_draw(canvas, digit, qx + 2 * CELL - 1, qy + CELL + 2, grey(12));
    }
}

void tiles_section(Canvas& canvas, int x, int y)
{
    heading_draw(canvas, "THE SHEET", x, y, 119);
    sheet_diagram(canvas, x, y + 10);
    const int tx = x + 75;
    static const char* const words[] = {"FOUR", "QUADRANTS,", "EACH OF", "4 X 3 TILES", "OF 64 X 64", "PIXELS"};
    for (int i = 0; i < 6; ++i) text_draw(canvas, words[i], tx, y + 12 + 7 * i, WORDS);

    const int ky = y + 70;
    static const char* const rows[] = {"Q|W|E|R", "A|S|D|F", "Z|X|C|V"};
    // These rows pass no meaning of their own; the three lines of words beside them are drawn
    // separately, at a tighter spacing.
    for (int r = 0; r < 3; ++r) key_line_draw(canvas, {rows[r], ""}, x, ky + r * ROW, 0);
    static const char* const tile_words[] = {"SHOW THAT", "TILE OF THE", "QUADRANT"};
    for (int i = 0; i < 3; ++i) text_draw(canvas, tile_words[i], x + 56, ky + 4 + 7 * i, WORDS);
    const int qy = ky + 3 * ROW + 6;
    key_line_draw(canvas, {"1|2|3|4", "PICK A"}, x, qy, 56);
    text_draw(canvas, "QUADRANT, OR", x + 56, qy + 9, WORDS);
    text_draw(canvas, "CLICK IT ON THE", x + 56, qy + 16, WORDS);
    text_draw(canvas, "SHEET", x + 56, qy + 23, WORDS);
}

void animation_section(Canvas& canvas, int x, int y)
{
    heading_draw(canvas, "ANIMATION", x, y, 163);
    for (int i = 0; i < 6; ++i) key_line_draw(canvas, ANIMATION[i], x, y + 10 + i * ROW, 38);
    // With y = 35 this heading falls at 111 and its last row at 161. A sixth row would put its
    // words at 173 to 177, past the well's last row, 176.
    const int py = y + 10 + 6 * ROW + 6;
    heading_draw(canvas, "FILE AND SCREENS", x, py, 163);
    for (int i = 0; i < 5; ++i) key_line_draw(canvas, PROGRAM[i], x, py + 10 + i * ROW, 38);
}

}  // namespace

std::string_view help_meaning(std::string_view keys)
{
    // The whole string has to match, so "+|-" is found but "+" alone gives the empty result.
    for (const KeyLine& line : ANIMATION)
        if (line.keys == keys) return line.meaning;
    for (const KeyLine& line : PROGRAM)
        if (line.keys == keys) return line.meaning;
    return {};
}

Canvas help_draw()
{
    Canvas canvas = canvas_new(320, 200, 0);
    plate_draw(canvas, {0, 0, 319, 199});
    title_bar_draw(canvas, {6, 5, 313, 22}, "KTV", "HELP  -  EVERY BUTTON ON THE PANEL HAS ITS KEY");
    well_draw(canvas, {8, 31, 133, 176}, grey(1));
    well_draw(canvas, {141, 31, 311, 176}, grey(1));
    tiles_section(canvas, 12, 35);
    animation_section(canvas, 145, 35);
    text_engraved(canvas, "ANY KEY OR CLICK: BACK TO THE PANEL", 90, 182);
    text_draw(canvas, "KTV NATIVE PORT - EVERY PICTURE DRAWN FROM CODE", 66, 191, grey(11));
    return canvas;
}
