// The display library's base: the off-screen frame, mode setting, the
// co-processor report and the retrace-paced presentation of a frame.
#pragma once

#include <cstdint>

// The off-screen frame: back_buffer_height rows of 320 bytes, pixel (x, y)
// at y * 320 + x, one palette index per pixel. Every drawing routine writes
// here; only this library allocates or frees it.
extern uint8_t* back_buffer;
extern int32_t back_buffer_height;

// The display library's state; Parts of the library beyond this module use
// the page and fade fields.
extern int32_t page_offset[2];
extern int32_t visible_page;
extern int32_t hidden_page;
extern int32_t has_fpu;
extern int32_t present_sync;
extern int32_t fade_steps;
extern int32_t fade_remaining;

// Frees an existing buffer, allocates rows x 320 bytes (not cleared) and
// returns it, or nullptr with back_buffer_height 0 when memory runs out.
uint8_t* back_buffer_alloc(int32_t rows);

// Releases back_buffer if there is one.
void back_buffer_free();

// BIOS set video mode (int 10h, AH = 00h) with the low 8 bits of `mode`.
void vga_set_mode(int32_t mode);

// Asks the BIOS equipment list for a co-processor; stores and returns 1 or 0.
int32_t vga_has_fpu();

// Waits for the start of vertical retrace (while present_sync is set), then
// copies the 64000-byte frame to video memory at A0000h.
void vga_present(const uint8_t* frame);

// Returns at the start of the next vertical retrace; a retrace already in
// progress is let run out first.
void vga_wait_retrace();
