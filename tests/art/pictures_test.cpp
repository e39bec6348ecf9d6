// The committed pictures as files: their headers, colours, encoding and
// palette, and that they are exactly what the generator writes today.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "art/picture_reader.h"
#include "support/png_read.h"
#include "tools/art_pictures.h"

namespace {

const char* const SCREENS[] = {"viewer/art/panel.pcx", "viewer/art/help.pcx", "viewer/art/dir.pcx",
                               "viewer/art/font.pcx"};
const char* const ALL_FILES[] = {"viewer/art/panel.pcx", "viewer/art/help.pcx", "viewer/art/dir.pcx",
                                 "viewer/art/font.pcx",  "examples/demo.pcx",   "examples/small.pcx"};

class BuiltInPicture : public testing::TestWithParam<const char*> {};

TEST_P(BuiltInPicture, IsAVersion5EightBitOnePlane320x200File)
{
    const Picture p = read_picture(art_path(GetParam()));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.file[0], 10);  // manufacturer
    EXPECT_EQ(p.file[1], 5);   // version
    EXPECT_EQ(p.file[2], 1);   // run-length encoding
    EXPECT_EQ(p.file[3], 8);   // bits per pixel
    EXPECT_EQ(p.header16(4), 0);
    EXPECT_EQ(p.header16(6), 0);
    EXPECT_EQ(p.header16(8), 319);
    EXPECT_EQ(p.header16(10), 199);
    EXPECT_EQ(p.file[65], 1);  // planes
    EXPECT_EQ(p.header16(66), 320);  // bytes per line
    EXPECT_EQ(p.header16(68), 1);    // colour palette
    EXPECT_EQ(p.file[p.file.size() - 769], 0x0C);
}

TEST_P(BuiltInPicture, UsesColourZeroAndRampOneOnly)
{
    const Picture p = read_picture(art_path(GetParam()));
    ASSERT_TRUE(p.ok);
    std::set<int> strays;
    for (uint8_t v : p.pixels)
        if (v != 0 && (v < 16 || v > 31)) strays.insert(v);
    EXPECT_TRUE(strays.empty()) << "first stray colour " << *strays.begin();
}

INSTANTIATE_TEST_SUITE_P(Screens, BuiltInPicture, testing::ValuesIn(SCREENS));

class CommittedFile : public testing::TestWithParam<const char*> {};

TEST_P(CommittedFile, IsEncodedRowByRowInRunsOfAtMost63)
{
    const Picture p = read_picture(art_path(GetParam()));
    ASSERT_TRUE(p.ok);
    const std::vector<uint8_t> expected = encode_rows(p.pixels, p.width);
    const std::vector<uint8_t> data(p.file.begin() + 128, p.file.end() - 769);
    EXPECT_EQ(data, expected);
}

INSTANTIATE_TEST_SUITE_P(All, CommittedFile, testing::ValuesIn(ALL_FILES));

TEST(ScreenPalette, IsSharedByTheThreeScreens)
{
    const Picture panel = read_picture(art_path("viewer/art/panel.pcx"));
    ASSERT_TRUE(panel.ok);
    for (const char* name : {"viewer/art/help.pcx", "viewer/art/dir.pcx"}) {
        const Picture other = read_picture(art_path(name));
        ASSERT_TRUE(other.ok);
        EXPECT_EQ(other.palette, panel.palette) << name;
    }
}

int brightness(const Picture& p, int index)
{
    return 3 * palette6(p, index, 0) + 6 * palette6(p, index, 1) + palette6(p, index, 2);
}

TEST(ScreenPalette, RampOneIsANeutralRampFromDarkToLight)
{
    const Picture p = read_picture(art_path("viewer/art/panel.pcx"));
    ASSERT_TRUE(p.ok);
    for (int k = 16; k < 32; ++k) {
        const int r = palette6(p, k, 0), g = palette6(p, k, 1), b = palette6(p, k, 2);
        EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 2) << "colour " << k;
        if (k > 16) {
            EXPECT_GT(brightness(p, k), brightness(p, k - 1)) << "colour " << k;
        }
    }
    EXPECT_LT(brightness(p, 16), 50);
    EXPECT_GT(brightness(p, 31), 550);
}

// Every colour scheme moves ramp 1 to another ramp, so every ramp must run
// from dark to light like ramp 1, and no two may look alike.
TEST(ScreenPalette, EveryRampRunsDarkToLightAndDiffersFromTheOthers)
{
    const Picture p = read_picture(art_path("viewer/art/panel.pcx"));
    ASSERT_TRUE(p.ok);
    for (int ramp = 1; ramp < 16; ++ramp)
        for (int k = 1; k < 16; ++k)
            EXPECT_GT(brightness(p, 16 * ramp + k), brightness(p, 16 * ramp + k - 1)) << "ramp " << ramp;
    for (int a = 1; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            int distance = 0;  // between the middle shades, where a look shows most
            for (int c = 0; c < 3; ++c) distance += std::abs(palette6(p, 16 * a + 8, c) - palette6(p, 16 * b + 8, c));
            EXPECT_GE(distance, 12) << "ramps " << a << " and " << b;
        }
}

// The committed files stay the output of pcx_save over the generator's
// drawings: drawn again into a scratch tree, they come out byte for byte.
TEST(Generator, RedrawsEveryCommittedFileByteForByte)
{
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("ktv_art_" + std::to_string(::getpid()));
    std::string failed;
    ASSERT_TRUE(art_write_all(scratch.string(), failed)) << failed;
    for (int i = 0; i < ART_PICTURE_COUNT; ++i) {
        const std::string name = ART_PICTURES[i].path;
        EXPECT_EQ(read_bytes((scratch / name).string()), read_bytes(art_path(name))) << name;
    }
    std::filesystem::remove_all(scratch);
}

// The README's picture of the panel is the committed panel, blown up three
// times, in its own palette.
TEST(Generator, DocsPictureShowsTheCommittedPanelAtThreeTimesItsSize)
{
    const Picture panel = read_picture(art_path("viewer/art/panel.pcx"));
    ASSERT_TRUE(panel.ok);
    PngPicture png;
    ASSERT_TRUE(png_read_indexed(art_path("docs/panel.png"), png));
    ASSERT_EQ(png.width, 960);
    ASSERT_EQ(png.height, 600);
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 960; ++x) wrong += png.pixels[size_t(y) * 960 + size_t(x)] != panel.at(x / 3, y / 3);
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(png.palette[size_t(k)][size_t(c)] >> 2, palette6(panel, k, c)) << k;
}

TEST(Generator, MakesEveryPictureTheViewerAndTheDemoUse)
{
    std::set<std::string> made;
    for (int i = 0; i < ART_PICTURE_COUNT; ++i) made.insert(ART_PICTURES[i].path);
    for (const char* name : ALL_FILES) EXPECT_EQ(made.count(name), 1u) << name;
}

}  // namespace
