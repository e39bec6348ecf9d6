// Hit-testing of the control panel: the button table in the order clicks are
// tested, and the keyboard priority list in the order keys are asked.
#include "viewer/panel.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "viewer/buttons.h"
#include "viewer/ktv.h"

namespace {

struct Button {
    int x0, x1, y0, y1;
    int32_t key;
};

// The first entry that contains the click decides; the thumbnail quarters
// share their middle column and row, so the left and upper quarters win them.
constexpr Button buttons[] = {
    {63, 76, 115, 128, 16},   {79, 92, 115, 128, 17},   {95, 108, 115, 128, 18},
    {111, 124, 115, 128, 19}, {63, 76, 131, 144, 30},   {79, 92, 131, 144, 31},
    {95, 108, 131, 144, 32},  {111, 124, 131, 144, 33}, {63, 76, 147, 160, 44},
    {79, 92, 147, 160, 45},   {95, 108, 147, 160, 46},  {111, 124, 147, 160, 47},
    {63, 92, 171, 184, 25},   {95, 124, 171, 184, 26},  {127, 156, 171, 184, 27},
    {137, 166, 147, 160, 2},  {169, 198, 147, 160, 3},  {201, 230, 147, 160, 4},
    {233, 262, 147, 160, 5},  {136, 200, 41, 89, 2},    {200, 264, 41, 89, 3},
    {136, 200, 89, 137, 4},   {200, 264, 89, 137, 5},   {169, 198, 171, 184, 41},
    {201, 230, 171, 184, 1},  {233, 262, 171, 184, 59}, {62, 263, 13, 30, 60},
    {22, 43, 146, 160, 58},   {33, 43, 115, 123, 78},   {33, 43, 126, 134, 12},
    {22, 43, 137, 143, 199},  {22, 43, 171, 184, 38},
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

bool contains(const Button& b, int x, int y) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; }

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
            if (contains(b, x, y)) return b.key;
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
