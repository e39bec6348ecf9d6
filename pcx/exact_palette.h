// The exact palette of a true-colour sheet: every colour it has, eight bits
// a channel, numbered in the order the colours first appear in reading
// order, and each pixel the number of its colour. A pixel with no opacity
// at all is no colour: it is number 0, the background. A partly
// transparent pixel keeps its colour: the display has no transparency, and
// pixel art is rarely drawn with it.
//
// The lookup is a hash of the colour, so a sheet of millions of pixels
// costs about what decoding it does. Plain functions over a record the
// caller holds; prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcx/picture.h"

// The most colours that have a number a pixel can hold; more are counted
// all the same, so that a refusal can say how many a sheet has, up to
// PCX_EXACT_COUNTED: a photograph's millions need no exact count, and
// their table would cost more than the picture.
constexpr int PCX_EXACT_NUMBERED = 255;
constexpr uint64_t PCX_EXACT_COUNTED = uint64_t(1) << 20;

struct PcxExactSlot {
    uint32_t key;     // 0: empty; else the colour as 0x01RRGGBB
    uint32_t number;  // 1, 2, ... in order of first appearance
};

struct PcxExactPalette {
    PcxExactSlot* slots;   // open addressing, a power of two of them
    size_t slot_count;
    uint64_t count;        // colours seen so far; PCX_EXACT_COUNTED + 1: more than that
    uint32_t last_key;     // the colour of the pixel before, and its number:
    uint32_t last_number;  //   pixel art runs in spans of one colour
    bool failed;           // the table could not grow: no memory
    uint8_t colours[PCX_EXACT_NUMBERED][3];  // colour n at [n - 1]
};

// An empty palette; false when its table cannot be allocated.
bool pcx_exact_begin(PcxExactPalette* palette);

// Releases the table; the colours and the count stay.
void pcx_exact_end(PcxExactPalette* palette);

// The numbers of `width` pixels of eight-bit red, green, blue and alpha
// into `numbers`, rows taken in reading order. A pixel whose colour is
// past the last that has a number gets 0; the count goes on.
void pcx_exact_map_row(PcxExactPalette* palette, const uint8_t* rgba, size_t width, uint8_t* numbers);

// The numbered pixels of `image` made palette indexes: colour n (of
// `count`, colours[n - 1]) becomes entry first_entry + n - 1, number 0
// stays entry 0. The palette gets the colours in six bits and `eight_bits`
// the same entries as they were; the entries before first_entry and after
// the last colour are left to the caller, as they are. The colours must
// fit: first_entry + count <= 256.
void pcx_exact_place(const uint8_t (*colours)[3], int count, PcxImage* image, int first_entry,
                     uint8_t eight_bits[256][3]);
