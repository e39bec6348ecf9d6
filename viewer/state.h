// The program state that ktv's parts share: the sheet's name and picture,
// the built-in pictures and their working screens, the pointer's sprites,
// whether there is a mouse, and the way out when a command cannot go on.
#pragma once

#include <cstdint>

#include "pcx/pcx.h"
#include "sprites/sprite.h"
#include "viewer/picture_name.h"

// The file name from the command line, ".pcx" appended by the naming rule.
extern char picture_name[PICTURE_NAME_SIZE];

// The sprite sheet picture as loaded.
extern PcxImage loaded_picture;

// The built-in pictures as decoded at start-up, never changed afterwards.
extern PcxImage panel_picture, help_picture, dir_picture, font_picture;

// Working copies of the screens, recoloured by the colour scheme.
constexpr int SCREEN_BYTES = 64000;
extern uint8_t panel_screen[SCREEN_BYTES];
extern uint8_t help_screen[SCREEN_BYTES];
extern uint8_t dir_screen[SCREEN_BYTES];

// The pointer's image, and what lies under it while a frame is shown.
extern Sprite* cursor_sprite;
extern Sprite* save_under_sprite;

// 1 when a mouse driver answered at start-up. The mouse layer's own flag
// under the viewer's name: ms_reset raises it when the driver answers.
extern int32_t& has_mouse;

// 1 once a command has ended the program (abandon_program): the main loop
// leaves at once and the program ends with the failure status.
extern int32_t program_abandoned;

// Forms picture_name from the first argument by the naming rule.
bool form_picture_name(const char* argument);

// Copies the decoded built-in pictures into the working screens and the font
// sheet, in the order panel, help, directory, font.
void restore_screens();

// Everything the program holds, in the shutdown's order; what is not held
// yet (or any more) is passed over, so every failure path can use it.
void release_all();

// For a command that cannot go on (the sheet cannot be loaded again, the
// font cannot be rebuilt): the keyboard handler off, everything the program
// holds released, text mode back. The caller then prints its message.
void abandon_program();
