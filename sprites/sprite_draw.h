// Sprite drawing into back_buffer, clipped and mirrored, and the run-length
// form that skips transparent stretches in one step.
//
// Run-length stream: the rows one after the other; a row is a sequence of
// runs covering its width left to right. A run is a header byte, bit 0 set
// for an opaque run, bits 7-1 the length n (0..127), followed by n pixel
// bytes when opaque; a transparent run has no payload. The row 0 0 5 7 7 0
// is stored as 04h 07h 05h 07h 07h 02h.
#pragma once

#include <cstdint>

#include "sprites/sprite.h"

// Draws the sprite with its top left corner at (x, y), mirrored left to right
// when `mirror` is nonzero; only the part on the frame is written. Raw
// sprites leave colour 0 out when transparent, run-length sprites always.
void sprite_draw(int32_t x, int32_t y, const Sprite* sprite, int32_t mirror);

// Replaces the raw sprite in the slot by its run-length form.
// 0 done; 1 out of memory, or the slot holds no raw picture: the slot and its
// sprite are then as they were.
int32_t sprite_compress(Sprite** slot);
