// The colours a frame shows, eight bits a channel: one answer for the
// window, shots and recordings alike, so that what a person sees and what
// a file keeps never disagree.
#pragma once

#include <cstdint>

#include "platform/machine.h"

struct FrameColours {
    uint8_t rgb[256][3];
};

// Entry i of the frame's DAC as the host shows it: each six-bit value v as
// (v << 2) | (v >> 4), so 0 stays black and 63 is full.
void colours_of(const pc::ScanFrame& frame, FrameColours& out);
