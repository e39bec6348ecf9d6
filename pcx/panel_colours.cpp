/*
 * Gives a program's own colours to the low palette entries, keeping the six-bit palette and the
 * eight-bit table in step. For an indexed picture the entries in use there are first moved,
 * colours and pixels alike, to unused ones higher up.
 */
#include "pcx/panel_colours.h"

#include <cstddef>

static size_t pcx_panel_pixel_count(const PcxImage* image)
{
    // The window's corners are inclusive: 0 to 319 is 320 pixels.
    return size_t(int64_t(image->header.xmax) - image->header.xmin + 1) *
           size_t(int64_t(image->header.ymax) - image->header.ymin + 1);
}

void pcx_panel_give(const PcxDrawnEntries* drawn, Palette* palette, uint8_t eight_bits[256][3])
{
    for (int32_t i = 0; i < drawn->count; ++i)
        for (int c = 0; c < 3; ++c) {
            eight_bits[i][c] = drawn->colours[i][c];
            palette->rgb[3 * i + c] = uint8_t(drawn->colours[i][c] >> 2);
        }
}

void pcx_panel_give_spare(const PcxDrawnEntries* drawn, int32_t first, Palette* palette, uint8_t eight_bits[256][3])
{
    if (drawn->spare == nullptr) return;
    // With `first` at 256 nothing is left to fill.
    for (int32_t i = first; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            eight_bits[i][c] = drawn->spare[i][c];
            palette->rgb[3 * i + c] = uint8_t(drawn->spare[i][c] >> 2);
        }
}

// Colours differing only in their low two bits count as equal: 252 and 255 both give 63.
bool pcx_panel_differs(const PcxDrawnEntries* drawn, const Palette* palette)
{
    for (int32_t i = 0; i < drawn->count; ++i)
        for (int c = 0; c < 3; ++c)
            if (palette->rgb[3 * i + c] != drawn->colours[i][c] >> 2) return true;
    return false;
}

bool pcx_panel_indexes_fit(const PcxDrawnEntries* drawn, const bool used[256], PcxRefusal* why)
{
    int used_count = 0;
    for (int i = 0; i < 256; ++i) used_count += used[i];
    // With 32 drawn entries, 224 used indexes still fit and 225 are refused.
    const int room = 256 - drawn->count;
    return used_count <= room || pcx_refused(why, PCX_REFUSED_INDEXES, uint64_t(used_count), uint64_t(room));
}

int pcx_panel_make_room(const PcxDrawnEntries* drawn, PcxImage* image, uint8_t eight_bits[256][3], PcxRefusal* why)
{
    const size_t count = pcx_panel_pixel_count(image);
    bool used[256] = {};
    for (size_t i = 0; i < count; ++i) used[image->pixels[i]] = true;
    if (!pcx_panel_indexes_fit(drawn, used, why)) return -1;
    uint8_t moved_to[256];
    for (int i = 0; i < 256; ++i) moved_to[i] = uint8_t(i);
    int free_entry = drawn->count;
    // The fit check guarantees a free entry for each move, so the search stays below 256. With 32
    // drawn entries and 0, 5, 32 and 34 used, 0 goes to 33 and 5 to 35.
    for (int i = 0; i < drawn->count; ++i) {
        if (!used[i]) continue;
        while (used[free_entry]) ++free_entry;
        moved_to[i] = uint8_t(free_entry);
        used[free_entry] = true;
        for (int c = 0; c < 3; ++c) {
            image->palette.rgb[3 * free_entry + c] = image->palette.rgb[3 * i + c];
            eight_bits[free_entry][c] = eight_bits[i][c];
        }
    }
    for (size_t i = 0; i < count; ++i) image->pixels[i] = moved_to[image->pixels[i]];
    // Must come after the moves, which read the sheet's colours from the entries overwritten here.
    pcx_panel_give(drawn, &image->palette, eight_bits);
    return 0;
}
