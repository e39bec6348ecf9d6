// Reloading the sheet from its file.
#include "viewer/reload.h"

#include "vga/fade.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

void reload_picture()
{
    toggle_button(RELOAD_BUTTON);
    present_frame();
    // The file as it is now, read beside the sheet that is shown: a save
    // still under way, or a file gone, must not cost the session. A failed
    // load holds nothing.
    PcxImage reloaded = {};
    if (pcx_load(picture_name, &reloaded) == 0) {
        pcx_free(&loaded_picture);
        loaded_picture = reloaded;
        sheet_build(&loaded_picture);
    }
    toggle_button(RELOAD_BUTTON);
    fade_in(&loaded_picture.palette, 1);
}
