// KTV, the sprite-sheet animation viewer: its entry and the program state
// that its parts share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcx/pcx.h"

// The file name from the command line, ".pcx" appended by the naming rule.
constexpr int PICTURE_NAME_SIZE = 100;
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

// 1 when a mouse driver answered at start-up.
extern int32_t has_mouse;

// The file name the argument stands for, into name (size bytes): ".pcx" is
// appended unless the argument has at least four characters and a '.'
// among its last four. Returns false, leaving name empty, when the result
// would not fit. The host's --watch finds the sheet by it too.
bool picture_name_for(const char* argument, char* name, size_t size);

// Forms picture_name from the first argument by picture_name_for.
bool form_picture_name(const char* argument);

// 1 once a command has ended the program (abandon_program): the main loop
// leaves at once and the program ends with the failure status.
extern int32_t program_abandoned;

// For a command that cannot go on (the sheet cannot be loaded again, the
// font cannot be rebuilt): the keyboard handler off, everything the program
// holds released, text mode back. The caller then prints its message.
void abandon_program();

// Copies the decoded built-in pictures into the working screens and the font
// sheet, in the order panel, help, directory, font.
void restore_screens();

// The program's entry, with its own command line.
int ktv_main(int argc, char** argv);
