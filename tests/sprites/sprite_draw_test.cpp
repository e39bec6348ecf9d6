// Sprite drawing and the run-length form: every routine against the rule of
// placement at every position around the frame's edges, the run-length form
// against its raw sprite, the stream's exact bytes, and streams that lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sprites/sprite.h"
#include "sprites/sprite_draw.h"
#include "vga/vga.h"

namespace {

// A raw picture of the test's own, to make sprites from and to draw by rule.
struct Picture {
    int32_t width = 0, height = 0;
    // Row by row without padding, width * height bytes in all.
    std::vector<uint8_t> pixels;
    // Takes the column first, then the row, and does not check the range. In a picture 13 wide,
    // at(2, 1) reads pixels[15].
    uint8_t at(int32_t j, int32_t i) const { return pixels[size_t(i) * size_t(width) + size_t(j)]; }
};

// Rows of alternating stretches of 0 and of other colours, the stretches up
// to max_stretch long, so that long ones must be split into several runs.
Picture striped_picture(int32_t width, int32_t height, int32_t max_stretch, uint32_t seed)
{
    // The fixed seed gives the same picture on every run, so a failing position can be reproduced.
    std::mt19937 rng(seed);
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int32_t i = 0; i < height; ++i) {
        // Each row picks its first class afresh, so rows begin with clear and with opaque
        // stretches alike.
        bool opaque = rng() % 2 == 0;
        for (int32_t j = 0; j < width;) {
            int32_t n = 1 + int32_t(rng() % uint32_t(max_stretch));
            // A stretch ends early at the row's edge. Opaque pixels get 1 to 255 and never 0,
            // since a 0 would break the stretch in two.
            for (; n > 0 && j < width; --n, ++j)
                p.pixels[size_t(i) * size_t(width) + size_t(j)] = opaque ? uint8_t(1 + rng() % 255) : 0;
            opaque = !opaque;
        }
    }
    return p;
}

// The caller owns the sprite and normally hands it to keep. Some callers pass a temporary picture,
// so the sprite must hold its own copy of the pixels.
Sprite* sprite_of(const Picture& p, int32_t transparent)
{
    Sprite* sprite = nullptr;
    EXPECT_EQ(sprite_new(&sprite), 0);
    EXPECT_EQ(sprite_grab(0, 0, 0, 0, p.width, p.height, p.width, p.pixels.data(), sprite, transparent), 0);
    return sprite;
}

Sprite* compressed_sprite_of(const Picture& p, int32_t transparent)
{
    // sprite_compress takes the pointer's address and may change it, so the pointer is returned
    // only after the call and registered with keep only then.
    Sprite* sprite = sprite_of(p, transparent);
    EXPECT_EQ(sprite_compress(&sprite), 0);
    return sprite;
}

// The rule of placement: frame pixel (x + j, y + i) receives picture pixel
// (j, i), or (width - 1 - j, i) mirrored, where it lies on the frame; colour 0
// is left out when skip_zero.
void draw_by_rule(std::vector<uint8_t>& frame, int32_t rows, int32_t x, int32_t y, const Picture& p,
                  bool mirror, bool skip_zero)
{
    for (int32_t i = 0; i < p.height; ++i) {
        for (int32_t j = 0; j < p.width; ++j) {
            // Summed in 64 bits so that a position near the int32 limits cannot overflow before
            // the range test.
            const int64_t fx = int64_t(x) + j, fy = int64_t(y) + i;
            if (fx < 0 || fx >= 320 || fy < 0 || fy >= rows) continue;
            // Mirroring changes only the column read, not the pixel written, so clipping is the
            // same both ways. In a sprite 13 wide, j = 0 reads column 12.
            const uint8_t v = p.at(mirror ? p.width - 1 - j : j, i);
            if (skip_zero && v == 0) continue;
            frame[size_t(fy * 320 + fx)] = v;
        }
    }
}

std::vector<uint8_t> random_frame(int32_t rows, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> frame(size_t(rows) * 320);
    // About one byte in four is forced to 0 and the others are noise, so a clear pixel wrongly
    // stored as 0 shows wherever the frame holds another colour.
    for (uint8_t& b : frame) b = uint8_t(rng() % 4 == 0 ? 0 : rng());
    return frame;
}

// Positions around every edge: each edge-adjacent position, and a coarse
// grid from one column (row) before the sprite leaves by the left (top) to
// one past the right (bottom).
std::vector<int32_t> positions(int32_t size, int32_t extent, int32_t grid)
{
    std::vector<int32_t> at;
    // For a width of 13 on 320 columns the edges are -13, 0, 307 and 320, each tried from two
    // before to two after. A sprite wider than the frame gives a negative third edge, which is
    // still a useful position.
    for (int32_t d = -2; d <= 2; ++d)
        for (int32_t edge : {-size, 0, extent - size, extent}) at.push_back(edge + d);
    for (int32_t p = -size - 1; p <= extent + 1; p += grid) at.push_back(p);
    // The grid can step over its last position, so that one is added by hand. Repeated positions
    // do no harm.
    at.push_back(extent + 1);
    return at;
}

// The sprites vector owns what keep is given, and TearDown frees it even when an assertion ends
// the test early. Tests that need several frames free the buffer themselves between them.
class SpriteDrawTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (Sprite*& s : sprites) sprite_free(&s);
        back_buffer_free();
    }
    // The vector holds a copy of the pointer. A call that may replace the sprite must therefore be
    // given the vector's slot, not the test's own variable, or TearDown would free a stale
    // pointer.
    Sprite* keep(Sprite* s)
    {
        sprites.push_back(s);
        return s;
    }
    // A failed assertion here leaves only this helper and not the calling test.
    void frame(int32_t rows, uint8_t fill = 0)
    {
        ASSERT_NE(back_buffer_alloc(rows), nullptr);
        std::memset(back_buffer, fill, size_t(rows) * 320);
    }
    std::vector<Sprite*> sprites;
};

// ---- the property: every routine draws by the rule, at every position

struct Shape {
    int32_t width, height, max_stretch;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SpriteDrawEverywhere : public SpriteDrawTest, public ::testing::WithParamInterface<Shape> {};

// The comparison runs in a chain: the raw sprites are checked against draw_by_rule, then the
// run-length forms against the frame the raw transparent sprite left. Every draw starts from the
// same base frame, so an error cannot carry over to the next position.
TEST_P(SpriteDrawEverywhere, EveryFormDrawsByTheRuleAndTheRunLengthFormAsItsRawSprite)
{
    const Shape shape = GetParam();
    const Picture picture = striped_picture(shape.width, shape.height, shape.max_stretch, 11);
    Sprite* opaque = keep(sprite_of(picture, 0));
    Sprite* transparent = keep(sprite_of(picture, 1));
    Sprite* packed_transparent = keep(compressed_sprite_of(picture, 1));
    Sprite* packed_opaque = keep(compressed_sprite_of(picture, 0));  // colour 0 still left out

    // The second height shows that clipping at the bottom follows the allocated rows and not a
    // fixed 200.
    for (int32_t rows : {200, 37}) {
        frame(rows);
        const std::vector<uint8_t> base = random_frame(rows, uint32_t(rows));
        const size_t bytes = base.size();
        std::vector<uint8_t> by_rule(bytes), raw_transparent(bytes);
        for (int32_t x : positions(shape.width, 320, 29)) {
            for (int32_t y : positions(shape.height, rows, 13)) {
                for (int32_t mirror : {0, 1}) {
                    const std::string where = std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                                              " at " + std::to_string(x) + "," + std::to_string(y) + " in " +
                                              std::to_string(rows) + " rows" + (mirror ? ", mirrored" : "");
                    by_rule = base;
                    draw_by_rule(by_rule, rows, x, y, picture, mirror != 0, false);
                    std::memcpy(back_buffer, base.data(), bytes);
                    sprite_draw(x, y, opaque, mirror);
                    ASSERT_EQ(std::memcmp(back_buffer, by_rule.data(), bytes), 0) << "opaque " << where;

                    by_rule = base;
                    draw_by_rule(by_rule, rows, x, y, picture, mirror != 0, true);
                    std::memcpy(back_buffer, base.data(), bytes);
                    sprite_draw(x, y, transparent, mirror);
                    ASSERT_EQ(std::memcmp(back_buffer, by_rule.data(), bytes), 0) << "transparent " << where;
                    // Taken from the back buffer after it has matched the rule, so the packed
                    // forms are held to what the raw routine really drew.
                    raw_transparent.assign(back_buffer, back_buffer + bytes);

                    for (const Sprite* packed : {packed_transparent, packed_opaque}) {
                        std::memcpy(back_buffer, base.data(), bytes);
                        sprite_draw(x, y, packed, mirror);
                        ASSERT_EQ(std::memcmp(back_buffer, raw_transparent.data(), bytes), 0)
                            << "run-length from " << (packed == packed_opaque ? "opaque " : "transparent ") << where;
                    }
                }
            }
        }
        back_buffer_free();
    }
}

// At 333 columns the sprite can be cut on both sides at once: at x = -5 its columns 5 to 324 show.
// The 150-wide shape allows stretches of up to 140, beyond the 127 pixels one run can hold.
INSTANTIATE_TEST_SUITE_P(Shapes, SpriteDrawEverywhere,
                         ::testing::Values(Shape{1, 1, 1},       // one pixel
                                           Shape{13, 14, 4},     // the pointer's size
                                           Shape{6, 23, 1},      // runs of one pixel, alternating
                                           Shape{150, 4, 140},   // stretches longer than a run
                                           Shape{333, 3, 60}),   // wider than the frame
                         [](const ::testing::TestParamInfo<Shape>& shape) {
                             // The name is built from width and height alone, so a new shape needs
                             // a size not used yet: gtest requires unique test names.
                             return std::to_string(shape.param.width) + "x" + std::to_string(shape.param.height);
                         });

// ---- the edge cases by name

// A 13 x 14 picture whose pixel (j, i) is 1 + j + 13 i: every pixel tells
// where it came from.
Picture numbered_pointer()
{
    // The numbers run from 1 to 182, so they fit a byte without repeating and none is 0. The raw
    // opaque form and the run-length form therefore draw the same picture.
    Picture p{13, 14, std::vector<uint8_t>(182)};
    for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 13; ++j) p.pixels[size_t(i * 13 + j)] = uint8_t(1 + j + 13 * i);
    return p;
}

// At 315,195 only 5 columns and 5 rows fit on the frame. Its last column, 319, shows sprite column
// 4, or column 8 when mirrored.
TEST_F(SpriteDrawTest, TheBottomRightCornerShowsTheSpritesTopLeftOrItsMirror)
{
    const Picture p = numbered_pointer();
    for (Sprite* s : {keep(sprite_of(p, 0)), keep(compressed_sprite_of(p, 0))}) {
        for (int32_t mirror : {0, 1}) {
            frame(200);
            sprite_draw(315, 195, s, mirror);
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    uint8_t expected = 0;
                    if (x >= 315 && y >= 195) {
                        const int j = x - 315, i = y - 195;
                        expected = p.at(mirror ? 12 - j : j, i);  // columns 0-4, or 12 down to 8
                    }
                    ASSERT_EQ(back_buffer[y * 320 + x], expected) << x << "," << y << " mirror " << mirror;
                }
            }
            back_buffer_free();
        }
    }
}

TEST_F(SpriteDrawTest, OffTheTopLeftTheSpritesLowerRightPartShows)
{
    const Picture p = numbered_pointer();
    for (Sprite* s : {keep(sprite_of(p, 0)), keep(compressed_sprite_of(p, 0))}) {
        frame(200);
        sprite_draw(-3, -2, s, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Three columns and two rows are cut off, leaving 10 x 12. Frame pixel (0, 0)
                // shows picture pixel (3, 2), whose number is 1 + 3 + 26 = 30.
                const uint8_t expected = x < 10 && y < 12 ? p.at(x + 3, y + 2) : 0;
                ASSERT_EQ(back_buffer[y * 320 + x], expected) << x << "," << y;
            }
        back_buffer_free();
    }
}

TEST_F(SpriteDrawTest, PositionsOffTheFrameAndAFrameOfNoRowsDrawNothing)
{
    const Picture p = numbered_pointer();
    Sprite* forms[] = {keep(sprite_of(p, 0)), keep(sprite_of(p, 1)), keep(compressed_sprite_of(p, 0))};
    // The first four positions lie just outside one edge each: at x = -13 the last column would
    // fall on -1. The others sit at the int32 limits, where adding the width or height in 32 bits
    // would overflow; INT32_MAX - 5 plus 13 could wrap round and seem to reach the frame.
    const struct {
        int32_t x, y;
    } outside[] = {{320, 0}, {0, 200}, {-13, 0}, {0, -14}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN},
                   {INT32_MAX - 5, 0}, {0, INT32_MAX - 5}, {INT32_MIN, 0}};
    frame(200, 0x55);
    for (Sprite* s : forms)
        for (const auto& at : outside)
            for (int32_t mirror : {0, 1}) {
                sprite_draw(at.x, at.y, s, mirror);
                for (int k = 0; k < 64000; ++k) ASSERT_EQ(back_buffer[k], 0x55) << at.x << "," << at.y;
            }
    back_buffer_free();
    for (Sprite* s : forms) sprite_draw(0, 0, s, 0);  // no frame: nothing, and no fault
}

TEST_F(SpriteDrawTest, ASpriteWithoutAPictureOfItsSizeDrawsNothing)
{
    frame(200, 0x55);
    Sprite* empty = nullptr;
    ASSERT_EQ(sprite_new(&empty), 0);
    keep(empty);
    // The record now claims a size but has no pixel array. Setting transparent below repeats the
    // check for the other kind of raw sprite, mirrored.
    empty->width = 13;
    empty->height = 14;
    sprite_draw(10, 10, empty, 0);
    empty->transparent = 1;
    sprite_draw(10, 10, empty, 1);
    Sprite* small = keep(sprite_of(numbered_pointer(), 0));
    small->height = 15;  // one row more than its array holds
    // 13 x 15 needs 195 bytes while size still says 182, so the sprite must be refused by
    // comparing the two.
    sprite_draw(10, 10, small, 0);
    sprite_draw(10, 10, nullptr, 0);
    for (int k = 0; k < 64000; ++k) ASSERT_EQ(back_buffer[k], 0x55) << k;
}

// ---- the run-length form

std::vector<uint8_t> stream_of(const Sprite* s)
{
    // In the run-length form, size counts the bytes of the stream and not the pixels.
    return std::vector<uint8_t>(s->pixels, s->pixels + s->size);
}

TEST_F(SpriteDrawTest, CompressStoresEachStretchAsOneRun)
{
    Picture row{6, 1, {0, 0, 5, 7, 7, 0}};
    Sprite* s = keep(compressed_sprite_of(row, 1));
    // A header is twice the run's length, plus 1 if it is opaque. 0x04 is two clear pixels, 0x07
    // is three opaque ones followed by their colours 5 7 7, and 0x02 is one clear pixel. Different
    // colours share a run; only 0 ends it.
    EXPECT_EQ(stream_of(s), (std::vector<uint8_t>{0x04, 0x07, 0x05, 0x07, 0x07, 0x02}));
    EXPECT_EQ(s->size, 6u);
    ASSERT_NE(s->row_offsets, nullptr);
    EXPECT_EQ(s->row_offsets[0], 0u);
    EXPECT_EQ(s->compressed, 1);
    EXPECT_EQ(s->transparent, 1);
    EXPECT_EQ(s->width, 6);
    EXPECT_EQ(s->height, 1);

    Picture rows{3, 3, {9, 9, 9, 0, 0, 0, 1, 0, 2}};
    Sprite* t = keep(compressed_sprite_of(rows, 0));
    // The rows take 4, 1 and 5 bytes, which gives the offsets 0, 4 and 5. A wholly clear row still
    // stores its run, here 0x06 for three pixels.
    EXPECT_EQ(stream_of(t), (std::vector<uint8_t>{0x07, 9, 9, 9, 0x06, 0x03, 1, 0x02, 0x03, 2}));
    EXPECT_EQ(t->row_offsets[0], 0u);
    EXPECT_EQ(t->row_offsets[1], 4u);
    EXPECT_EQ(t->row_offsets[2], 5u);
    EXPECT_EQ(t->transparent, 0);
}

// A header byte holds at most 127 * 2 + 1 = 255, so a run ends at 127 pixels and 300 become 127 +
// 127 + 46. The 254 opaque pixels of row 2 fill two runs exactly, and no empty run may follow
// them.
TEST_F(SpriteDrawTest, StretchesLongerThanARunBecomeSeveralRunsOfTheirClass)
{
    Picture p{300, 3, std::vector<uint8_t>(900, 0)};
    for (int j = 0; j < 300; ++j) p.pixels[size_t(j)] = uint8_t(1 + j % 200);  // row 0 opaque
    for (int j = 0; j < 254; ++j) p.pixels[size_t(600 + j)] = 4;              // row 2: 254 opaque, 46 clear
    Sprite* s = keep(compressed_sprite_of(p, 1));

    std::vector<uint8_t> expected;
    expected.reserve(1024);
    // Writes the header and then the colours from the picture; first is an index into all its
    // pixels, so row 2 starts at 600.
    auto opaque_run = [&](int first, int n) {
        expected.push_back(uint8_t(n * 2 + 1));
        for (int k = 0; k < n; ++k) expected.push_back(p.pixels[size_t(first + k)]);
    };
    opaque_run(0, 127);
    opaque_run(127, 127);
    opaque_run(254, 46);
    // Row 0 takes 128 + 128 + 47 = 303 bytes, so row 1 starts there, and its three headers put row
    // 2 at 306.
    const uint32_t row1 = uint32_t(expected.size());
    for (uint8_t header : {0xFE, 0xFE, 0x5C}) expected.push_back(header);  // 127 + 127 + 46 clear
    const uint32_t row2 = uint32_t(expected.size());
    opaque_run(600, 127);
    opaque_run(727, 127);
    expected.push_back(0x5C);
    EXPECT_EQ(stream_of(s), expected);
    EXPECT_EQ(s->row_offsets[1], row1);
    EXPECT_EQ(s->row_offsets[2], row2);
}

// Each refusal returns 1 and must leave both the pointer and the sprite as they were. The three
// cases are a null sprite, one already compressed and one with a size but no pixels.
TEST_F(SpriteDrawTest, CompressRefusesWhatIsNoRawPictureAndLeavesIt)
{
    Sprite* none = nullptr;
    EXPECT_EQ(sprite_compress(&none), 1);
    EXPECT_EQ(none, nullptr);

    Sprite* packed = keep(compressed_sprite_of(numbered_pointer(), 0));
    Sprite* held = packed;
    const std::vector<uint8_t> stream = stream_of(packed);
    // Passes the vector's slot and not the local pointer, so that TearDown would free the right
    // sprite even if the call replaced it.
    EXPECT_EQ(sprite_compress(&sprites.back()), 1);
    EXPECT_EQ(sprites.back(), held);
    EXPECT_EQ(stream_of(held), stream);

    Sprite* pictureless = nullptr;
    ASSERT_EQ(sprite_new(&pictureless), 0);
    keep(pictureless);
    pictureless->width = 4;
    pictureless->height = 4;
    EXPECT_EQ(sprite_compress(&sprites.back()), 1);
    EXPECT_EQ(sprites.back(), pictureless);
    EXPECT_EQ(pictureless->compressed, 0);
}

TEST_F(SpriteDrawTest, AnEmptySpriteCompressesToAnEmptyStream)
{
    for (const Picture& p : {Picture{0, 3, {}}, Picture{4, 0, {}}, Picture{0, 0, {}}}) {
        Sprite* s = keep(compressed_sprite_of(p, 1));
        EXPECT_EQ(s->compressed, 1);
        EXPECT_EQ(s->size, 0u);
        EXPECT_EQ(s->width, p.width);
        EXPECT_EQ(s->height, p.height);
        // A row of no width has no runs, so every row starts at 0. With a height of 0 there is no
        // offset to look at and the loop does not run.
        for (int32_t r = 0; r < p.height; ++r) EXPECT_EQ(s->row_offsets[r], 0u);
        frame(200, 0x55);
        sprite_draw(0, 0, s, 0);
        sprite_draw(-1, -1, s, 1);
        for (int k = 0; k < 64000; ++k) ASSERT_EQ(back_buffer[k], 0x55);
        back_buffer_free();
    }
}

// A stream as sprite_compress would never make it, but the routines take:
// empty runs and runs of one class side by side.
Sprite* hand_made_stream(int32_t width, int32_t height, const std::vector<uint8_t>& stream,
                         const std::vector<uint32_t>& offsets)
{
    Sprite* s = nullptr;
    EXPECT_EQ(sprite_new(&s), 0);
    s->width = width;
    s->height = height;
    s->compressed = 1;
    // The length of the stream is the only limit a drawing routine has for its reads.
    s->size = uint32_t(stream.size());
    // Exactly the stream's bytes, so that a sanitizer build sees any read past them.
    s->pixels = static_cast<uint8_t*>(std::malloc(stream.size()));
    std::memcpy(s->pixels, stream.data(), stream.size());
    // The extra byte keeps the request above zero when offsets is empty.
    s->row_offsets = static_cast<uint32_t*>(std::malloc(offsets.size() * sizeof(uint32_t) + 1));
    std::memcpy(s->row_offsets, offsets.data(), offsets.size() * sizeof(uint32_t));
    return s;
}

TEST_F(SpriteDrawTest, EmptyRunsAndNeighbouringRunsOfOneClassDrawAsTheirPixels)
{
    // Two rows of 0 0 5 7 7 0, one as compress makes it, one split up.
    const Picture p{6, 2, {0, 0, 5, 7, 7, 0, 0, 0, 5, 7, 7, 0}};
    // The second row's runs are 1 clear, 0 clear, 1 clear, 1 opaque, 0 opaque, 1 opaque, 1 opaque,
    // 1 clear and 0 clear, together 6 pixels. An empty opaque run, 0x01, has no colours after it,
    // so the next byte is a header again.
    const std::vector<uint8_t> stream = {0x04, 0x07, 0x05, 0x07, 0x07, 0x02,
                                         0x02, 0x00, 0x02, 0x03, 0x05, 0x01, 0x03, 0x07, 0x03, 0x07, 0x02, 0x00};
    Sprite* s = keep(hand_made_stream(6, 2, stream, {0, 6}));
    frame(200);
    const std::vector<uint8_t> base = random_frame(200, 3);
    for (int32_t x : positions(6, 320, 41))
        for (int32_t y : positions(2, 200, 47))
            for (int32_t mirror : {0, 1}) {
                std::vector<uint8_t> by_rule = base;
                draw_by_rule(by_rule, 200, x, y, p, mirror != 0, true);
                std::memcpy(back_buffer, base.data(), base.size());
                sprite_draw(x, y, s, mirror);
                ASSERT_EQ(std::memcmp(back_buffer, by_rule.data(), base.size()), 0) << x << "," << y << " " << mirror;
            }
}

// Streams whose runs do not add up to the width, or that stop short: the
// drawing stays inside the sprite's rectangle and the stream's bytes.
TEST_F(SpriteDrawTest, AStreamThatLiesStaysInsideTheRectangleAndTheStream)
{
    // Only row 0 is too long. Row 1 starts at byte 6 and reads 2 clear and 4 opaque, exactly 6
    // pixels.
    const std::vector<uint8_t> too_long = {0x0B, 1, 2, 3, 4, 5, 0x04, 0x09, 6, 7, 8, 9};  // 5 + 2 + 4 > 6
    const std::vector<uint8_t> overshoot = {0x04, 0x0B, 1, 2, 3, 4, 5, 0x04, 0x0B, 1, 2, 3, 4, 5};  // 2 + 5 > 6
    // Row 0 has one clear pixel, then a header for four opaque ones with only two bytes left. Row
    // 1 starts at byte 2, inside that payload: 6 reads as three clear pixels and 7 as three opaque
    // ones with no colours behind them.
    const std::vector<uint8_t> truncated = {0x02, 0x09, 6, 7};                            // payload cut off
    Sprite* liars[] = {
        keep(hand_made_stream(6, 2, too_long, {0, 6})),
        keep(hand_made_stream(6, 2, overshoot, {0, 7})),
        keep(hand_made_stream(6, 2, truncated, {0, 2})),
        keep(hand_made_stream(6, 2, too_long, {0, 500})),  // a row offset past the stream
    };
    frame(200);
    const std::vector<uint8_t> base = random_frame(200, 4);
    for (Sprite* s : liars)
        for (int32_t x : positions(6, 320, 53))
            for (int32_t y : positions(2, 200, 61))
                for (int32_t mirror : {0, 1}) {
                    std::memcpy(back_buffer, base.data(), base.size());
                    sprite_draw(x, y, s, mirror);
                    for (int k = 0; k < 64000; ++k) {
                        const int fx = k % 320, fy = k / 320;
                        const bool inside = fx >= x && fx < x + 6 && fy >= y && fy < y + 2;
                        // What a broken stream draws inside its own 6 x 2 rectangle is left open;
                        // only the pixels around it must be unchanged.
                        if (inside) continue;
                        ASSERT_EQ(back_buffer[k], base[size_t(k)]) << x << "," << y << " pixel " << fx << "," << fy;
                    }
                }
}

}  // namespace
