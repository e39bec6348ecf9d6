// The font sheet against the glyph table, and the directory screen's
// places.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "art/picture_reader.h"

namespace {

// Codes 32 to 127, eight to a line, each shape five rows from the top as
// numbers whose bits are the row's pixels: 4 left, 2 middle, 1 right.
const char* const GLYPHS[] = {
    "0 0 0 0 0 | 2 2 2 0 2 | 5 5 0 0 0 | 5 7 5 7 5 | 7 6 7 3 7 | 5 1 2 4 5 | 2 4 7 5 2 | 1 2 0 0 0",  // 32-39
    "2 4 4 4 2 | 2 1 1 1 2 | 0 5 2 5 0 | 0 2 7 2 0 | 0 0 0 2 4 | 0 0 7 0 0 | 0 0 0 0 2 | 1 1 2 4 4",  // 40-47
    "7 5 5 5 7 | 6 2 2 2 7 | 7 1 5 4 7 | 7 1 7 1 7 | 5 5 7 1 1 | 7 4 5 1 7 | 7 4 7 5 7 | 7 1 1 1 1",  // 48-55
    "7 5 7 5 7 | 7 5 7 1 7 | 0 2 0 2 0 | 0 2 0 2 4 | 1 2 4 2 1 | 0 7 0 7 0 | 4 2 1 2 4 | 6 1 2 0 2",  // 56-63
    "7 5 5 4 7 | 7 5 7 5 5 | 7 5 6 5 7 | 7 4 4 4 7 | 6 5 5 5 6 | 7 4 7 4 7 | 7 4 7 4 4 | 7 4 5 5 7",  // 64-71
    "5 5 7 5 5 | 7 2 2 2 7 | 1 1 1 1 7 | 5 5 6 5 5 | 4 4 4 4 7 | 7 7 7 7 5 | 7 5 5 5 5 | 7 5 5 5 7",  // 72-79
    "7 5 7 4 4 | 7 5 5 4 7 | 7 5 6 5 5 | 7 4 7 1 7 | 7 2 2 2 2 | 5 5 5 5 7 | 5 5 5 5 2 | 5 7 7 7 7",  // 80-87
    "5 5 2 5 5 | 5 5 7 1 7 | 7 1 7 4 7 | 6 4 4 4 6 | 4 4 2 1 1 | 3 1 1 1 3 | 2 5 0 0 0 | 0 0 0 0 7",  // 88-95
    "4 2 0 0 0 | 7 5 7 5 5 | 7 5 6 5 7 | 7 4 4 4 7 | 6 5 5 5 6 | 7 4 7 4 7 | 7 4 7 4 4 | 7 4 5 5 7",  // 96-103
    "5 5 7 5 5 | 7 2 2 2 7 | 1 1 1 1 7 | 5 5 6 5 5 | 4 4 4 4 7 | 7 7 7 7 5 | 7 5 5 5 5 | 7 5 5 5 7",  // 104-111
    "7 5 7 4 4 | 7 5 5 4 7 | 7 5 6 5 5 | 7 4 7 1 7 | 7 2 2 2 2 | 5 5 5 5 7 | 5 5 5 5 2 | 5 7 7 7 7",  // 112-119
    "5 5 2 5 5 | 5 5 7 1 7 | 7 1 7 4 7 | 3 2 6 2 3 | 2 2 0 2 2 | 6 2 3 2 6 | 2 2 2 0 2 | 0 0 2 5 7",  // 120-127
};

// Shape row `row` of a code; below 32 every code is a filled block.
int shape_row(int code, int row)
{
    if (code < 32) return 7;
    std::istringstream in(GLYPHS[(code - 32) / 8]);
    std::string token;
    for (int i = 0; i < (code - 32) % 8 * 6 + row; ++i) in >> token;  // five numbers and a bar per shape
    int value = 0;
    in >> value;
    return value;
}

const int ROW_COLOURS[] = {27, 25, 23, 21, 19};

TEST(FontSheet, HoldsEveryGlyphOfTheTableInItsRowColours)
{
    const Picture p = read_picture(art_path("viewer/art/font.pcx"));
    ASSERT_TRUE(p.ok);
    for (int code = 0; code < 128; ++code) {
        const int x0 = 4 * (code % 64), y0 = 6 * (code / 64);
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column) {
                const bool set = row < 5 && column < 3 && (shape_row(code, row) & (4 >> column));
                EXPECT_EQ(p.at(x0 + column, y0 + row), set ? ROW_COLOURS[row] : 0)
                    << "code " << code << " row " << row << " column " << column;
            }
    }
}

TEST(FontSheet, IsColourZeroOutsideTheGlyphCells)
{
    const Picture p = read_picture(art_path("viewer/art/font.pcx"));
    ASSERT_TRUE(p.ok);
    int stray = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if ((y >= 12 || x >= 256) && p.at(x, y) != 0) ++stray;
    EXPECT_EQ(stray, 0);
}

TEST(FontSheet, DrawsLowerCaseAsCapitals)
{
    for (int code = 'a'; code <= 'z'; ++code)
        for (int row = 0; row < 5; ++row) EXPECT_EQ(shape_row(code, row), shape_row(code - 32, row)) << char(code);
    const Picture p = read_picture(art_path("viewer/art/font.pcx"));
    ASSERT_TRUE(p.ok);
    for (int code = 'a'; code <= 'z'; ++code)
        for (int y = 6; y < 12; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(p.at(4 * (code % 64) + x, y), p.at(4 * ((code - 32) % 64) + x, y)) << char(code);
}

class DirScreen : public testing::Test {
protected:
    void SetUp() override
    {
        dir = read_picture(art_path("viewer/art/dir.pcx"));
        ASSERT_TRUE(dir.ok);
    }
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
    EXPECT_EQ(dir.at(110, 105) ^ 0x0F, dir.at(129, 114)) << "the highlight should swap its edges";
    EXPECT_GT(dir.at(110, 105), dir.at(129, 114));
}

}  // namespace
