// LZW as GIF has it: codes of up to 12 bits, packed least significant bit
// first, a clear code first and again whenever the table is full, the end
// code last. What a recording spends most of its time on.
#pragma once

#include <cstdint>
#include <vector>

// The dictionary of codes and the encoder's work space, one for a
// recording so that they are allocated once. The encoder empties it for
// each image and at each clear code, so it needs no clearing before use.
struct GifLzwDictionary {
    static constexpr int CODE_BITS = 12;
    static constexpr uint32_t CODES = 1u << CODE_BITS;

    // The codes of a string and one more pixel, found by hashing the pair
    // into a table of twice the codes: an entry is the string << 20 | the
    // pixel << 12 | the code, 0 where there is none.
    static constexpr uint32_t SLOTS = 2 * CODES;
    uint32_t slot[SLOTS];
    // A string and its own last pixel once more are kept out of the table:
    // more[c] is the code of string c and one more of last[c], 0 for none.
    uint16_t more[CODES];
    uint8_t last[CODES];
    // The strings of one pixel again and again: runs[p][k - 1] is the code
    // of pixel p k times over, for k = 1 up to the longest made.
    std::vector<uint16_t> runs[256];
    // Work space, grown as far as an image needs: the codes as they are
    // packed, and a row as runs of one index, each its index and length.
    std::vector<uint8_t> packed;
    std::vector<uint8_t> row_pixels;
    std::vector<uint32_t> row_lengths;
};

// The code of a `width` x `height` picture of indexes, row by row, each
// below 1 << code_size (2 to 8), each pixel a square of scale x scale: the
// bytes of the image data, without the sub-blocks' lengths, into `out`.
void gif_lzw_encode(GifLzwDictionary& d, const uint8_t* indexes, int width, int height, int scale, int code_size,
                    std::vector<uint8_t>& out);
