#include "pcx/exact_palette.h"

#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- definitions

constexpr size_t PCX_EXACT_FIRST_SLOTS = 1024;  // a sheet's few hundred colours at most
constexpr uint32_t PCX_EXACT_KEY_MARK = 0x01000000;  // so that no colour is the empty key
constexpr uint8_t PCX_EXACT_CLEAR = 0;               // the alpha of a pixel that is no colour

// ---------------------------------------------------------------- the table

static size_t pcx_exact_slot_of(uint32_t key, size_t slot_count)
{
    // Fibonacci hashing: colours close together land far apart.
    return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & (slot_count - 1);
}

static PcxExactSlot* pcx_exact_find(PcxExactSlot* slots, size_t slot_count, uint32_t key)
{
    size_t at = pcx_exact_slot_of(key, slot_count);
    while (slots[at].key != 0 && slots[at].key != key) at = (at + 1) & (slot_count - 1);
    return &slots[at];
}

// Twice the slots, every colour moved over; false when there is no memory.
static bool pcx_exact_grow(PcxExactPalette* palette)
{
    const size_t count = palette->slot_count * 2;
    PcxExactSlot* slots = static_cast<PcxExactSlot*>(std::calloc(count, sizeof(PcxExactSlot)));
    if (slots == nullptr) return false;
    for (size_t i = 0; i < palette->slot_count; ++i)
        if (palette->slots[i].key != 0) *pcx_exact_find(slots, count, palette->slots[i].key) = palette->slots[i];
    std::free(palette->slots);
    palette->slots = slots;
    palette->slot_count = count;
    return true;
}

// The number of a colour met for the first time: the next one, while
// numbers last. Past PCX_EXACT_COUNTED, or once memory ran out, colours are
// no longer told apart.
static uint32_t pcx_exact_add(PcxExactPalette* palette, PcxExactSlot* slot, uint32_t key)
{
    if (palette->count > PCX_EXACT_COUNTED || palette->failed) return 0;
    if (palette->count == PCX_EXACT_COUNTED) {
        ++palette->count;
        return 0;
    }
    const uint64_t number = ++palette->count;
    slot->key = key;
    slot->number = uint32_t(number);
    if (number <= PCX_EXACT_NUMBERED) {
        palette->colours[number - 1][0] = uint8_t(key >> 16);
        palette->colours[number - 1][1] = uint8_t(key >> 8);
        palette->colours[number - 1][2] = uint8_t(key);
    }
    // Kept at most half full, so that a search ends within a few slots.
    if (2 * palette->count > palette->slot_count && !pcx_exact_grow(palette)) palette->failed = true;
    return uint32_t(number);
}

static uint32_t pcx_exact_number(PcxExactPalette* palette, uint32_t key)
{
    PcxExactSlot* slot = pcx_exact_find(palette->slots, palette->slot_count, key);
    return slot->key == key ? slot->number : pcx_exact_add(palette, slot, key);
}

// ---------------------------------------------------------------- public operations

bool pcx_exact_begin(PcxExactPalette* palette)
{
    std::memset(palette, 0, sizeof *palette);
    palette->slots = static_cast<PcxExactSlot*>(std::calloc(PCX_EXACT_FIRST_SLOTS, sizeof(PcxExactSlot)));
    palette->slot_count = PCX_EXACT_FIRST_SLOTS;
    return palette->slots != nullptr;
}

void pcx_exact_end(PcxExactPalette* palette)
{
    std::free(palette->slots);
    palette->slots = nullptr;
    palette->slot_count = 0;
}

void pcx_exact_map_row(PcxExactPalette* palette, const uint8_t* rgba, size_t width, uint8_t* numbers)
{
    uint32_t last_key = palette->last_key, last_number = palette->last_number;
    for (size_t x = 0; x < width; ++x, rgba += 4) {
        if (rgba[3] == PCX_EXACT_CLEAR) {
            numbers[x] = 0;
            continue;
        }
        const uint32_t key = PCX_EXACT_KEY_MARK | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
        if (key != last_key) {
            last_key = key;
            last_number = pcx_exact_number(palette, key);
        }
        numbers[x] = last_number <= PCX_EXACT_NUMBERED ? uint8_t(last_number) : 0;
    }
    palette->last_key = last_key;
    palette->last_number = last_number;
}

void pcx_exact_place(const uint8_t (*colours)[3], int count, PcxImage* image, int first_entry,
                     uint8_t eight_bits[256][3])
{
    uint8_t entry_of[256] = {};
    for (int n = 1; n <= count; ++n) {
        const int entry = first_entry + n - 1;
        entry_of[n] = uint8_t(entry);
        for (int c = 0; c < 3; ++c) {
            eight_bits[entry][c] = colours[n - 1][c];
            image->palette.rgb[3 * entry + c] = uint8_t(colours[n - 1][c] >> 2);
        }
    }
    const size_t pixels = size_t(image->header.xmax - image->header.xmin + 1) *
                          size_t(image->header.ymax - image->header.ymin + 1);
    for (size_t i = 0; i < pixels; ++i) image->pixels[i] = entry_of[image->pixels[i]];
}
