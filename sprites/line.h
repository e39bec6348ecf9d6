// Straight lines of one colour into a frame of 320-byte rows, drawn a run
// at a time: the error term moves once per run, not once per pixel.
#pragma once

#include <cstdint>

// Draws both end points and every pixel between them, always from the upper
// end down. Nothing is clipped: both ends must lie inside the buffer. Only
// the low byte of `colour` is stored.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, uint8_t* buffer);
