// The palette entries a program draws with itself (ktv's panel: 0..31),
// given its own colours in a sheet's palette. An indexed sheet keeps its
// look: the indexes it uses among those entries move to entries it does
// not use, colours and all.
//
// Plain functions over records the caller holds; prints nothing.
#pragma once

#include <cstdint>

#include "pcx/picture.h"
#include "pcx/sheet_refusal.h"

// The program's entries 0..count - 1 and their colours, eight bits a
// channel. A program may draw with an entry past them too when the sheet
// leaves it free (ktv outlines the quadrant on the thumbnail in 255): a
// true-colour sheet's entries after its own colours take `spare`'s (all
// 256 of them; without, they stay black).
struct PcxDrawnEntries {
    int32_t count;
    const uint8_t (*colours)[3];
    const uint8_t (*spare)[3] = nullptr;
};

// The entries from `first` on take the spare colours, if there are any.
void pcx_panel_give_spare(const PcxDrawnEntries* drawn, int32_t first, Palette* palette, uint8_t eight_bits[256][3]);

// Entries 0..count - 1 of the palette (six bits) and of eight_bits take
// the program's own colours.
void pcx_panel_give(const PcxDrawnEntries* drawn, Palette* palette, uint8_t eight_bits[256][3]);

// Whether the palette's entries 0..count - 1 show other colours than the
// program's own, as the DAC shows them (six bits).
bool pcx_panel_differs(const PcxDrawnEntries* drawn, const Palette* palette);

// Whether the indexes a picture uses (`used`, by index) fit the entries
// beside the program's; refused (false, `why` saying how many it uses)
// when they do not.
bool pcx_panel_indexes_fit(const PcxDrawnEntries* drawn, const bool used[256], PcxRefusal* why);

// Moves every index the picture uses below drawn->count to the lowest entry
// it does not use, in order, and gives those entries the program's colours.
// Refused (-1, `why` saying how many it uses) when the picture uses more
// entries than there are beside the program's.
int pcx_panel_make_room(const PcxDrawnEntries* drawn, PcxImage* image, uint8_t eight_bits[256][3], PcxRefusal* why);
