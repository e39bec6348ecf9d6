#include "capture/gif_lzw.h"

#include <cstring>

namespace {

constexpr int LZW_BITS = 12;
constexpr uint32_t LZW_CODES = 1u << LZW_BITS;
constexpr uint32_t SLOT_MASK = GifLzwDictionary::SLOTS - 1;

// The dictionary holds the code of a string and one more pixel, found by
// hashing the pair into a table twice the codes' size, small enough for
// the cache. Strings are codes given out one after another: a multiple of
// 33 of the code, and the pixel, spread them well enough. The pair and its
// code are looked at side by side, so the step from one string to the next
// is a load and a comparison. The table is emptied at each clear code,
// which a few thousand codes apart costs next to nothing.
void empty(GifLzwDictionary& d) { std::memset(d.pair, 0, sizeof d.pair); }
uint32_t pixel_part(uint32_t pixel) { return pixel * 0x49; }
uint32_t home(uint32_t string, uint32_t pixel_bits) { return (string * 33 + pixel_bits) & SLOT_MASK; }

static_assert(GifLzwDictionary::SLOTS == 2 * LZW_CODES);

// One image's codes, packed as they go into room made for the most that
// `pixels` pixels can take: a code of 12 bits each, and the clear codes.
struct LzwCoder {
    GifLzwDictionary& d;
    std::vector<uint8_t>& bytes;
    uint8_t* out;
    const int code_size;
    const uint32_t clear = 1u << code_size;
    const uint32_t end = clear + 1;
    uint32_t next = end + 1;
    int width = code_size + 1;
    int32_t string = -1;  // the code of the pixels read and not yet sent
    uint64_t bits = 0;
    int bit_count = 0;

    LzwCoder(GifLzwDictionary& dictionary, std::vector<uint8_t>& into, int size, size_t pixels)
        : d(dictionary), bytes(into), code_size(size)
    {
        bytes.resize(2 * pixels + 16);
        out = bytes.data();
        empty(d);
        send(clear);
    }

    void send(uint32_t code)
    {
        bits |= uint64_t(code) << bit_count;
        bit_count += width;
        if (bit_count >= 32) {
            const uint32_t word = uint32_t(bits);
            std::memcpy(out, &word, 4);
            out += 4;
            bits >>= 32;
            bit_count -= 32;
        }
    }

    void put(uint8_t pixel)
    {
        if (string < 0) [[unlikely]] {
            string = pixel;
            return;
        }
        const uint32_t key = (uint32_t(string) << 8 | pixel) + 1;
        uint32_t slot = home(uint32_t(string), pixel_part(pixel));
        for (uint32_t held = d.pair[slot]; held != 0; held = d.pair[slot]) {
            if (held == key) {
                string = d.code[slot];
                return;
            }
            slot = (slot + 1) & SLOT_MASK;
        }
        send(uint32_t(string));
        if (next < LZW_CODES) {
            d.pair[slot] = key;
            d.code[slot] = uint16_t(next);
            ++next;
            // The decoder adds each entry one code later than we do, so
            // the width grows once the code just given no longer fits.
            if (next > (1u << width) && width < LZW_BITS) ++width;
        } else {
            send(clear);
            empty(d);
            next = end + 1;
            width = code_size + 1;
        }
        string = pixel;
    }

    // The last string, then the end code at the width the decoder has
    // reached by then: it adds an entry on reading the last string too.
    void finish()
    {
        if (string >= 0) {
            send(uint32_t(string));
            if (next < LZW_CODES && next + 1 > (1u << width) && width < LZW_BITS) ++width;
        }
        send(end);
        for (; bit_count > 0; bit_count -= 8, bits >>= 8) *out++ = uint8_t(bits);
        bytes.resize(size_t(out - bytes.data()));
    }
};

}  // namespace

void gif_lzw_encode(GifLzwDictionary& d, const uint8_t* indexes, int width, int height, int scale, int code_size,
                    std::vector<uint8_t>& out)
{
    LzwCoder coder(d, out, code_size, size_t(width * scale) * size_t(height * scale));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = indexes + size_t(y) * size_t(width);
        for (int copy = 0; copy < scale; ++copy)
            for (int x = 0; x < width; ++x)
                for (int n = 0; n < scale; ++n) coder.put(row[x]);
    }
    coder.finish();
}
