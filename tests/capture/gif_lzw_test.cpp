// The LZW encoder against giflib's decoder and against a strict one of our
// own, one image at a time: every code size, pictures that fill the table
// again and again, and pictures of every length from one pixel on, so that
// one ends wherever the code width grows. giflib stops at the last pixel;
// the strict decoder also wants the end code there, at its width, and
// nothing after it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "capture/gif_lzw.h"
#include "support/child_process.h"
#include "support/gif_read.h"

namespace {

// A GIF of one image of those codes, as a file giflib can read: the table
// as large as the code size, its colours of no matter.
std::string gif_of(const std::vector<uint8_t>& code, int width, int height, int code_size)
{
    std::string gif = "GIF89a";
    const auto word = [&](int w) {
        gif += char(w & 0xFF);
        gif += char(w >> 8);
    };
    word(width);
    word(height);
    gif += char(0x80 | 0x70 | (code_size - 1));
    gif += '\0';
    gif += '\0';
    gif.append(size_t(3) << code_size, '\0');
    gif += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    gif += '\0';
    gif += char(code_size);
    for (size_t at = 0; at < code.size(); at += 255) {
        const size_t n = std::min<size_t>(255, code.size() - at);
        gif += char(n);
        gif.append(reinterpret_cast<const char*>(code.data()) + at, n);
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// The codes read as the GIF format has them, every one: false with the
// reason at the first that breaks a rule.
bool strict_decode(const std::vector<uint8_t>& code, int code_size, std::vector<uint8_t>& out, std::string& why)
{
    const uint32_t clear = 1u << code_size, end = clear + 1;
    std::vector<std::vector<uint8_t>> strings(4096);
    for (uint32_t i = 0; i < clear; ++i) strings[i] = {uint8_t(i)};
    uint32_t next = end + 1;
    int width = code_size + 1;
    int64_t previous = -1;
    size_t bit = 0;
    out.clear();
    for (;;) {
        if (bit + size_t(width) > code.size() * 8) {
            why = "the codes run out before the end code";
            return false;
        }
        uint32_t c = 0;
        for (int i = 0; i < width; ++i, ++bit) c |= uint32_t(code[bit / 8] >> (bit % 8) & 1) << i;
        if (c == clear) {
            next = end + 1;
            width = code_size + 1;
            previous = -1;
            continue;
        }
        if (c == end) break;
        if (previous < 0) {
            if (c >= clear) {
                why = "a first code that is no pixel: " + std::to_string(c);
                return false;
            }
        } else {
            if (c > next || (c == next && next >= 4096)) {
                why = "code " + std::to_string(c) + " before it is made (next " + std::to_string(next) + ")";
                return false;
            }
            if (next < 4096) {
                std::vector<uint8_t> made = strings[size_t(previous)];
                made.push_back(c < next ? strings[c][0] : strings[size_t(previous)][0]);
                strings[next++] = made;
                if (next == (1u << width) && width < 12) ++width;
            }
        }
        out.insert(out.end(), strings[c].begin(), strings[c].end());
        previous = c;
    }
    if ((bit + 7) / 8 != code.size()) {
        why = "bytes after the end code";
        return false;
    }
    return true;
}

// The picture scaled as the encoder draws it.
std::vector<uint8_t> scaled(const std::vector<uint8_t>& indexes, int width, int height, int scale)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x) out.push_back(indexes[size_t(y / scale) * size_t(width) + size_t(x / scale)]);
    return out;
}

// The greedy parse a pixel at a time, as plainly as it can be written: the
// codes every GIF encoder sends, which ours must send too, however it
// finds them.
std::vector<uint8_t> greedy_encode(const std::vector<uint8_t>& pixels, int code_size)
{
    const uint32_t clear = 1u << code_size, end = clear + 1;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    uint32_t next = end + 1;
    int width = code_size + 1;
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    int count = 0;
    const auto send = [&](uint32_t code) {
        bits |= uint64_t(code) << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8) out.push_back(uint8_t(bits));
    };
    send(clear);
    int64_t string = -1;
    for (uint8_t p : pixels) {
        if (string < 0) {
            string = p;
            continue;
        }
        const auto found = table.find({uint32_t(string), p});
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        send(uint32_t(string));
        if (next < 4096) {
            table[{uint32_t(string), p}] = next++;
            if (next > (1u << width) && width < 12) ++width;
        } else {
            send(clear);
            table.clear();
            next = end + 1;
            width = code_size + 1;
        }
        string = p;
    }
    if (string >= 0) {
        send(uint32_t(string));
        if (next < 4096 && next + 1 > (1u << width) && width < 12) ++width;
    }
    send(end);
    if (count > 0) out.push_back(uint8_t(bits));
    return out;
}

class GifLzwTest : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("lzw"); }

    // Encoded, then decoded by giflib: the pixels must come back.
    void expect_round_trip(const std::vector<uint8_t>& indexes, int width, int height, int scale, int code_size,
                           const std::string& tag)
    {
        std::vector<uint8_t> code;
        gif_lzw_encode(dictionary_, indexes.data(), width, height, scale, code_size, code);
        std::vector<uint8_t> strict;
        std::string why;
        EXPECT_TRUE(strict_decode(code, code_size, strict, why)) << tag << ": " << why;
        EXPECT_TRUE(strict == scaled(indexes, width, height, scale)) << tag << ": strictly decoded";
        EXPECT_TRUE(code == greedy_encode(scaled(indexes, width, height, scale), code_size))
            << tag << ": not the codes of the greedy parse";
        const std::string path = dir_ + "/" + tag + ".gif";
        write_file(path, gif_of(code, width * scale, height * scale, code_size));
        GifAnimation gif;
        std::string reason;
        ASSERT_TRUE(gif_read(path, gif, reason)) << tag << ": " << reason;
        ASSERT_EQ(gif.frames.size(), 1u) << tag;
        EXPECT_TRUE(gif.frames[0].pixels == scaled(indexes, width, height, scale)) << tag;
    }

    std::string dir_;
    GifLzwDictionary dictionary_;  // left as it was from test to test, as a recording leaves it
};

TEST_F(GifLzwTest, EveryCodeSizeAndScaleComesBack)
{
    std::mt19937 rng(7);
    for (int code_size = 2; code_size <= 8; ++code_size)
        for (int scale : {1, 3}) {
            // Noise fills the table several times over; runs and a gradient
            // make long strings.
            const int width = 150, height = 120;
            std::vector<uint8_t> noise(size_t(width) * height), smooth(size_t(width) * height);
            for (size_t i = 0; i < noise.size(); ++i) {
                noise[i] = uint8_t(rng() % (1u << code_size));
                smooth[i] = uint8_t((i / 7 + i / width) % (1u << code_size));
            }
            const std::string tag = std::to_string(code_size) + "-" + std::to_string(scale);
            expect_round_trip(noise, width, height, scale, code_size, "noise-" + tag);
            expect_round_trip(smooth, width, height, scale, code_size, "smooth-" + tag);
        }
}

TEST_F(GifLzwTest, APictureMayEndAtAnyCode)
{
    // One to 700 pixels of two colours, at code size 2, where the width
    // grows soonest: some end just as it grows.
    std::mt19937 rng(11);
    std::vector<uint8_t> pixels;
    for (int n = 1; n <= 700; ++n) {
        pixels.push_back(uint8_t(rng() % 3 == 0));
        expect_round_trip(pixels, n, 1, 1, 2, "length-" + std::to_string(n));
        if (HasFailure()) return;
    }
}

}  // namespace

TEST_F(GifLzwTest, RunsComeBackWhereverTheTableFills)
{
    // Rows of noise, which fill the table again and again, between rows of
    // runs of up to 300 pixels of a few colours, some going on across a
    // row's end: runs outgrow the longest one made and stop short of it.
    std::mt19937 rng(5);
    for (int code_size : {2, 5, 8})
        for (int scale : {1, 2, 3}) {
            const int width = 200, height = 90;
            const uint32_t colours = 1u << code_size;
            std::vector<uint8_t> pixels;
            for (int y = 0; y < height; ++y) {
                const size_t row_end = size_t(y + 1) * width;
                while (pixels.size() < row_end) {
                    const size_t run = y % 3 == 0 ? 1 : 1 + rng() % 300;
                    const uint8_t p = uint8_t(y % 3 == 0 ? rng() % colours : rng() % 3 % colours);
                    pixels.resize(std::min(row_end, pixels.size() + run), p);
                }
            }
            expect_round_trip(pixels, width, height, scale, code_size,
                              "runs-" + std::to_string(code_size) + "-" + std::to_string(scale));
        }
    // Noise up to about where the table is full, then a long run: for one
    // length or another of the noise the table fills as the run grows.
    for (int noise = 3600; noise <= 4200 && !HasFailure(); noise += 15) {
        std::vector<uint8_t> pixels(size_t(noise) + 600, 9);
        for (int i = 0; i < noise; ++i) pixels[size_t(i)] = uint8_t(rng());
        expect_round_trip(pixels, int(pixels.size()), 1, 1, 8, "full-in-a-run-" + std::to_string(noise));
    }
}
