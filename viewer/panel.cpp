// Hit-testing of the control panel: the button table in the order clicks are
// tested, and the keyboard priority list in the order keys are asked.
#include "viewer/panel.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "viewer/buttons.h"
#include "viewer/ktv.h"

namespace {

struct Button {
    PanelRect rect;
    int32_t key;
};

// The first entry that contains the click decides; the thumbnail quarters
// share their middle column and row, so the left and upper quarters win them.
// They reach one pixel beyond the thumbnail, and are the only areas without
// a highlight of their own.
constexpr Button buttons[] = {
    {{63, 115, 76, 128}, 16},    {{79, 115, 92, 128}, 17},   {{95, 115, 108, 128}, 18},
    {{111, 115, 124, 128}, 19},  {{63, 131, 76, 144}, 30},   {{79, 131, 92, 144}, 31},
    {{95, 131, 108, 144}, 32},   {{111, 131, 124, 144}, 33}, {{63, 147, 76, 160}, 44},
    {{79, 147, 92, 160}, 45},    {{95, 147, 108, 160}, 46},  {{111, 147, 124, 160}, 47},
    {PLAY_BUTTON, 25},           {STOP_BUTTON, 26},          {RECORD_BUTTON, 27},
    {{137, 147, 166, 160}, 2},   {{169, 147, 198, 160}, 3},  {{201, 147, 230, 160}, 4},
    {{233, 147, 262, 160}, 5},   {{136, 41, 200, 89}, 2},    {{200, 41, 264, 89}, 3},
    {{136, 89, 200, 137}, 4},    {{200, 89, 264, 137}, 5},   {RELOAD_BUTTON, 41},
    {QUIT_BUTTON, 1},            {HELP_BUTTON, 59},          {TITLE_BAR, 60},
    {LOOP_BUTTON, 58},           {PLUS_BUTTON, 78},          {MINUS_BUTTON, 12},
    {SPEED_RESET_BUTTON, 199},   {DIRECTORY_BUTTON, 38},
};

struct Priority {
    int16_t asked;
    int32_t command;
};

// = and keypad - are folded into the commands of keypad + and -.
constexpr Priority key_priority[] = {
    {1, 1},   {41, 41}, {59, 59}, {60, 60}, {2, 2},   {3, 3},     {4, 4},   {5, 5},
    {16, 16}, {17, 17}, {18, 18}, {19, 19}, {30, 30}, {31, 31},   {32, 32}, {33, 33},
    {44, 44}, {45, 45}, {46, 46}, {47, 47}, {25, 25}, {26, 26},   {27, 27}, {58, 58},
    {13, 78}, {78, 78}, {12, 12}, {74, 12}, {199, 199}, {38, 38},
};

bool inside(const PanelRect& r, int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

// A press since the last test with some button still down is a click.
bool left_click(int& x, int& y)
{
    ms_presses(0);
    const MsButtonLog& left = ms_button[0];
    if (left.presses <= 0 || left.status == 0) return false;
    x = left.press_x;
    y = left.press_y;
    return true;
}

}  // namespace

int32_t hit_test()
{
    int x = 0, y = 0;
    if (has_mouse == 1 && left_click(x, y)) {
        for (const Button& b : buttons)
            if (inside(b.rect, x, y)) return b.key;
    }
    for (const Priority& p : key_priority)
        if (kbd_key_down(p.asked)) return p.command;
    return 0;
}

int32_t dir_close_test()
{
    int x = 0, y = 0;
    if (has_mouse == 1 && left_click(x, y) && inside(DIR_CLOSE_BUTTON, x, y)) return 1;
    if (kbd_key_down(1)) return 1;
    return 0;
}
