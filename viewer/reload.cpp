// Reloading the sheet from its file.
#include "viewer/reload.h"

#include "vga/fade.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

namespace {

// The file as it is now, read beside the sheet that is shown: a save still
// under way, or a file gone, must not cost the session.
PcxImage reloaded_picture = {};

}  // namespace

void reload_picture()
{
    toggle_button(RELOAD_BUTTON);
    present_frame();
    if (pcx_load(picture_name, &reloaded_picture) == 0) {
        pcx_free(&loaded_picture);
        loaded_picture = reloaded_picture;
        reloaded_picture = {};
        sheet_build(&loaded_picture);
    }
    toggle_button(RELOAD_BUTTON);
    fade_in(&loaded_picture.palette, 1);
}
