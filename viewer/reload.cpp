// Reloading the sheet from its file.
#include "viewer/reload.h"

#include <cstdio>

#include "vga/fade.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

void reload_picture()
{
    toggle_button(RELOAD_BUTTON);
    present_frame();
    pcx_free(&loaded_picture);
    if (pcx_load(picture_name, &loaded_picture) == -1) {
        abandon_program();
        std::printf("\nError loading %s\n", picture_name);
        return;
    }
    sheet_build(&loaded_picture);
    toggle_button(RELOAD_BUTTON);
    fade_in(&loaded_picture.palette, 1);
}
