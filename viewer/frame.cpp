// Presentation with the software pointer, and the small feedback helpers.
#include "viewer/frame.h"

#include <cstring>

#include "input/mouse.h"
#include "sprites/sprite_draw.h"
#include "vga/vga.h"
#include "viewer/ktv.h"
#include "viewer/sheet.h"

Sprite* cursor_sprite = nullptr;
Sprite* save_under_sprite = nullptr;

namespace {

constexpr int POINTER_WIDTH = 13;
constexpr int POINTER_HEIGHT = 14;

}  // namespace

void present_frame()
{
    if (has_mouse == 0) {
        vga_present(back_buffer);
        return;
    }
    ms_poll();
    const int x = ms_x, y = ms_y;
    // The pointer exists only for the copy: no drawing routine ever finds it.
    sprite_capture(x, y, save_under_sprite);
    sprite_draw(x, y, cursor_sprite, 0);
    vga_present(back_buffer);
    sprite_draw(x, y, save_under_sprite, 0);
}

void grab_cursor_image(Sprite* sprite)
{
    sprite_capture(0, 0, sprite);
    for (int y = 0; y < POINTER_HEIGHT; ++y) std::memset(back_buffer + y * 320, 0, POINTER_WIDTH);
}

void flash_button(int x0, int y0, int x1, int y1)
{
    toggle_highlight(x0, y0, x1, y1);
    present_frame();
    toggle_highlight(x0, y0, x1, y1);
}

void setup_mouse()
{
    ms_hide();
    ms_set_x_range(0, 639);
    ms_set_y_range(0, 199);
    ms_set_ratio(8, 16);
}
