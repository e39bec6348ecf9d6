// kinetta's own Mode X pixel library: the VGA's unchained 256-colour mode of
// 320 x 240, in which one byte address holds four neighbouring pixels, one
// per plane. Every routine works on the hardware directly, with no buffer.
//
// Pixel (row, column) of the drawing page lies in plane column AND 3, at
// A0000h + mx_page_offset + (row AND 255) x mx_bytes_per_row + column / 4,
// the row and column parts summed in 16 bits: rows 0..255 are addressable,
// and row 256 is row 0 again. The row always comes before the column.
#pragma once

#include <cstdint>

// Bytes one 320-pixel row takes in each plane.
extern uint8_t mx_bytes_per_row;

// The drawing page's offset from A0000h. Nothing here changes it, so drawing
// goes to the page at 0, which mx_set_mode also shows.
extern uint32_t mx_page_offset;

// CRT controller settings by mode number: each entry is a count, then that
// many words with a register index in the low byte and its value in the high
// byte, in write order. One entry: mode 0, 320 x 240.
constexpr int MX_MODE_TABLE_WORDS = 11;
extern const uint16_t mx_mode_table[MX_MODE_TABLE_WORDS];

// Sets BIOS mode 13h, turns chain-4 off, programs the mode's CRT controller
// words and clears all 256 KB of video memory to colour 0. A mode number the
// table does not hold is refused: nothing is done.
void mx_set_mode(int32_t mode);

// One pixel: the map mask names its plane, then the colour is stored.
void mx_put_pixel(int32_t row, int32_t column, int32_t colour);

// The pixel's colour, read through the read map select.
int32_t mx_get_pixel(int32_t row, int32_t column);

// Fills the 320 x 240 drawing page with the colour, all four planes at once.
void mx_clear(int32_t colour);

// count pixels down from (row, column) in one plane, 80 bytes apart; the
// address wraps inside the 64 KB window. A count of 0 draws nothing.
void mx_vertical_line(int32_t row, int32_t column, int32_t colour, int32_t count);

// All 256 DAC entries from, or into, 768 bytes of six-bit values.
void mx_set_palette(const uint8_t* source);
void mx_get_palette(uint8_t* destination);

// The display start within a plane (16 bits), written once a whole vertical
// retrace has passed.
void mx_set_display_start(int32_t offset);

// The line compare in scan lines (0..1023; 1023 leaves no split), written at
// the start of a retrace.
void mx_set_split_screen(int32_t line);

// Expands run-length data from memory: a byte below 192 is one pixel; a byte
// of 192 or more repeats the next byte (its low six bits) times, so 192
// repeats nothing. length is the offset of the source's last byte (a source
// of n bytes passes n - 1). At most dst_size bytes are written, and a count
// byte with no value byte left in the source ends the expansion.
void mx_rle_decode(const uint8_t* src, uint8_t* dst, int32_t length, uint32_t dst_size);
