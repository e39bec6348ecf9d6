// The colours a frame shows, eight bits a channel: one answer for the
// window, shots and recordings alike, so that what a person sees and what
// a file keeps never disagree.
#pragma once

#include <cstdint>

#include "pcx/palette.h"
#include "platform/machine.h"

struct FrameColours {
    uint8_t rgb[256][3];
};

// Entry i of the frame's DAC as the host shows it. An entry that holds the
// colour a sheet gave it (colours_remember_sheet) shows that colour as the
// file has it, eight bits a channel; any other six-bit value v (a fade's
// step, a program's own change) as (v << 2) | (v >> 4), so 0 stays black
// and 63 is full.
void colours_of(const pc::ScanFrame& frame, FrameColours& out);

// A sheet was loaded: `palette` is what it gives the DAC, six bits a value,
// and `eight_bits` the same entries as the file has them. The first load's
// colours are kept beside the latest's: a program may keep the palette of
// its first load for good, and its entries still show the colours a sheet
// gave them.
void colours_remember_sheet(const Palette& palette, const uint8_t eight_bits[256][3]);
