// Indexed PNG files as written: the pixels and all 256 entries read back
// exactly, and a file that may not be written is refused with the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "pcx/png_write.h"
#include "support/child_process.h"
#include "support/png_read.h"

namespace {

// Wrapping the table in a struct lets test_colours return it by value, which a bare array could
// not do.
struct Colours {
    uint8_t rgb[PCX_PNG_WRITE_COLOURS][3];
};

// Red is the index itself, so no two entries are alike and an entry written to the wrong place
// shows. Blue wraps past 255: entry 37 gets 259, kept as 3.
Colours test_colours()
{
    Colours colours;
    for (int i = 0; i < PCX_PNG_WRITE_COLOURS; ++i) {
        colours.rgb[i][0] = uint8_t(i);
        colours.rgb[i][1] = uint8_t(255 - i);
        colours.rgb[i][2] = uint8_t(i * 7);
    }
    return colours;
}

TEST(PngWrite, PixelsAndPaletteReadBackAsWritten)
{
    const std::string path = make_temp_dir("png") + "/picture.png";
    // The path already holds a file, so the write has to replace it whole; leftover text would
    // spoil the read back.
    write_file(path, "an older file");
    const int width = 7, height = 3;
    std::vector<uint8_t> pixels(size_t(width * height));
    // The 21 indexes step by 13 to reach high values as well as low: pixel 19 is 247, and pixel 20
    // wraps from 260 to 4.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    const Colours colours = test_colours();
    std::string reason;
    ASSERT_TRUE(pcx_png_write(path, width, height, pixels.data(), colours.rgb, reason)) << reason;
    PngPicture png;
    ASSERT_TRUE(png_read_indexed(path, png));
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.pixels, pixels);
    // The size must be asserted before the loop, which indexes all 256 entries of the palette
    // read.
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < PCX_PNG_WRITE_COLOURS; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(png.palette[size_t(i)][size_t(c)], colours.rgb[i][c]) << i;
}

// One entry clear, as an icon's background: the tRNS chunk reaches it and
// holds every entry before it opaque; without one, there is no chunk.
TEST(PngWrite, AClearEntryIsTheOnlyTransparentOne)
{
    const std::string dir = make_temp_dir("png");
    const Colours colours = test_colours();
    const uint8_t pixels[] = {0, 1, 2, 3};
    // Alpha is listed only up to the clear entry: entry 3 gives three 255s and a 0. An index one
    // past the last entry counts as none, like PCX_PNG_OPAQUE.
    const struct {
        int transparent;
        std::vector<uint8_t> alpha;
    } cases[] = {
        {PCX_PNG_OPAQUE, {}},
        {0, {0}},
        {3, {255, 255, 255, 0}},
        {PCX_PNG_WRITE_COLOURS, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transparent);
        const std::string path = dir + "/clear.png";
        std::string reason;
        ASSERT_TRUE(pcx_png_write(path, 2, 2, pixels, colours.rgb, reason, c.transparent)) << reason;
        PngPicture png;
        ASSERT_TRUE(png_read_indexed(path, png));
        EXPECT_EQ(png.alpha, c.alpha);
        EXPECT_EQ(png.pixels, std::vector<uint8_t>(pixels, pixels + 4));
    }
}

TEST(PngWrite, WhatCannotBeWrittenIsRefusedWithTheReason)
{
    const std::string dir = make_temp_dir("png");
    mkdir((dir + "/sub").c_str(), 0755);
    const Colours colours = test_colours();
    const uint8_t pixel = 1;
    // The first two reasons are the system's own error texts, and the last two are the writer's,
    // for a width of 0 and for null pixels.
    const struct {
        std::string path;
        int width;
        const uint8_t* pixels;
        const char* reason;
    } cases[] = {
        {dir + "/sub", 1, &pixel, "Is a directory"},
        {dir + "/missing/x.png", 1, &pixel, "No such file or directory"},
        {dir + "/empty.png", 0, &pixel, "no picture to write"},
        {dir + "/none.png", 1, nullptr, "no picture to write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(pcx_png_write(c.path, c.width, 1, c.pixels, colours.rgb, reason));
        EXPECT_EQ(reason, c.reason);
    }
    // The one name left is the directory made above, so a refused write leaves neither an empty
    // file nor a partial one behind.
    EXPECT_EQ(file_names(dir), std::vector<std::string>{"sub"});
    EXPECT_TRUE(file_names(dir + "/sub").empty());
}

}  // namespace
