// LZW as GIF has it: codes of up to 12 bits, packed least significant bit
// first, a clear code first and again whenever the table is full, the end
// code last. What a recording spends most of its time on.
#pragma once

#include <cstdint>
#include <vector>

// The dictionary of codes, one for a recording so that it is allocated
// once. The encoder empties it for each image and at each clear code, so
// it needs no clearing before use.
struct GifLzwDictionary {
    static constexpr int SLOT_BITS = 13;  // twice the 4096 codes
    static constexpr uint32_t SLOTS = 1u << SLOT_BITS;
    uint32_t pair[SLOTS];  // a string's code << 8 | one more pixel, plus one; 0 is empty
    uint16_t code[SLOTS];  // the code of that longer string
};

// The code of a `width` x `height` picture of indexes, row by row, each
// below 1 << code_size (2 to 8), each pixel a square of scale x scale: the
// bytes of the image data, without the sub-blocks' lengths, into `out`.
void gif_lzw_encode(GifLzwDictionary& d, const uint8_t* indexes, int width, int height, int scale, int code_size,
                    std::vector<uint8_t>& out);
