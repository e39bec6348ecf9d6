// Mode X page flipping and the split screen: the VGA's unchained 256-colour
// mode of 320 x 240, whose planes leave room for two pages, so that one can
// be drawn while the other is shown.
//
// Pixel (x, y) of a page lies in plane x mod 4 at byte page start + 80 y +
// x / 4; a page is 19200 bytes a plane. The pages start at page_offset[0]
// (80, one free row below it) and page_offset[1] (19280); visible_page and
// hidden_page (vga/vga.h) are always the two indexes 0 and 1.
#pragma once

#include <cstdint>

// Sets the unchained mode over mode 13h, clears all 256 KB of video memory
// and shows page_offset[visible_page]. The split screen is off.
void modex_set_mode();

// The CRT controller's display start, written once a retrace in progress has
// ended; the VGA takes it at the next frame.
void modex_set_start(uint16_t offset);

// Shows the hidden page and swaps visible_page and hidden_page.
void modex_flip();

// Waits for a vertical retrace, copies the 320 x 240 picture (76800 bytes,
// pixel (x, y) at 320 y + x) into the hidden page plane by plane, then flips.
void modex_show(const uint8_t* picture);

// From row line (0..240) down the display shows video memory from offset 0:
// the free row below page 0, then page 0. 0 switches the split off.
void modex_split(int32_t line);
