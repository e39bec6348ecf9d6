// The greedy parse, as every GIF encoder makes it, without a look-up for
// every pixel:
//
// - A string and one more pixel find their code by hashing the pair into
//   a table twice the codes' size, small enough for the cache (32 KB, a
//   few pages for a recording to touch); the pair and its code are one
//   word, so the step from one string to the next is a load and a
//   comparison. The table is emptied at each clear code, which a few
//   thousand codes apart costs next to nothing.
// - Pixel art is mostly runs of one pixel, and a scale doubles every pixel
//   and row again. A string followed by more of its own last pixel is the
//   commonest step of all, and it is not hashed: each code knows the code
//   of itself and its last pixel once more (more[]), a load away.
// - The strings of one pixel p again and again are kept apart (runs[p]),
//   and since the table holds every beginning of each string it holds, a
//   run of p can grow straight to the longest such string there is: a run
//   takes a load for each code it sends.
// - A row is read as runs once, for all of its copies at a scale.
//
// The codes are exactly those of the parse one pixel at a time; only the
// looking up is spared.
#include "capture/gif_lzw.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int LZW_BITS = GifLzwDictionary::CODE_BITS;
constexpr uint32_t LZW_CODES = GifLzwDictionary::CODES;
constexpr uint32_t SLOT_MASK = GifLzwDictionary::SLOTS - 1;
constexpr uint32_t CODE_MASK = LZW_CODES - 1;

// Strings are codes given out one after another: a multiple of 33 of the
// code, and the pixel, spread them well enough.
uint32_t home(uint32_t string, uint32_t pixel) { return (string * 33 + pixel * 0x49) & SLOT_MASK; }

// The most bytes `symbols` pixels can add to the code: 12 bits each, now
// and then a clear code as well, and the eight bytes a code is stored in.
size_t room_for(size_t symbols) { return 2 * symbols + 16; }

// One image's codes, packed as they go into the dictionary's work space.
class LzwCoder {
public:
    LzwCoder(GifLzwDictionary& dictionary, int code_size)
        : d_(dictionary), clear_(1u << code_size), first_width_(code_size + 1)
    {
        restart();
        make_room(room_for(0));
        send(clear_);
    }

    // Room for `bytes` more, checked once for many codes; the work space
    // only ever grows, so a recording fills it from scratch once.
    void make_room(size_t bytes)
    {
        if (d_.packed.size() < used_ + bytes) d_.packed.resize(std::max(used_ + bytes, 2 * d_.packed.size()));
    }

    // `count` pixels of one index: onto a string that ends otherwise, the
    // first is a step through the table; the rest follow the string's own
    // last pixel, as a run or as more of a string that ends in it.
    void put_run(uint8_t pixel, uint32_t count)
    {
        if (run_ < 0) [[unlikely]] {
            begin_run(pixel);
            --count;
        } else if (d_.last[string_] != pixel) {
            step(pixel);
            --count;
        }
        while (count > 0 && run_ == 0) {
            follow(pixel);
            --count;
        }
        if (count > 0) extend_run(count);
    }

    // The last string, then the end code at the width the decoder has
    // reached by then: it adds an entry on reading the last string too.
    void finish(std::vector<uint8_t>& out)
    {
        make_room(room_for(1));
        if (run_ >= 0) {
            send(string_);
            if (next_ < LZW_CODES && next_ + 1 > (1u << width_) && width_ < LZW_BITS) ++width_;
        }
        send(end_);
        for (; bit_count_ > 0; bit_count_ -= 8, bits_ >>= 8) d_.packed[used_++] = uint8_t(bits_);
        out.assign(d_.packed.begin(), d_.packed.begin() + long(used_));
    }

private:
    // An empty table: the codes of single pixels only.
    void restart()
    {
        std::memset(d_.slot, 0, sizeof d_.slot);
        std::memset(d_.more, 0, sizeof d_.more);
        for (uint32_t p = 0; p < clear_; ++p) {
            d_.runs[p].assign(1, uint16_t(p));
            d_.last[p] = uint8_t(p);
        }
        next_ = end_ + 1;
        width_ = first_width_;
    }

    // A code onto the bits, and the whole bytes out: eight are stored
    // whatever their number, which room_for leaves room for, so that no
    // branch waits on how many bits there are.
    void send(uint32_t code)
    {
        bits_ |= uint64_t(code) << bit_count_;
        bit_count_ += width_;
        std::memcpy(d_.packed.data() + used_, &bits_, 8);
        used_ += size_t(bit_count_ >> 3);
        bits_ >>= bit_count_ & ~7;
        bit_count_ &= 7;
    }

    // Sends the string `sent` and gives it and the pixel after it, `pixel`,
    // the next code, which it returns; when the table is full, a clear code
    // and an empty table instead, and 0.
    uint32_t send_and_add(uint32_t sent, uint8_t pixel)
    {
        send(sent);
        if (next_ == LZW_CODES) {
            send(clear_);
            restart();
            return 0;
        }
        const uint32_t added = next_++;
        d_.last[added] = pixel;
        // The decoder adds each entry one code later than we do, so the
        // width grows once the code just given no longer fits.
        if (next_ > (1u << width_) && width_ < LZW_BITS) ++width_;
        return added;
    }

    void begin_run(uint8_t pixel)
    {
        string_ = pixel;
        run_ = 1;
        run_pixel_ = pixel;
    }

    // One pixel onto a string that ends in another.
    void step(uint8_t pixel)
    {
        const uint32_t pair = string_ << 8 | pixel;
        uint32_t at = home(string_, pixel);
        for (uint32_t held = d_.slot[at]; held != 0; held = d_.slot[at]) {
            if (held >> LZW_BITS == pair) {
                string_ = held & CODE_MASK;
                run_ = 0;
                return;
            }
            at = (at + 1) & SLOT_MASK;
        }
        const uint32_t added = send_and_add(string_, pixel);
        if (added != 0) d_.slot[at] = pair << LZW_BITS | added;
        begin_run(pixel);
    }

    // One pixel onto a string that ends in it and is not a run of it.
    void follow(uint8_t pixel)
    {
        const uint32_t longer = d_.more[string_];
        if (longer != 0) {
            string_ = longer;
            return;
        }
        const uint32_t added = send_and_add(string_, pixel);
        if (added != 0) d_.more[string_] = uint16_t(added);
        begin_run(pixel);
    }

    // `count` more pixels onto a string that is a run of them: wherever the
    // next pixel would outgrow the longest run with a code, that run is
    // sent, and it and one more pixel is the next run's code.
    void extend_run(uint32_t count)
    {
        for (;;) {
            std::vector<uint16_t>& codes = d_.runs[run_pixel_];
            const uint32_t known = uint32_t(codes.size());
            if (uint32_t(run_) + count <= known) {
                run_ += int32_t(count);
                break;
            }
            count -= known - uint32_t(run_);
            const uint32_t added = send_and_add(codes[known - 1], run_pixel_);
            if (added != 0) codes.push_back(uint16_t(added));
            run_ = 1;
            if (--count == 0) break;
        }
        string_ = d_.runs[run_pixel_][size_t(run_) - 1];
    }

    GifLzwDictionary& d_;
    size_t used_ = 0;  // bytes packed into d_.packed
    const uint32_t clear_;
    const uint32_t end_ = clear_ + 1;
    uint32_t next_ = 0;
    const int first_width_;
    int width_ = 0;
    uint32_t string_ = 0;  // the code of the pixels read and not yet sent
    int32_t run_ = -1;     // the string is `run_pixel_` run_ times over; 0 for any other string, -1 before the first pixel
    uint8_t run_pixel_ = 0;
    uint64_t bits_ = 0;
    int bit_count_ = 0;
};

// Where the run of pixels from `x` on ends in a row of `width`: eight at a
// time where it is long.
int run_end(const uint8_t* row, int x, int width)
{
    const uint64_t spread = row[x] * 0x0101010101010101ull;
    int end = x + 1;
    for (; end + 8 <= width; end += 8) {
        uint64_t eight;
        std::memcpy(&eight, row + end, 8);
        if (eight != spread) return end + std::countr_zero(eight ^ spread) / 8;
    }
    while (end < width && row[end] == row[x]) ++end;
    return end;
}

}  // namespace

void gif_lzw_encode(GifLzwDictionary& d, const uint8_t* indexes, int width, int height, int scale, int code_size,
                    std::vector<uint8_t>& out)
{
    LzwCoder coder(d, code_size);
    std::vector<uint8_t>& pixels = d.row_pixels;
    std::vector<uint32_t>& lengths = d.row_lengths;
    if (pixels.size() < size_t(width)) {
        pixels.resize(size_t(width));
        lengths.resize(size_t(width));
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = indexes + size_t(y) * size_t(width);
        size_t runs = 0;
        for (int x = 0; x < width; ++runs) {
            const int end = run_end(row, x, width);
            pixels[runs] = row[x];
            lengths[runs] = uint32_t(end - x) * uint32_t(scale);
            x = end;
        }
        for (int copy = 0; copy < scale; ++copy) {
            coder.make_room(room_for(size_t(width) * size_t(scale)));
            for (size_t i = 0; i < runs; ++i) coder.put_run(pixels[i], lengths[i]);
        }
    }
    coder.finish(out);
}
