// Presentation with the software pointer, and the small feedback helpers.
#include "viewer/frame.h"

#include <cstring>

#include "input/mouse.h"
#include "sprites/sprite_draw.h"
#include "vga/vga.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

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
    sprite_capture(POINTER_IMAGE.x0, POINTER_IMAGE.y0, sprite);
    for (int y = POINTER_IMAGE.y0; y <= POINTER_IMAGE.y1; ++y)
        std::memset(back_buffer + y * 320 + POINTER_IMAGE.x0, 0, POINTER_WIDTH);
}

void flash_button(int x0, int y0, int x1, int y1)
{
    toggle_highlight(x0, y0, x1, y1);
    present_frame();
    toggle_highlight(x0, y0, x1, y1);
}

void flash_button(const PanelRect& button) { flash_button(button.x0, button.y0, button.x1, button.y1); }

void setup_mouse()
{
    ms_hide();
    ms_set_x_range(0, 639);
    ms_set_y_range(0, 199);
    ms_set_ratio(8, 16);
}
