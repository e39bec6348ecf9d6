// The shared state in static storage, with the initial values the program
// starts from.
#include "viewer/state.h"

#include <cstring>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "sprites/font.h"
#include "vga/vga.h"
#include "viewer/art.h"

char picture_name[PICTURE_NAME_SIZE] = "";
PcxImage loaded_picture = {};
PcxImage panel_picture = {}, help_picture = {}, dir_picture = {}, font_picture = {};
uint8_t panel_screen[SCREEN_BYTES] = {};
uint8_t help_screen[SCREEN_BYTES] = {};
uint8_t dir_screen[SCREEN_BYTES] = {};
Sprite* cursor_sprite = nullptr;
Sprite* save_under_sprite = nullptr;
// Two flags for one fact could disagree; ms_present is never cleared, and
// the start-up resets the driver once, so both say whether it answered then.
int32_t& has_mouse = ms_present;
int32_t program_abandoned = 0;

bool form_picture_name(const char* argument)
{
    return picture_name_for(argument, picture_name, sizeof picture_name);
}

void restore_screens()
{
    std::memcpy(panel_screen, panel_picture.pixels, SCREEN_BYTES);
    std::memcpy(help_screen, help_picture.pixels, SCREEN_BYTES);
    std::memcpy(dir_screen, dir_picture.pixels, SCREEN_BYTES);
    std::memcpy(font_screen, font_picture.pixels, SCREEN_BYTES);
}

void release_all()
{
    pcx_free(&loaded_picture);
    sprite_free(&cursor_sprite);
    sprite_free(&save_under_sprite);
    pcx_free(&panel_picture);
    pcx_free(&help_picture);
    pcx_free(&dir_picture);
    pcx_free(&font_picture);
    back_buffer_free();
    font_free();
}

void abandon_program()
{
    kbd_remove();
    release_all();
    vga_set_mode(3);
    program_abandoned = 1;
}
