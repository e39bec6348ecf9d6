// The colour schemes: the artwork draws in colour 0 and the ramp of
// colours 16..31 (ramp 1); a scheme moves that ramp to another of the
// palette's 16 ramps by changing pixel values, never the palette.
#pragma once

#include <cstdint>

// The ramp the artwork's ramp 1 is shown in, 0..15; 1 is the art as drawn.
extern int32_t colour_scheme;

// Every byte of the array whose high nibble is `from` gets the high nibble
// `to`; the low nibble stays.
void recolour_ramp(int32_t from, int32_t to, uint8_t* array, int32_t count);

// The colour command: the next scheme, 1, 2, ... 15, 0, 1, on the panel,
// the help and directory screens and the font alike. Ends the program when
// the font cannot be rebuilt.
void cycle_colour_scheme();
