// The bitmap font: glyphs cut from their cells of the sheet, the committed
// sheet's glyphs against the glyph table, text placed, clipped and drawn
// with the code-minus-128 rule, rebuilt after recolouring, and a build that
// runs out of memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "sprites/font.h"
#include "support/frame_check.h"
#include "support/glyph_table.h"
#include "support/malloc_failure.h"
#include "vga/vga.h"

namespace {

// Builds the 128 glyphs from a 320 x 200 sheet, draws text into the back buffer and compares whole
// frames with ones composed separately from the glyph table. Sheets are either noise, which
// exposes a misplaced cell, or the picture on disk, whose glyphs the table describes. The fixture
// gives each test a noisy back buffer and frees the font and the buffer afterwards. Both are
// shared global state, so a test that draws repeatedly puts the background back itself, and every
// drawing test builds the font first.
constexpr int W = 320;
constexpr int H = 200;

// Returns W * H bytes even when loading fails: the sheet then stays all 0, so font_build still has
// a full sheet to read. The failure is recorded without stopping, because a fatal gtest assertion
// cannot be used in a function that returns a value.
std::vector<uint8_t> committed_sheet()
{
    PcxImage picture{};
    const std::string path = std::string(KTV_SOURCE_DIR) + "/viewer/art/font.pcx";
    EXPECT_EQ(pcx_load(path.c_str(), &picture), 0) << path;
    std::vector<uint8_t> sheet(size_t(W) * H, 0);
    // The header's bounds are inclusive, hence the + 1: 0 to 319 is 320 columns. Checking both
    // sizes first keeps the memcpy within the picture's pixels.
    if (picture.pixels != nullptr && picture.header.xmax - picture.header.xmin + 1 == W &&
        picture.header.ymax - picture.header.ymin + 1 == H)
        std::memcpy(sheet.data(), picture.pixels, sheet.size());
    else
        ADD_FAILURE() << "the font sheet is not 320 x 200";
    pcx_free(&picture);
    return sheet;
}

// Needs a back buffer of at least H rows, which SetUp provides; the copy stays valid when the
// buffer is drawn over.
std::vector<uint8_t> frame_copy() { return std::vector<uint8_t>(back_buffer, back_buffer + W * H); }

// Text as the glyph table draws it, its colours `shift` up, clipped to the
// frame by hand.
void draw_by_table(std::vector<uint8_t>& frame, const std::string& text, int x, int y, int shift = 0)
{
    for (size_t k = 0; k < text.size(); ++k) {
        // The cast comes first because char may be signed. Byte 0xC1 is 193, and 193 & 127 gives
        // 65, the glyph of A.
        const int code = uint8_t(text[k]) & 127;
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column) {
                // Clipping is decided for each pixel, so a glyph can be cut in half: with x = 310
                // the third character starts at 318 and keeps only its columns 0 and 1.
                const int fx = x + 4 * int(k) + column, fy = y + row;
                const uint8_t v = glyph_pixel(code, column, row);
                // Transparency is tested on the table's value before the shift is added, so a
                // recoloured glyph still leaves its 0 pixels open.
                if (v != 0 && fx >= 0 && fx < W && fy >= 0 && fy < H)
                    frame[size_t(fy) * W + size_t(fx)] = uint8_t(v + shift);
            }
    }
}

bool all_slots_null()
{
    for (Sprite* glyph : font_glyphs)
        if (glyph != nullptr) return false;
    return true;
}

// The noisy background makes a stray store, or a transparent pixel drawn as 0, show up in a frame
// comparison. TearDown also runs after a fatal assertion, so no test hands its glyphs or buffer on
// to the next.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(back_buffer_alloc(H), nullptr);
        const std::vector<uint8_t> background = noise_frame(1);
        std::memcpy(back_buffer, background.data(), background.size());
    }
    void TearDown() override
    {
        // Comes first so that allocations work normally again for the cleanup and the next test.
        malloc_failure_off();
        font_free();
        back_buffer_free();
    }
};

TEST_F(FontTest, EveryGlyphIsItsCellOfTheSheetAsARawTransparent4x6Sprite)
{
    // A sheet of noise: a cell taken from one pixel off, or a row of the
    // wrong band, shows.
    const std::vector<uint8_t> sheet = noise_frame(2);
    ASSERT_EQ(font_build(sheet.data()), 0);
    for (int code = 0; code < 128; ++code) {
        const Sprite* glyph = font_glyphs[code];
        ASSERT_NE(glyph, nullptr) << code;
        ASSERT_NE(glyph->pixels, nullptr) << code;
        EXPECT_EQ(glyph->width, 4);
        EXPECT_EQ(glyph->height, 6);
        EXPECT_EQ(glyph->size, 24u);
        EXPECT_EQ(glyph->transparent, 1);
        EXPECT_EQ(glyph->compressed, 0);
        EXPECT_EQ(glyph->row_offsets, nullptr);
        // A band of the sheet holds 64 cells, and codes from 64 lie in the second: code 70 starts
        // at x = 4 * 6 = 24, y = 6.
        const int x0 = 4 * (code % 64), y0 = 6 * (code / 64);
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column)
                ASSERT_EQ(glyph->pixels[row * 4 + column], sheet[size_t(y0 + row) * W + size_t(x0 + column)])
                    << "code " << code << " row " << row << " column " << column;
    }
}

// Compares colour 0 as well as the drawn pixels. The text tests on this sheet rely on this match,
// since they take their expected frames from draw_by_table.
TEST_F(FontTest, TheCommittedSheetGivesTheGlyphsOfTheTable)
{
    const std::vector<uint8_t> sheet = committed_sheet();
    ASSERT_EQ(font_build(sheet.data()), 0);
    for (int code = 0; code < 128; ++code)
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column)
                ASSERT_EQ(font_glyphs[code]->pixels[row * 4 + column], glyph_pixel(code, column, row))
                    << "code " << code << " row " << row << " column " << column;
}

struct TextCase {
    const char* name;
    std::string text;
    int x, y;
};

TEST_F(FontTest, TextLiesOverTheFrameFourPixelsACharacterAndClipsAtItsEdges)
{
    const std::vector<uint8_t> sheet = committed_sheet();
    ASSERT_EQ(font_build(sheet.data()), 0);
    // The text reaches draw_text as a C string, so code 0 can only be given as \x80. The edge
    // cases cut through glyphs: from x = -7 the first letter is gone and the second keeps its last
    // column, and from y = -3 only rows 3 to 5 remain.
    const TextCase cases[] = {
        {"two capitals", "AB", 10, 20},
        {"empty", "", 10, 20},
        {"lower case", "hello, world", 0, 0},
        {"every printable code", std::string(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                             "abcdefghijklmnopqrstuvwxyz{|}~\x7f"), 1, 100},
        {"control bytes are glyphs", "\x01\t\n\x1f", 50, 60},
        {"codes from 128", "\xc1\x80\xff\xa0", 80, 90},
        {"past the right edge", "ABCDE", 310, 40},
        {"before the left edge", "ABCDE", -7, 40},
        {"above the top", "MW", 200, -3},
        {"below the bottom", "MW", 200, 197},
        {"wholly off", "XYZ", 320, 0},
        {"wholly above", "XYZ", 0, -6},
    };
    for (const TextCase& c : cases) {
        const std::vector<uint8_t> before = frame_copy();
        std::vector<uint8_t> expected = before;
        draw_by_table(expected, c.text, c.x, c.y);
        draw_text(c.text.c_str(), c.x, c.y);
        EXPECT_TRUE(same_frame(expected, frame_copy())) << c.name;
        std::memcpy(back_buffer, before.data(), before.size());
    }
}

TEST_F(FontTest, ACodeFrom128DrawsTheGlyphOfTheCodeLess128)
{
    const std::vector<uint8_t> sheet = noise_frame(3);
    ASSERT_EQ(font_build(sheet.data()), 0);
    const std::vector<uint8_t> background = frame_copy();
    for (int code = 128; code < 256; ++code) {
        std::memcpy(back_buffer, background.data(), background.size());
        // The lower code's drawing serves as the expected frame, so the noise sheet needs no
        // table. The background is restored between the two draws; otherwise the first glyph would
        // hide a second draw that did nothing.
        draw_char(uint8_t(code - 128), 100, 100);
        const std::vector<uint8_t> expected = frame_copy();
        std::memcpy(back_buffer, background.data(), background.size());
        draw_char(uint8_t(code), 100, 100);
        ASSERT_TRUE(same_frame(expected, frame_copy())) << code;
    }
}

TEST_F(FontTest, RecolouredTextNeedsARebuild)
{
    std::vector<uint8_t> sheet = committed_sheet();
    ASSERT_EQ(font_build(sheet.data()), 0);
    // Ramp 1 moved to ramp 2 on the sheet: the glyphs are copies and keep
    // their colours until the font is built again, afresh or over itself.
    for (uint8_t& v : sheet)
        if (v / 16 == 1) v = uint8_t(32 + v % 16);
    // The changed colours move up by exactly 16, for example 20 to 36, which is the shift given to
    // draw_by_table further down.
    const std::vector<uint8_t> background = frame_copy();
    std::vector<uint8_t> expected = background;
    draw_by_table(expected, "KTV", 30, 30);
    draw_text("KTV", 30, 30);
    EXPECT_TRUE(same_frame(expected, frame_copy())) << "without a rebuild";

    // The order matters: the first pass frees and builds, which leaves a complete font for the
    // second pass to build over.
    for (const bool free_first : {true, false}) {
        std::memcpy(back_buffer, background.data(), background.size());
        if (free_first) font_free();
        ASSERT_EQ(font_build(sheet.data()), 0);
        std::vector<uint8_t> recoloured = background;
        draw_by_table(recoloured, "KTV", 30, 30, 16);
        draw_text("KTV", 30, 30);
        EXPECT_TRUE(same_frame(recoloured, frame_copy())) << (free_first ? "freed and built" : "built over");
    }
}

TEST_F(FontTest, FreeingLeavesEverySlotNullBuiltOrNot)
{
    font_free();
    EXPECT_TRUE(all_slots_null()) << "never built";
    const std::vector<uint8_t> sheet = noise_frame(4);
    ASSERT_EQ(font_build(sheet.data()), 0);
    EXPECT_FALSE(all_slots_null());
    font_free();
    EXPECT_TRUE(all_slots_null()) << "built";
    font_free();
    EXPECT_TRUE(all_slots_null()) << "a second time";
}

TEST_F(FontTest, ABuildStopsAtTheFirstFailedAllocationAndKeepsWhatItBuilt)
{
    // Each glyph takes two allocations: its record, then its pixels.
    const std::vector<uint8_t> sheet = noise_frame(5);
    struct Case {
        int successes;
        int failing_code;
        bool record_made;
    };
    // With two allocations a glyph, 140 successes complete codes 0 to 69 and fail on the record of
    // 70; 141 make that record and fail on its pixels. 255 fail on the very last allocation.
    for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{140, 70, false}, Case{141, 70, true},
                         Case{255, 127, true}}) {
        // Switched on and off directly around font_build, so the permitted successes are spent on
        // the build.
        malloc_fail_after(c.successes);
        const int32_t result = font_build(sheet.data());
        malloc_failure_off();
        EXPECT_EQ(result, 1) << c.successes;
        EXPECT_EQ(malloc_failures(), 1) << "nothing is asked for after the failure";
        for (int code = 0; code < c.failing_code; ++code)
            ASSERT_TRUE(font_glyphs[code] != nullptr && font_glyphs[code]->pixels != nullptr) << code;
        // A record whose pixels failed stays in its slot with a null pixel pointer, so font_free
        // has to handle a half-made glyph.
        if (c.record_made) {
            ASSERT_NE(font_glyphs[c.failing_code], nullptr);
            EXPECT_EQ(font_glyphs[c.failing_code]->pixels, nullptr);
        } else {
            EXPECT_EQ(font_glyphs[c.failing_code], nullptr);
        }
        // Holds only because the font is freed at the end of each pass; glyphs left from an
        // earlier case would fill these slots.
        for (int code = c.failing_code + 1; code < 128; ++code) ASSERT_EQ(font_glyphs[code], nullptr) << code;
        font_free();
        EXPECT_TRUE(all_slots_null());
    }
}

}  // namespace
