// The help and directory screens and the steps they share with the colour
// and reload commands.
#include "viewer/screens.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "sprites/font.h"
#include "vga/fade.h"
#include "vga/vga.h"
#include "viewer/animation.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/panel.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

uint8_t saved_tile[TILE_SIZE * TILE_SIZE] = {};

namespace {

constexpr int SCREEN_FADE_STEPS = 30;

// The names start one pixel into the list well, a row every 7 pixels.
constexpr int LIST_X = DIR_LIST_WELL.x0 + 1;
constexpr int LIST_FIRST_Y = DIR_LIST_WELL.y0;
constexpr int LIST_END_Y = 141;  // no row starts here: 13 rows, 50 to 134
constexpr int LIST_ROW_HEIGHT = 7;
// The well is 49 pixels wide: 12 cells of the 4-pixel font.
constexpr size_t LIST_NAME_CHARS = 12;

// The started fade, a step and a frame at a time.
void run_fade_presenting()
{
    while (fade_active()) {
        fade_step();
        present_frame();
    }
}

void show_screen(const uint8_t* screen)
{
    blit_rect(0, 0, 0, 0, 320, 200, 320, screen);
    present_frame();
}

// Back from a screen shown in `screen_palette`: the panel, in the panel's
// own palette, not the sheet's; the next reload brings the sheet's back.
void return_to_panel(const Palette* screen_palette)
{
    fade_out_presenting(screen_palette, SCREEN_FADE_STEPS);
    recompose_panel();
    present_frame();
    fade_in_presenting(&panel_picture.palette, SCREEN_FADE_STEPS);
}

// Names on this system run far past the 12 characters the well was drawn
// for; drawn whole, they would spill over the rest of the screen.
void draw_name(const char* name, int y)
{
    char shown[LIST_NAME_CHARS + 1];
    std::strncpy(shown, name, LIST_NAME_CHARS);
    shown[LIST_NAME_CHARS] = '\0';
    draw_text(shown, LIST_X, y);
}

}  // namespace

void save_tile_view()
{
    for (int i = 0; i < TILE_SIZE; ++i)
        std::memcpy(saved_tile + i * TILE_SIZE, back_buffer + (TILE_VIEW.y0 + i) * 320 + TILE_VIEW.x0,
                    TILE_SIZE);
}

void recompose_panel()
{
    blit_rect(0, 0, 0, 0, 320, 200, 320, panel_screen);
    grab_cursor_image(cursor_sprite);
    blit_rect(TILE_VIEW.x0, TILE_VIEW.y0, 0, 0, TILE_SIZE, TILE_SIZE, TILE_SIZE, saved_tile);
    draw_thumbnail();
    toggle_button(quadrant_button[current_quadrant]);
    toggle_tile_button(current_tile_key);
    // The loop button stays honest: lit exactly while playback would loop.
    if (looping == 1) toggle_button(LOOP_BUTTON);
}

void fade_out_presenting(const Palette* palette, int32_t steps)
{
    fade_out_start(palette, steps);
    run_fade_presenting();
}

void fade_in_presenting(const Palette* palette, int32_t steps)
{
    fade_in_start(palette, steps);
    run_fade_presenting();
}

void wait_click_or_key()
{
    kbd_clear();
    uint8_t held = 0;
    if (has_mouse == 1) {
        ms_poll();
        held = ms_left;
    }
    for (;;) {
        if (has_mouse == 1) {
            ms_poll();
            if (ms_left == 0) held = 0;
        }
        if ((has_mouse == 1 && ms_left == 1 && held == 0) || kbd_any_key()) break;
        present_frame();
    }
    // The key that ended the wait must not become a command afterwards.
    kbd_clear();
}

void show_help()
{
    toggle_button(HELP_BUTTON);
    present_frame();
    save_tile_view();
    fade_out_presenting(&panel_picture.palette, SCREEN_FADE_STEPS);
    show_screen(help_screen);
    fade_in_presenting(&help_picture.palette, SCREEN_FADE_STEPS);
    wait_click_or_key();
    return_to_panel(&help_picture.palette);
}

void show_directory()
{
    toggle_button(DIRECTORY_BUTTON);
    present_frame();
    save_tile_view();
    fade_out_presenting(&panel_picture.palette, SCREEN_FADE_STEPS);
    show_screen(dir_screen);
    draw_text("Not a .PCX file!", DIR_MESSAGE_X, DIR_MESSAGE_Y);
    list_directory();
    fade_in_presenting(&dir_picture.palette, SCREEN_FADE_STEPS);
    // Every key but Esc and every click but on the close button is dropped.
    int32_t close = 0;
    do {
        close = dir_close_test();
        kbd_release_oneshots();
        present_frame();
    } while (close != 1);
    toggle_button(DIR_CLOSE_BUTTON);
    present_frame();
    return_to_panel(&dir_picture.palette);
}

void list_directory()
{
    clear_list_area();
    char path[PATH_MAX];
    if (getcwd(path, sizeof path) == nullptr) return;
    DIR* dir = opendir(path);
    if (dir == nullptr) return;
    for (int y = LIST_FIRST_Y; y < LIST_END_Y; y += LIST_ROW_HEIGHT) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        draw_name(entry->d_name, y);
    }
    closedir(dir);
}

void clear_list_area()
{
    for (int y = DIR_LIST_WELL.y0; y <= DIR_LIST_WELL.y1; ++y)
        std::memset(back_buffer + y * 320 + DIR_LIST_WELL.x0, 0, size_t(DIR_LIST_WELL.x1 - DIR_LIST_WELL.x0 + 1));
}
