// Sprites: slots and records, grabbing from a pixel array, capturing from
// back_buffer (and drawing it back at the same place), loading from a PCX
// file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sprites/sprite.h"
#include "sprites/sprite_draw.h"
#include "support/pcx_fixture.h"
#include "vga/vga.h"

namespace {

// Fills a sprite before a capture, so that pixels the capture must not touch can be told from
// copied ones. Random frame bytes may equal it by chance, which is why whole rectangles are
// compared.
constexpr uint8_t SENTINEL = 0xEE;

// The generator's sequence is fixed by the seed, so a failing comparison repeats on the next run.
// Each byte is the low eight bits of one 32-bit output.
std::vector<uint8_t> random_bytes(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

// A fresh raw sprite of width x height, every pixel `value`.
Sprite* raw_sprite(int32_t width, int32_t height, uint8_t value, int32_t transparent = 0)
{
    // The slot must start out null, because sprite_new replaces whatever a full slot holds.
    Sprite* sprite = nullptr;
    // EXPECT and not ASSERT here: ASSERT returns without a value, which a function returning a
    // pointer does not allow.
    EXPECT_EQ(sprite_new(&sprite), 0);
    const std::vector<uint8_t> pixels(size_t(width) * size_t(height), value);
    // The source array is exactly one picture wide, so its pitch is the width.
    EXPECT_EQ(sprite_grab(0, 0, 0, 0, width, height, width, pixels.data(), sprite, transparent), 0);
    return sprite;
}

// Owns one slot and cleans up the global back_buffer. TearDown runs even after a failed ASSERT, so
// neither a sprite nor a frame reaches the next test; it may also meet an empty slot or a frame
// already freed.
class SpriteTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        sprite_free(&slot);
        back_buffer_free();
    }
    // Assigning a raw_sprite result over a full slot would lose the old sprite, so tests that
    // reuse the slot free it first.
    Sprite* slot = nullptr;
};

TEST_F(SpriteTest, NewFillsAnEmptySlotWithAnAllZeroRecord)
{
    ASSERT_EQ(sprite_new(&slot), 0);
    // Fatal, because the checks below dereference the slot.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->pixels, nullptr);
    EXPECT_EQ(slot->size, 0u);
    EXPECT_EQ(slot->row_offsets, nullptr);
    EXPECT_EQ(slot->width, 0);
    EXPECT_EQ(slot->height, 0);
    EXPECT_EQ(slot->transparent, 0);
    EXPECT_EQ(slot->compressed, 0);
}

// Leaks of the replaced sprites show in the sanitizer builds.
TEST_F(SpriteTest, NewOnAFullSlotReplacesTheSpriteAndFreeEmptiesIt)
{
    slot = raw_sprite(13, 14, 5);
    ASSERT_EQ(sprite_compress(&slot), 0);  // both arrays held
    ASSERT_EQ(sprite_new(&slot), 0);
    // Null pixels and a zero width show a new record rather than the old 13 x 14 one.
    EXPECT_EQ(slot->pixels, nullptr);
    EXPECT_EQ(slot->width, 0);
    sprite_free(&slot);
    EXPECT_EQ(slot, nullptr);
    sprite_free(&slot);  // an empty slot: nothing happens
    EXPECT_EQ(slot, nullptr);
}

TEST_F(SpriteTest, GrabCopiesTheRectangleRowByRow)
{
    const int32_t pitch = 20;
    const std::vector<uint8_t> source = random_bytes(size_t(pitch) * 10, 1);
    ASSERT_EQ(sprite_new(&slot), 0);
    ASSERT_EQ(sprite_grab(0, 0, 3, 2, 5, 4, pitch, source.data(), slot, 1), 0);
    EXPECT_EQ(slot->width, 5);
    EXPECT_EQ(slot->height, 4);
    EXPECT_EQ(slot->size, 20u);
    EXPECT_EQ(slot->transparent, 1);
    // Row i of the picture starts at source offset (2 + i) * 20 + 3: the first pixel comes from
    // 43, the last one, at (4, 3), from 107. The picture itself is packed at 5 bytes a row.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(slot->pixels[i * 5 + j], source[(2 + i) * pitch + 3 + j]);

    // A second grab replaces the picture and the flag.
    ASSERT_EQ(sprite_grab(0, 0, 0, 9, 20, 1, pitch, source.data(), slot, 0), 0);
    EXPECT_EQ(slot->width, 20);
    EXPECT_EQ(slot->height, 1);
    // The same size as before, 20 x 1 after 5 x 4, so only the width, the height and the bytes
    // tell the two pictures apart.
    EXPECT_EQ(slot->size, 20u);
    EXPECT_EQ(slot->transparent, 0);
    EXPECT_EQ(std::memcmp(slot->pixels, source.data() + 9 * pitch, 20), 0);
}

TEST_F(SpriteTest, GrabLeavesTheFormFieldsAsTheyWere)
{
    ASSERT_EQ(sprite_new(&slot), 0);
    // The table is never filled in, as only its address is compared. The test does not free it
    // either: it leaves with the record in TearDown.
    auto* table = static_cast<uint32_t*>(std::malloc(4 * sizeof(uint32_t)));
    slot->row_offsets = table;
    slot->compressed = 1;
    const std::vector<uint8_t> source(16, 3);
    ASSERT_EQ(sprite_grab(0, 0, 0, 0, 4, 4, 4, source.data(), slot, 0), 0);
    EXPECT_EQ(slot->compressed, 1);
    EXPECT_EQ(slot->row_offsets, table);
}

TEST_F(SpriteTest, GrabRefusesWhatCannotFitItsArrayAndChangesNothing)
{
    // Position (3, 2) lies inside the 6 x 3 picture already held and is refused all the same,
    // because a grab's array is sized for the new rectangle, here 1 x 1. The other cases start off
    // the origin or have a negative size.
    const struct {
        int32_t dest_x, dest_y, width, height;
    } refused[] = {{1, 0, 4, 4}, {0, 1, 4, 4}, {-1, -1, 4, 4}, {3, 2, 1, 1}, {0, 0, -1, 4}, {0, 0, 4, -2}};
    // 64 bytes are 8 rows at pitch 8, enough for every positive size listed, so a refusal comes
    // from the destination or the sign and not from a short source.
    const std::vector<uint8_t> source = random_bytes(64, 2);
    // Held with the flag at 1 while the refused grabs pass 0, so a flag written before the check
    // would show.
    slot = raw_sprite(6, 3, 9, 1);
    uint8_t* pixels = slot->pixels;
    for (const auto& r : refused) {
        EXPECT_EQ(sprite_grab(r.dest_x, r.dest_y, 0, 0, r.width, r.height, 8, source.data(), slot, 0), 1)
            << r.dest_x << "," << r.dest_y << " " << r.width << "x" << r.height;
        // The same address means that the old array was not replaced by an equal one.
        EXPECT_EQ(slot->pixels, pixels);
        EXPECT_EQ(slot->width, 6);
        EXPECT_EQ(slot->height, 3);
        EXPECT_EQ(slot->size, 18u);
        EXPECT_EQ(slot->transparent, 1);
        for (int k = 0; k < 18; ++k) ASSERT_EQ(slot->pixels[k], 9);
    }
}

TEST_F(SpriteTest, AGrabThatCannotBeHeldLeavesTheSpriteWithoutPixels)
{
    slot = raw_sprite(6, 3, 9);
    // A single byte is enough, since the grab has to fail before it copies anything.
    const uint8_t source[1] = {0};
    // 70000 x 70000 bytes are more than a 32-bit size can count.
    EXPECT_EQ(sprite_grab(0, 0, 0, 0, 70000, 70000, 70000, source, slot, 1), 1);
    // Unlike a refused rectangle, this failure costs the old pixels: 70000 * 70000 is
    // 4,900,000,000, above the 32-bit limit of 4,294,967,295. Width, height and flag still
    // describe the old picture, so a caller must test pixels before using them.
    EXPECT_EQ(slot->pixels, nullptr);
    EXPECT_EQ(slot->width, 6);
    EXPECT_EQ(slot->height, 3);
    EXPECT_EQ(slot->transparent, 0);
}

TEST_F(SpriteTest, GrabOfAnEmptyRectangleMakesAnEmptyPicture)
{
    ASSERT_EQ(sprite_new(&slot), 0);
    // No byte is needed for 0 x 5, so a null source and a pitch of 0 are accepted, and the height
    // is still recorded.
    EXPECT_EQ(sprite_grab(0, 0, 0, 0, 0, 5, 0, nullptr, slot, 0), 0);
    EXPECT_EQ(slot->width, 0);
    EXPECT_EQ(slot->height, 5);
    EXPECT_EQ(slot->size, 0u);
}

// ---- capture

class CaptureTest : public SpriteTest {
protected:
    // Allocates back_buffer with `rows` lines of 320 bytes and fills it with noise. It returns
    // void because ASSERT_NE needs that.
    void frame(int32_t rows, uint32_t seed)
    {
        ASSERT_NE(back_buffer_alloc(rows), nullptr);
        const std::vector<uint8_t> bytes = random_bytes(size_t(rows) * 320, seed);
        std::memcpy(back_buffer, bytes.data(), bytes.size());
    }
    // Checks no bounds; the caller must keep x and y on the frame.
    uint8_t at(int x, int y) const { return back_buffer[y * 320 + x]; }
};

TEST_F(CaptureTest, ACaptureAtTheBottomRightCornerTakesTheVisibleCorner)
{
    frame(200, 3);
    slot = raw_sprite(13, 14, SENTINEL);
    sprite_capture(310, 190, slot);
    for (int i = 0; i < 14; ++i) {
        for (int j = 0; j < 13; ++j) {
            // From (310, 190) only columns 310 to 319 and rows 190 to 199 are on the frame, which
            // is 10 x 10 of the 13 x 14 sprite. The condition also keeps at() from reading past
            // the buffer.
            const uint8_t expected = i < 10 && j < 10 ? at(310 + j, 190 + i) : SENTINEL;
            ASSERT_EQ(slot->pixels[i * 13 + j], expected) << j << "," << i;
        }
    }
    EXPECT_EQ(slot->width, 13);
    EXPECT_EQ(slot->height, 14);
    // Still 13 * 14: clipping a capture does not shrink the picture.
    EXPECT_EQ(slot->size, 182u);
}

TEST_F(CaptureTest, ACaptureWhollyOffTheFrameChangesNothing)
{
    frame(200, 4);
    slot = raw_sprite(13, 14, SENTINEL);
    // x = -13 puts the last column at -1 and x = 320 puts the first just past the frame, the
    // nearest misses on each side. The extreme values do not survive plain 32-bit sums: INT32_MAX
    // + 13 and 0 - INT32_MIN both overflow.
    const struct {
        int32_t x, y;
    } outside[] = {{320, 0}, {0, 200}, {-13, 0}, {0, -14}, {400, 300}, {-100, -100},
                   {INT32_MAX, 0}, {0, INT32_MIN}, {INT32_MIN, INT32_MIN}};
    for (const auto& p : outside) {
        sprite_capture(p.x, p.y, slot);
        for (int k = 0; k < 182; ++k) ASSERT_EQ(slot->pixels[k], SENTINEL) << p.x << "," << p.y;
    }
    back_buffer_free();
    sprite_capture(0, 0, slot);  // no frame at all
    for (int k = 0; k < 182; ++k) ASSERT_EQ(slot->pixels[k], SENTINEL);
}

TEST_F(CaptureTest, ASpriteWithoutARawPictureOfItsSizeTakesNothing)
{
    frame(200, 5);
    ASSERT_EQ(sprite_new(&slot), 0);
    slot->width = 13;  // a size, but no pixel array
    slot->height = 14;
    sprite_capture(0, 0, slot);
    EXPECT_EQ(slot->pixels, nullptr);

    sprite_free(&slot);
    slot = raw_sprite(6, 1, 0);
    // One pixel that differs from the rest, so the row is not uniform when it is compressed.
    slot->pixels[2] = 5;
    ASSERT_EQ(sprite_compress(&slot), 0);
    // Measured by size and not by 6 x 1, because after compression pixels holds a stream of its
    // own length. A capture that took it for raw pixels would overwrite it.
    const std::vector<uint8_t> stream(slot->pixels, slot->pixels + slot->size);
    sprite_capture(0, 0, slot);
    EXPECT_EQ(std::vector<uint8_t>(slot->pixels, slot->pixels + slot->size), stream);
}

// A capture at any position, even half off the top or the left, puts each
// pixel where a draw at the same position reads it: drawn back over another
// frame it restores exactly the captured pixels.
TEST_F(CaptureTest, CaptureThenDrawAtTheSamePlaceGivesTheFrameBackAtEveryEdge)
{
    // The 333-wide shape exceeds the frame, so at x = -5 it is cut on both sides at once. The
    // 57-row frame shows whether clipping follows the allocated height rather than a fixed 200.
    const struct {
        int32_t width, height, rows;
    } shapes[] = {{13, 14, 200}, {1, 1, 200}, {40, 3, 57}, {333, 5, 200}};
    for (const auto& shape : shapes) {
        std::vector<int32_t> xs, ys;
        // Two positions to either side of each edge where clipping begins or ends. For width 13
        // the edges are -13, 0, 307 and 320, giving -15 to -11, -2 to 2, 305 to 309 and 318 to
        // 322.
        for (int d = -2; d <= 2; ++d) {
            for (int32_t edge : {-shape.width, 0, 320 - shape.width, 320}) xs.push_back(edge + d);
            for (int32_t edge : {-shape.height, 0, shape.rows - shape.height, shape.rows}) ys.push_back(edge + d);
        }
        // A coarse sweep between the edges: for width 13 it runs from -14 in steps of 37 up to
        // 319.
        for (int32_t x = -shape.width - 1; x <= 321; x += 37) xs.push_back(x);
        for (int32_t y = -shape.height - 1; y <= shape.rows + 1; y += 23) ys.push_back(y);

        frame(shape.rows, 6);
        const std::vector<uint8_t> original(back_buffer, back_buffer + shape.rows * 320);
        // A different seed, so a pixel the draw fails to restore shows up as a byte of this frame.
        const std::vector<uint8_t> other = random_bytes(original.size(), 7);
        for (int32_t x : xs) {
            for (int32_t y : ys) {
                sprite_free(&slot);
                slot = raw_sprite(shape.width, shape.height, SENTINEL);
                // The previous round left the other frame and a drawn sprite in back_buffer, so
                // the original must go back before each capture.
                std::memcpy(back_buffer, original.data(), original.size());
                sprite_capture(x, y, slot);
                // Each sprite pixel holds the frame pixel it lies on, or the
                // sentinel where it lies off the frame.
                std::vector<uint8_t> expected = other;
                for (int32_t i = 0; i < shape.height; ++i) {
                    for (int32_t j = 0; j < shape.width; ++j) {
                        const int64_t fx = int64_t(x) + j, fy = int64_t(y) + i;
                        const bool on = fx >= 0 && fx < 320 && fy >= 0 && fy < shape.rows;
                        const uint8_t want = on ? original[size_t(fy * 320 + fx)] : SENTINEL;
                        ASSERT_EQ(slot->pixels[i * shape.width + j], want)
                            << shape.width << "x" << shape.height << " at " << x << "," << y << " pixel " << j << "," << i;
                        // Only pixels on the frame enter the expected picture; a sentinel drawn
                        // anywhere makes the comparison fail.
                        if (on) expected[size_t(fy * 320 + fx)] = want;
                    }
                }
                // raw_sprite leaves the transparent flag at 0, and the expected frame takes every
                // captured pixel, zero bytes included.
                std::memcpy(back_buffer, other.data(), other.size());
                sprite_draw(x, y, slot, 0);
                ASSERT_EQ(std::memcmp(back_buffer, expected.data(), expected.size()), 0)
                    << shape.width << "x" << shape.height << " at " << x << "," << y;
            }
        }
        back_buffer_free();
    }
}

// ---- loading from a PCX file

class LoadPcxTest : public SpriteTest {
protected:
    void SetUp() override
    {
        // The process id keeps tests running at the same time in separate processes out of each
        // other's directory.
        dir = std::filesystem::temp_directory_path() / ("ktv_sprite_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        picture = pcx_fixture_pattern(37, 21);
        path = (dir / "tiles.pcx").string();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a test opens it.
        std::ofstream(path, std::ios::binary) << pcx_fixture_bytes(picture);
    }
    void TearDown() override
    {
        // The override hides the base version, which must be called by name or the slot would not
        // be freed.
        SpriteTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    uint8_t pixel(int x, int y) const { return picture.pixels[size_t(y) * picture.width + x]; }

    std::filesystem::path dir;
    std::string path;
    PcxFixture picture;
};

TEST_F(LoadPcxTest, WidthAndHeightZeroTakeTheWholePicture)
{
    ASSERT_EQ(sprite_load_pcx(path.c_str(), &slot, 0, 0, 0, 0, 1), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->width, 37);
    EXPECT_EQ(slot->height, 21);
    EXPECT_EQ(slot->size, 37u * 21u);
    EXPECT_EQ(slot->transparent, 1);
    EXPECT_EQ(slot->compressed, 0);
    EXPECT_EQ(slot->row_offsets, nullptr);
    EXPECT_EQ(std::memcmp(slot->pixels, picture.pixels.data(), picture.pixels.size()), 0);
}

TEST_F(LoadPcxTest, ARectangleOfThePictureReplacesWhatTheSlotHeld)
{
    slot = raw_sprite(3, 3, 1);
    // 30 + 7 = 37 and 5 + 16 = 21, so the rectangle ends exactly at the right and bottom edges and
    // must still be accepted.
    ASSERT_EQ(sprite_load_pcx(path.c_str(), &slot, 30, 5, 7, 16, 0), 0);
    EXPECT_EQ(slot->width, 7);
    EXPECT_EQ(slot->height, 16);
    EXPECT_EQ(slot->transparent, 0);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 7; ++j) ASSERT_EQ(slot->pixels[i * 7 + j], pixel(30 + j, 5 + i)) << j << "," << i;

    // Only one of the sizes given: the other is the picture's.
    ASSERT_EQ(sprite_load_pcx(path.c_str(), &slot, 0, 20, 0, 1, 0), 0);
    EXPECT_EQ(slot->width, 37);
    EXPECT_EQ(slot->height, 1);
    // Row 20 is the last one, starting at byte 20 * 37 = 740.
    EXPECT_EQ(std::memcmp(slot->pixels, &picture.pixels[20 * 37], 37), 0);
}

TEST_F(LoadPcxTest, AFileThatCannotBeLoadedLeavesTheSlotAsItWas)
{
    const std::string missing = (dir / "missing.pcx").string();
    EXPECT_EQ(sprite_load_pcx(missing.c_str(), &slot, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(slot, nullptr);
    slot = raw_sprite(3, 3, 1);
    Sprite* held = slot;
    EXPECT_EQ(sprite_load_pcx(missing.c_str(), &slot, 0, 0, 0, 0, 0), 1);
    // The same record, not merely an equal one: other pointers to the sprite stay valid after a
    // failed load.
    EXPECT_EQ(slot, held);
    EXPECT_EQ(slot->width, 3);
}

TEST_F(LoadPcxTest, ARectangleNotWhollyInThePictureIsRefused)
{
    // 31 + 7 = 38 is one column too many and 15 + 7 = 22 one row too many. A width of 0 at x = 37
    // is refused rather than giving an empty sprite, and INT32_MAX + 2 would wrap to a negative
    // end in 32 bits.
    const struct {
        int32_t x, y, width, height;
    } outside[] = {{31, 0, 7, 1}, {0, 15, 0, 7}, {-1, 0, 3, 3}, {0, -1, 3, 3}, {0, 0, 38, 0},
                   {0, 0, -2, 3}, {37, 0, 0, 0}, {INT32_MAX, 0, 2, 2}};
    slot = raw_sprite(3, 3, 1);
    Sprite* held = slot;
    for (const auto& r : outside) {
        EXPECT_EQ(sprite_load_pcx(path.c_str(), &slot, r.x, r.y, r.width, r.height, 0), 1)
            << r.x << "," << r.y << " " << r.width << "x" << r.height;
        EXPECT_EQ(slot, held);
        EXPECT_EQ(slot->width, 3);
    }
}

}  // namespace
