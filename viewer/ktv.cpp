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
#include "viewer/commands.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/panel.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

namespace {

constexpr int EXIT_FAILED = 1;

// Every key the panel watches acts once per press, however long it is held.
// Each is toggled once, in this order: a second toggle would undo the first.
constexpr int16_t oneshot_keys[30] = {
    KEY_QUIT,       KEY_HELP,       KEY_COLOURS,    KEY_RELOAD,     KEY_PLAY,       KEY_STOP,
    KEY_RECORD,     KEY_QUADRANT_1, KEY_QUADRANT_2, KEY_QUADRANT_3, KEY_QUADRANT_4, KEY_TILE_Q,
    KEY_TILE_W,     KEY_TILE_E,     KEY_TILE_R,     KEY_TILE_A,     KEY_TILE_S,     KEY_TILE_D,
    KEY_TILE_F,     KEY_TILE_Z,     KEY_TILE_X,     KEY_TILE_C,     KEY_TILE_V,     KEY_LOOP,
    KEY_EQUALS,     KEY_SLOWER,     KEY_FASTER,     KEY_KEYPAD_MINUS, KEY_SPEED_RESET, KEY_DIRECTORY,
};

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
    const int x = POINTER_IMAGE.x0, y = POINTER_IMAGE.y0;
    sprite_grab(0, 0, x, y, POINTER_WIDTH, POINTER_HEIGHT, 320, panel_screen, cursor_sprite, 1);
    sprite_grab(0, 0, x, y, POINTER_WIDTH, POINTER_HEIGHT, 320, panel_screen, save_under_sprite, 0);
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
    toggle_button(quadrant_button[current_quadrant]);
    present_frame();
}

// Without a frame to draw in nothing can go on: back to text mode to say so.
bool start_display()
{
    vga_set_mode(0x13);
    fade_out(&loaded_picture.palette, 1);
    // ms_reset raises has_mouse when the driver answers.
    if (ms_reset() == 0) setup_mouse();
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
    } while (command != KEY_QUIT);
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

int ktv_main(int argc, char** argv)
{
    report_fpu();
    if (argc < 2) {
        std::printf("\n   Usage: KTV <PCXFILENAME>\n");
        return EXIT_FAILED;
    }
    if (!form_picture_name(argv[1])) {
        // The limit counts the ".pcx" the name would be given.
        const bool extended = picture_name_appends(argv[1]);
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
