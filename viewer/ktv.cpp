// KTV from start to end: the co-processor report, the command line and the
// loading of the sheet, the display set-up, the main loop and the shutdown.
#include "viewer/ktv.h"

#include <cstdio>
#include <cstring>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "sprites/font.h"
#include "sprites/sprite.h"
#include "vga/fade.h"
#include "vga/vga.h"
#include "viewer/animation.h"
#include "viewer/art.h"
#include "viewer/buttons.h"
#include "viewer/commands.h"
#include "viewer/frame.h"
#include "viewer/panel.h"
#include "viewer/sheet.h"

char picture_name[PICTURE_NAME_SIZE] = "";
PcxImage loaded_picture = {};
PcxImage panel_picture = {}, help_picture = {}, dir_picture = {}, font_picture = {};
uint8_t panel_screen[SCREEN_BYTES] = {};
uint8_t help_screen[SCREEN_BYTES] = {};
uint8_t dir_screen[SCREEN_BYTES] = {};
int32_t has_mouse = 0;
int32_t program_abandoned = 0;

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int POINTER_WIDTH = 13;
constexpr int POINTER_HEIGHT = 14;

// Every key the panel watches acts once per press, however long it is held.
constexpr int16_t oneshot_keys[30] = {1,  59, 60, 41, 25, 26, 27, 2,  3,  4,  5,  16, 17, 18, 19,
                                      30, 31, 32, 33, 44, 45, 46, 47, 58, 13, 12, 78, 74, 199, 38};

const char ABOUT_TEXT[] =
    "\n"
    "KTV\n"
    "\n"
    "Brought to Linux by the KTV project and its contributors.\n"
    "\n"
    "This is an animation tool that will load an arbitrarily sized .PCX\n"
    "and seperate it into 4 quadrants of 3x4 64x64 tiles.  This was used\n"
    "to view character animation before implementation, so we could take\n"
    "care of any stray pixels or what have you.\n"
    "\n"
    "It was made for artists checking their frames before they go into a\n"
    "game, and it is free for all to use.\n"
    "\n"
    "Pick tiles with the keys or the mouse, record a sequence of them and\n"
    "play it back at the speed on the dial to judge an animation's run.\n"
    "\n"
    "The keys, the buttons and the host options are described in README.md.\n"
    "\n";

bool has_extension(const char* name, size_t length)
{
    if (length < 4) return false;
    for (size_t i = length - 4; i < length; ++i)
        if (name[i] == '.') return true;
    return false;
}

void report_fpu()
{
    if (vga_has_fpu() == 1) std::printf("Math Co-Processor Detected\n");
    else std::printf("Math Co-Processor NOT Detected\n");
}

// The screens pass their file length plus one, so each reads its own
// palette; the font sheet passes its whole array.
bool decode_pictures()
{
    pcx_decode_memory(panel_pcx, panel_pcx_length, &panel_picture);
    pcx_decode_memory(help_pcx, help_pcx_length, &help_picture);
    pcx_decode_memory(dir_pcx, dir_pcx_length, &dir_picture);
    pcx_decode_memory(font_screen, SCREEN_BYTES, &font_picture);
    return panel_picture.pixels != nullptr && help_picture.pixels != nullptr &&
           dir_picture.pixels != nullptr && font_picture.pixels != nullptr;
}

// Everything the program holds, in the shutdown's order; what is not held
// yet (or any more) is passed over, so every failure path can use it.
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

// The glyph slots are null from program start; the sheet in font_screen is
// decoded by now.
bool build_font()
{
    if (font_build(font_screen) == 0) return true;
    release_all();
    std::printf("\nError allocating font memory\n");
    return false;
}

bool make_pointer_sprites()
{
    if (sprite_new(&cursor_sprite) != 0) {
        std::printf("\nError allocating memory\n");
        release_all();
        return false;
    }
    if (sprite_new(&save_under_sprite) != 0) {
        std::printf("\nError allocating memory\n");
        release_all();
        return false;
    }
    sprite_grab(0, 0, 0, 0, POINTER_WIDTH, POINTER_HEIGHT, 320, panel_screen, cursor_sprite, 1);
    sprite_grab(0, 0, 0, 0, POINTER_WIDTH, POINTER_HEIGHT, 320, panel_screen, save_under_sprite, 0);
    return true;
}

void install_keyboard()
{
    kbd_install();
    for (int16_t key : oneshot_keys) kbd_toggle_oneshot(key);
}

void compose_panel()
{
    blit_rect(0, 0, 0, 0, 320, 200, 320, panel_screen);
    grab_cursor_image(cursor_sprite);
    draw_thumbnail();
    const PanelRect& q = quadrant_button[current_quadrant];
    toggle_highlight(q.x0, q.y0, q.x1, q.y1);
    present_frame();
}

// Without a frame to draw in nothing can go on: back to text mode to say so.
bool start_display()
{
    vga_set_mode(0x13);
    fade_out(&loaded_picture.palette, 1);
    if (ms_reset() == 0) {
        has_mouse = 1;
        setup_mouse();
    } else {
        has_mouse = 0;
    }
    if (back_buffer_alloc(200) == nullptr) {
        release_all();
        vga_set_mode(3);
        std::printf("\nError allocating memory\n");
        return false;
    }
    std::memset(back_buffer, 0, SCREEN_BYTES);
    sequence_pos = 0;
    sequence[0] = 0;
    install_keyboard();
    sheet_build(&loaded_picture);
    compose_panel();
    fade_in(&loaded_picture.palette, 20);
    return true;
}

void main_loop()
{
    int32_t command = 0;
    do {
        command = hit_test();
        if (command != 0) select_key(command);
        speed_dial(command);
        run_command(command);
        if (program_abandoned == 1) return;
        kbd_release_oneshots();
        draw_thumbnail();
        present_frame();
    } while (command != COMMAND_QUIT);
}

void shut_down()
{
    toggle_button(QUIT_BUTTON);
    present_frame();
    fade_out(&loaded_picture.palette, 35);
    kbd_remove();
    release_all();
    vga_set_mode(3);
    std::printf("%s", ABOUT_TEXT);
}

}  // namespace

bool picture_name_for(const char* argument, char* name, size_t size)
{
    if (size == 0) return false;
    name[0] = '\0';
    const size_t length = std::strlen(argument);
    const bool append = !has_extension(argument, length);
    const size_t total = length + (append ? 4 : 0);
    // A name cut to fit would open some other file: refuse it instead.
    if (total >= size) return false;
    std::memcpy(name, argument, length + 1);
    if (append) std::memcpy(name + length, ".pcx", 5);
    return true;
}

bool form_picture_name(const char* argument)
{
    return picture_name_for(argument, picture_name, sizeof picture_name);
}

void abandon_program()
{
    kbd_remove();
    release_all();
    vga_set_mode(3);
    program_abandoned = 1;
}

void restore_screens()
{
    std::memcpy(panel_screen, panel_picture.pixels, SCREEN_BYTES);
    std::memcpy(help_screen, help_picture.pixels, SCREEN_BYTES);
    std::memcpy(dir_screen, dir_picture.pixels, SCREEN_BYTES);
    std::memcpy(font_screen, font_picture.pixels, SCREEN_BYTES);
}

int ktv_main(int argc, char** argv)
{
    report_fpu();
    if (argc < 2) {
        std::printf("\n   Usage: KTV <PCXFILENAME>\n");
        return EXIT_FAILED;
    }
    if (!form_picture_name(argv[1])) {
        // The limit counts the ".pcx" the name would be given.
        const bool extended = !has_extension(argv[1], std::strlen(argv[1]));
        std::printf("\nFile name too long (at most %d characters%s): %s\n", PICTURE_NAME_SIZE - 1,
                    extended ? " once .pcx is added" : "", argv[1]);
        return EXIT_FAILED;
    }
    if (pcx_load(picture_name, &loaded_picture) == -1) {
        std::printf("\nError loading %s\n", picture_name);
        return EXIT_FAILED;
    }
    // Built in, the pictures fail to decode only when memory runs out; going
    // on would copy from nothing.
    if (!decode_pictures()) {
        std::printf("\nError allocating memory\n");
        release_all();
        return EXIT_FAILED;
    }
    restore_screens();
    if (!build_font()) return EXIT_FAILED;
    if (!make_pointer_sprites()) return EXIT_FAILED;
    if (!start_display()) return EXIT_FAILED;
    main_loop();
    if (program_abandoned == 1) return EXIT_FAILED;
    shut_down();
    return 0;
}
