// The font sheet against the glyph table, and the directory screen's
// places.
#include <gtest/gtest.h>

#include <string>

#include "art/picture_reader.h"
#include "support/glyph_table.h"

namespace {

// Glyphs lie 64 to a row in cells of 4 x 6 pixels: code 65 has its corner at x = 4 * 1 = 4, y = 6
// * 1 = 6.
TEST(FontSheet, HoldsEveryGlyphOfTheTableInItsRowColours)
{
    const Picture p = read_picture(art_path("viewer/art/font.pcx"));
    ASSERT_TRUE(p.ok);
    for (int code = 0; code < 128; ++code) {
        const int x0 = 4 * (code % 64), y0 = 6 * (code / 64);
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(p.at(x0 + column, y0 + row), glyph_pixel(code, column, row))
                    << "code " << code << " row " << row << " column " << column;
    }
}

TEST(FontSheet, IsColourZeroOutsideTheGlyphCells)
{
    const Picture p = read_picture(art_path("viewer/art/font.pcx"));
    ASSERT_TRUE(p.ok);
    int stray = 0;
    // Two rows of 64 cells cover x 0 to 255 and y 0 to 11; the rest of the 320 x 200 sheet must be
    // 0.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if ((y >= 12 || x >= 256) && p.at(x, y) != 0) ++stray;
    EXPECT_EQ(stray, 0);
}

TEST(FontSheet, DrawsLowerCaseAsCapitals)
{
    for (int code = 'a'; code <= 'z'; ++code)
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(glyph_shape_row(code, row), glyph_shape_row(code - 32, row)) << char(code);
    const Picture p = read_picture(art_path("viewer/art/font.pcx"));
    ASSERT_TRUE(p.ok);
    // Codes 64 to 127 share the second row of cells, so y runs from 6 to 11 for both cases: 'a'
    // (97) starts at x = 132, 'A' (65) at x = 4.
    for (int code = 'a'; code <= 'z'; ++code)
        for (int y = 6; y < 12; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(p.at(4 * (code % 64) + x, y), p.at(4 * ((code - 32) % 64) + x, y)) << char(code);
}

// A failed ASSERT in SetUp keeps the test body from running, so at() never indexes a picture that
// was not read.
class DirScreen : public testing::Test {
protected:
    void SetUp() override
    {
        dir = read_picture(art_path("viewer/art/dir.pcx"));
        ASSERT_TRUE(dir.ok);
    }
    // Both corners are inclusive, and the top left pixel sets the colour the others must match.
    bool plain(int x0, int y0, int x1, int y1) const
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (dir.at(x, y) != dir.at(x0, y0)) return false;
        return true;
    }
    Picture dir;
};

// The names are drawn in the font's colours, 27 down to 19, so the well
// under them must be plain and far from those shades.
TEST_F(DirScreen, ListWellIsPlainForTheNames)
{
    EXPECT_TRUE(plain(59, 50, 107, 143));
    EXPECT_EQ(dir.at(59, 50), 0);
}

TEST_F(DirScreen, MessagePlaceHasRoomForItsMessage)
{
    const int width = 16 * 4;  // "Not a .PCX file!"
    // The text covers x 141 to 204 and y 49 to 54; the checked box adds one pixel on each side.
    EXPECT_TRUE(plain(141 - 1, 49 - 1, 141 + width, 49 + 6));
    EXPECT_EQ(dir.at(141, 49), 0);
}

TEST_F(DirScreen, CloseButtonIsABevelledButtonWithALabel)
{
    std::map<int, int> colours;
    for (int y = 106; y <= 113; ++y)
        for (int x = 112; x <= 127; ++x) colours[dir.at(x, y)]++;
    EXPECT_GE(colours.size(), 2u);
    EXPECT_EQ(colours.count(0), 0u);
    // XOR 0Fh mirrors a shade within its ramp, as 28 becomes 19, so the two edges must be mirror
    // shades.
    EXPECT_EQ(dir.at(110, 105) ^ 0x0F, dir.at(129, 114)) << "the highlight should swap its edges";
    EXPECT_GT(dir.at(110, 105), dir.at(129, 114));
}

}  // namespace
