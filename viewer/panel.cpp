// Hit-testing of the control panel: the button table in the order clicks are
// tested, and the keyboard priority list in the order keys are asked.
#include "viewer/panel.h"

#include "input/keyboard.h"
#include "input/mouse.h"
#include "viewer/state.h"

namespace {

// The first entry that contains the click decides; the thumbnail quarters
// share their middle column and row, so the left and upper quarters win them.
// They reach one pixel beyond the thumbnail, and are the only areas without
// a highlight of their own.
constexpr ClickArea click_table[] = {
    {TILE_BUTTON_Q, KEY_TILE_Q}, {TILE_BUTTON_W, KEY_TILE_W}, {TILE_BUTTON_E, KEY_TILE_E}, {TILE_BUTTON_R, KEY_TILE_R},
    {TILE_BUTTON_A, KEY_TILE_A}, {TILE_BUTTON_S, KEY_TILE_S}, {TILE_BUTTON_D, KEY_TILE_D}, {TILE_BUTTON_F, KEY_TILE_F},
    {TILE_BUTTON_Z, KEY_TILE_Z}, {TILE_BUTTON_X, KEY_TILE_X}, {TILE_BUTTON_C, KEY_TILE_C}, {TILE_BUTTON_V, KEY_TILE_V},
    {PLAY_BUTTON, KEY_PLAY},      {STOP_BUTTON, KEY_STOP},      {RECORD_BUTTON, KEY_RECORD},
    {quadrant_button[0], KEY_QUADRANT_1},   {quadrant_button[1], KEY_QUADRANT_2},
    {quadrant_button[2], KEY_QUADRANT_3},   {quadrant_button[3], KEY_QUADRANT_4},
    {thumbnail_quarter[0], KEY_QUADRANT_1}, {thumbnail_quarter[1], KEY_QUADRANT_2},
    {thumbnail_quarter[2], KEY_QUADRANT_3}, {thumbnail_quarter[3], KEY_QUADRANT_4},
    {RELOAD_BUTTON, KEY_RELOAD},  {QUIT_BUTTON, KEY_QUIT},      {HELP_BUTTON, KEY_HELP},
    {TITLE_BAR, KEY_COLOURS},     {LOOP_BUTTON, KEY_LOOP},      {PLUS_BUTTON, KEY_FASTER},
    {MINUS_BUTTON, KEY_SLOWER},   {SPEED_RESET_BUTTON, KEY_SPEED_RESET},
    {DIRECTORY_BUTTON, KEY_DIRECTORY},
};

struct Priority {
    int16_t asked;
    int32_t command;
};

// = and keypad - are folded into the commands of keypad + and -.
constexpr Priority key_priority[] = {
    {KEY_QUIT, KEY_QUIT},   {KEY_RELOAD, KEY_RELOAD}, {KEY_HELP, KEY_HELP}, {KEY_COLOURS, KEY_COLOURS},
    {KEY_QUADRANT_1, KEY_QUADRANT_1}, {KEY_QUADRANT_2, KEY_QUADRANT_2},
    {KEY_QUADRANT_3, KEY_QUADRANT_3}, {KEY_QUADRANT_4, KEY_QUADRANT_4},
    {KEY_TILE_Q, KEY_TILE_Q}, {KEY_TILE_W, KEY_TILE_W}, {KEY_TILE_E, KEY_TILE_E}, {KEY_TILE_R, KEY_TILE_R},
    {KEY_TILE_A, KEY_TILE_A}, {KEY_TILE_S, KEY_TILE_S}, {KEY_TILE_D, KEY_TILE_D}, {KEY_TILE_F, KEY_TILE_F},
    {KEY_TILE_Z, KEY_TILE_Z}, {KEY_TILE_X, KEY_TILE_X}, {KEY_TILE_C, KEY_TILE_C}, {KEY_TILE_V, KEY_TILE_V},
    {KEY_PLAY, KEY_PLAY},   {KEY_STOP, KEY_STOP},     {KEY_RECORD, KEY_RECORD}, {KEY_LOOP, KEY_LOOP},
    {KEY_EQUALS, KEY_FASTER}, {KEY_FASTER, KEY_FASTER}, {KEY_SLOWER, KEY_SLOWER}, {KEY_KEYPAD_MINUS, KEY_SLOWER},
    {KEY_SPEED_RESET, KEY_SPEED_RESET}, {KEY_DIRECTORY, KEY_DIRECTORY},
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
        for (const ClickArea& a : click_table)
            if (inside(a.rect, x, y)) return a.key;
    }
    for (const Priority& p : key_priority)
        if (kbd_key_down(p.asked)) return p.command;
    return 0;
}

int32_t dir_close_test()
{
    int x = 0, y = 0;
    if (has_mouse == 1 && left_click(x, y) && inside(DIR_CLOSE_BUTTON, x, y)) return 1;
    if (kbd_key_down(KEY_QUIT)) return 1;
    return 0;
}

std::span<const ClickArea> click_areas() { return click_table; }
