// The auxiliary screens: help and the directory list, each faded in over
// the panel and faded back out, and what the screen commands share: the
// tile view kept aside, the panel recomposed afterwards, fades that present
// a frame per step, and the wait for a fresh click or any key.
#pragma once

#include <cstdint>

#include "pcx/palette.h"
#include "viewer/sheet.h"

// The tile view's pixels, 64 a row, kept while another screen is up.
extern uint8_t saved_tile[TILE_SIZE * TILE_SIZE];

// Copies the tile view of back_buffer into saved_tile.
void save_tile_view();

// Redraws the control panel in back_buffer after another screen: the
// panel, the pointer taken again from its corner, the saved tile view, the
// thumbnail, the quadrant and tile highlights, and the loop button's while
// looping is on. The needle comes back with the main loop's next pass.
void recompose_panel();

// Fade from the palette to black, or from black to it, over `steps`
// steps, one presented frame per step: the pointer moves on throughout.
void fade_out_presenting(const Palette* palette, int32_t steps);
void fade_in_presenting(const Palette* palette, int32_t steps);

// Returns on a fresh left-button press (a button already down must be let
// go first) or on any key at all; leaves no key down.
void wait_click_or_key();

// The help command: fades to the help screen in its own palette, waits for
// a click or a key, and fades back to the panel in the panel's palette.
void show_help();

// The directory command: fades to the directory screen listing the working
// directory, waits for Esc or its close button, and fades back.
void show_directory();

// Draws the working directory's first 13 names into the cleared list well,
// in the order the system gives them, each cut to the 12 characters that
// fit the well. An unreadable directory leaves the well empty.
void list_directory();

// Fills the list well (59,50)-(107,143) with colour 0.
void clear_list_area();
