// Palette access: whole palettes into and out of the VGA's DAC, copying,
// filling and rotating them. Palettes are the caller's; nothing here keeps a
// pointer to one.
#pragma once

#include <cstdint>

#include "pcx/palette.h"

// Writes all 256 entries of p to the DAC, entry by entry.
void vga_set_palette(const Palette* p);

// Reads all 256 DAC entries into p; leaves the PEL mask at FFh.
void vga_get_palette(Palette* p);

// Copies the 768 bytes of src into dst.
void palette_copy(Palette* dst, const Palette* src);

// Sets every entry of p to (r, g, b), the low 8 bits of each; the DAC is not
// touched.
void palette_fill(Palette* p, int32_t r, int32_t g, int32_t b);

// Writes DAC entries first .. first + count - 1 from p rotated by shift
// entries: entry first + j gets p's entry first + ((j + shift) mod count).
// p is not changed. A range reaching outside the 256 entries writes nothing.
void palette_rotate(const Palette* p, int32_t first, int32_t count, int32_t shift);
