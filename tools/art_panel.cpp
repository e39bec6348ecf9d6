#include "tools/art_panel.h"

#include <cmath>
#include <string>

#include "tools/art_dial.h"
#include "tools/art_font.h"
#include "tools/art_palette.h"
#include "tools/art_widgets.h"
#include "viewer/layout.h"

// Labels are the keys for the tile and quadrant buttons (the quadrant
// buttons also get a little map of their quarter) and words for the rest.
const PanelButton PANEL_BUTTONS[] = {
    {TILE_BUTTON_Q, "Q"},         {TILE_BUTTON_W, "W"},         {TILE_BUTTON_E, "E"},
    {TILE_BUTTON_R, "R"},         {TILE_BUTTON_A, "A"},         {TILE_BUTTON_S, "S"},
    {TILE_BUTTON_D, "D"},         {TILE_BUTTON_F, "F"},         {TILE_BUTTON_Z, "Z"},
    {TILE_BUTTON_X, "X"},         {TILE_BUTTON_C, "C"},         {TILE_BUTTON_V, "V"},
    {PLAY_BUTTON, "PLAY"},        {STOP_BUTTON, "STOP"},        {RECORD_BUTTON, "REC"},
    {quadrant_button[0], "1"},    {quadrant_button[1], "2"},    {quadrant_button[2], "3"},
    {quadrant_button[3], "4"},    {RELOAD_BUTTON, "RELOAD"},    {QUIT_BUTTON, "QUIT"},
    {HELP_BUTTON, "HELP"},        {LOOP_BUTTON, "LOOP"},        {PLUS_BUTTON, "+"},
    {MINUS_BUTTON, "-"},          {SPEED_RESET_BUTTON, "HOME"}, {DIRECTORY_BUTTON, "DIR"},
};
const int PANEL_BUTTON_COUNT = int(sizeof PANEL_BUTTONS / sizeof PANEL_BUTTONS[0]);

namespace {

// The mouse pointer, hot spot at its top-left pixel, on colour 0.
void pointer_draw(Canvas& canvas)
{
    static const char* const rows[] = {
        "o",         "oo",        "owo",       "owwo",     "owwwo",    "owwwwo",  "owwwwwo",
        "owwwwwwo",  "owwwwwwwo", "owwwwoooo", "owwowwo",  "owo owwo", "oo  owwo", "     oo",
    };
    static const IconInk inks[] = {{'o', grey(0)}, {'w', grey(15)}};
    canvas_fill(canvas, POINTER_IMAGE, 0);
    icon_draw(canvas, rows, 14, POINTER_IMAGE.x0, POINTER_IMAGE.y0, inks, 2);
}

// The body: one plate over the whole screen, with the pointer's corner
// cut out as a black notch, since the viewer blanks that corner anyway.
void chassis_draw(Canvas& canvas)
{
    plate_draw(canvas, {0, 0, 319, 199});
    canvas_fill(canvas, {0, 0, 13, 14}, 0);
    canvas_vline(canvas, 14, 0, 15, shade::CHASSIS_LIGHT);
    canvas_hline(canvas, 0, 14, 15, shade::CHASSIS_LIGHT);
    screw_draw(canvas, 4, 192);
    screw_draw(canvas, 312, 3);
    screw_draw(canvas, 312, 192);
}

void title_draw(Canvas& canvas)
{
    title_bar_draw(canvas, TITLE_BAR, "KTV", "SPRITE ANIMATION VIEWER");
    // The colour command lives here: a strip of the ramp it moves.
    for (int k = 0; k < 16; ++k) canvas_fill(canvas, {203 + 3 * k, 19, 205 + 3 * k, 24}, grey(k));
    canvas_frame(canvas, {202, 18, 251, 25}, shade::BUTTON_LABEL);
}

// A film strip with three frames of a hopping ball, the program's emblem.
void emblem_draw(Canvas& canvas)
{
    const Rect strip = {8, 41, 49, 104};
    well_draw(canvas, strip, grey(1));
    for (int y = strip.y0 + 2; y < strip.y1; y += 6) {
        canvas_fill(canvas, {10, y, 11, y + 2}, grey(9));
        canvas_fill(canvas, {46, y, 47, y + 2}, grey(9));
    }
    static const int hop[] = {6, 0, 6};
    for (int f = 0; f < 3; ++f) {
        const Rect frame = {14, 44 + 20 * f, 43, 60 + 20 * f};
        canvas_fill(canvas, frame, grey(6));
        canvas_hline(canvas, frame.x0, frame.x1, frame.y1 - 2, grey(4));
        canvas_disc(canvas, 28 + 6 * (f - 1), frame.y0 + 5 + hop[f], 3.2, grey(14));
        canvas_put(canvas, 27 + 6 * (f - 1), frame.y0 + 4 + hop[f], grey(15));
    }
}

// The dial: the black disc the needle turns on, set in a sunken bezel, with
// a mark where the needle rests at the usual speed.
void dial_draw(Canvas& canvas)
{
    for (int dy = -13; dy <= 13; ++dy)
        for (int dx = -13; dx <= 13; ++dx) {
            const double d = std::sqrt(double(dx * dx + dy * dy));
            if (d > 12.9 || d <= DIAL_RADIUS) continue;
            const uint8_t lit = dx + dy > 0 ? shade::WELL_LIGHT : shade::WELL_DARK;
            canvas_put(canvas, DIAL_X + dx, DIAL_Y + dy, lit);
        }
    canvas_disc(canvas, DIAL_X, DIAL_Y, DIAL_RADIUS, 0);
    const Point rest = needle_end(10);
    canvas_put(canvas, DIAL_X + (rest.x - DIAL_X) * 6 / 5, DIAL_Y + (rest.y - DIAL_Y) * 6 / 5, grey(15));
    text_engraved(canvas, "SPEED", 25, 107);
}

// The transport buttons show their symbol before the word.
void transport_icon(Canvas& canvas, const PanelButton& button)
{
    static const char* const play[] = {"o", "oo", "ooo", "oo", "o"};
    static const char* const stop[] = {"oooo", "oooo", "oooo", "oooo"};
    static const char* const rec[] = {" oo", "oooo", "oooo", " oo"};
    static const IconInk ink[] = {{'o', shade::BUTTON_LABEL}};
    const int x = button.rect.x0 + 4, y = button.rect.y0 + 4;
    if (button.label == "PLAY") icon_draw(canvas, play, 5, x, y, ink, 1);
    if (button.label == "STOP") icon_draw(canvas, stop, 4, x, y + 1, ink, 1);
    if (button.label == "REC") icon_draw(canvas, rec, 4, x, y + 1, ink, 1);
}

// A quadrant button: its digit and a map of the sheet with its quarter
// filled in.
void quadrant_button_draw(Canvas& canvas, const PanelButton& button)
{
    const Rect r = button.rect;
    button_draw(canvas, r);
    text_draw(canvas, button.label, r.x0 + 8, r.y0 + 5, shade::BUTTON_LABEL);
    const int q = button.label[0] - '1';
    const int mx = r.x0 + 15, my = r.y0 + 4;
    canvas_frame(canvas, {mx, my, mx + 8, my + 6}, shade::BUTTON_LABEL);
    canvas_vline(canvas, mx + 4, my, my + 6, shade::BUTTON_LABEL);
    canvas_hline(canvas, mx, mx + 8, my + 3, shade::BUTTON_LABEL);
    canvas_fill(canvas, {mx + 1 + 4 * (q % 2), my + 1 + 3 * (q / 2), mx + 3 + 4 * (q % 2), my + 2 + 3 * (q / 2)},
                shade::BUTTON_LABEL);
}

bool is_transport(std::string_view label)
{
    return label == "PLAY" || label == "STOP" || label == "REC";
}

void buttons_draw(Canvas& canvas)
{
    for (int i = 0; i < PANEL_BUTTON_COUNT; ++i) {
        const PanelButton& b = PANEL_BUTTONS[i];
        if (b.label.size() == 1 && b.label[0] >= '1' && b.label[0] <= '4') {
            quadrant_button_draw(canvas, b);
        } else if (is_transport(b.label)) {
            button_draw(canvas, b.rect);
            text_draw(canvas, b.label, b.rect.x0 + 10, b.rect.y0 + 5, shade::BUTTON_LABEL);
            transport_icon(canvas, b);
        } else {
            button_labelled(canvas, b.rect, b.label);
        }
    }
}

// The keys of the buttons that are labelled with words.
void legend_draw(Canvas& canvas)
{
    static const char* const lines[][2] = {
        {"P", "PLAY"},   {"[", "STOP"},   {"]", "REC"},     {"CAPS", "LOOP"}, {"+", "FASTER"},
        {"-", "SLOWER"}, {"HOME", "RESET"}, {"`", "RELOAD"}, {"L", "DIR"},    {"F1", "HELP"},
        {"F2", "COLOUR"}, {"ESC", "QUIT"},
    };
    const Rect plate = {270, 41, 315, 136};
    well_draw(canvas, plate, grey(4));
    for (int i = 0; i < 12; ++i) {
        const int y = 47 + 7 * i + (i >= 7 ? 2 : 0);
        text_draw(canvas, lines[i][0], 272, y, grey(14));
        text_draw(canvas, lines[i][1], 290, y, grey(10));
    }
    text_engraved(canvas, "KEYS", 285, 33);
}

// The tile view and the thumbnail well hold a faint checkerboard, the
// painter's sign for "nothing here yet", until the sheet is drawn in.
void empty_well(Canvas& canvas, Rect r)
{
    well_draw(canvas, r, grey(1));
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x)
            if (((x - r.x0) / 8 + (y - r.y0) / 8) % 2 == 1) canvas_put(canvas, x, y, grey(2));
}

}  // namespace

Canvas panel_draw()
{
    Canvas canvas = canvas_new(320, 200, 0);
    chassis_draw(canvas);
    title_draw(canvas);
    empty_well(canvas, TILE_VIEW);
    empty_well(canvas, THUMBNAIL_WELL);
    emblem_draw(canvas);
    dial_draw(canvas);
    buttons_draw(canvas);
    legend_draw(canvas);
    canvas_vline(canvas, 162, 171, 184, shade::CHASSIS_DARK);
    canvas_vline(canvas, 163, 171, 184, shade::CHASSIS_LIGHT);
    pointer_draw(canvas);
    return canvas;
}

bool panel_dial_holds_needle(const Canvas& panel)
{
    for (int speed = SPEED_MIN; speed <= SPEED_MAX; ++speed)
        for (const Point& p : needle_pixels(speed))
            if (canvas_get(panel, p.x, p.y) != 0) return false;
    return true;
}
