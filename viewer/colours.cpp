// The colour command: screens and font taken afresh from the decoded
// pictures and moved to the next ramp, the panel redrawn in it.
#include "viewer/colours.h"

#include <cstdio>

#include "sprites/font.h"
#include "viewer/art.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/screens.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

int32_t colour_scheme = 1;

namespace {

constexpr int32_t ARTWORK_RAMP = 1;
constexpr int32_t RAMPS = 16;

}  // namespace

void recolour_ramp(int32_t from, int32_t to, uint8_t* array, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (array[i] / 16 == from) array[i] = uint8_t(to * 16 + array[i] % 16);
}

void cycle_colour_scheme()
{
    toggle_button(TITLE_BAR);
    present_frame();
    save_tile_view();
    colour_scheme = (colour_scheme + 1) % RAMPS;
    // From the decoded pictures every time, so recolouring never piles up.
    restore_screens();
    recolour_ramp(ARTWORK_RAMP, colour_scheme, help_screen, SCREEN_BYTES);
    recolour_ramp(ARTWORK_RAMP, colour_scheme, panel_screen, SCREEN_BYTES);
    recolour_ramp(ARTWORK_RAMP, colour_scheme, dir_screen, SCREEN_BYTES);
    recolour_ramp(ARTWORK_RAMP, colour_scheme, font_screen, SCREEN_BYTES);
    font_free();
    if (font_build(font_screen) != 0) {
        abandon_program();
        std::printf("Error allocating font memory\n");
        return;
    }
    // The thumbnail drawn here again is the one the main loop draws next.
    recompose_panel();
}
