// The desktop icon as committed: one indexed PNG for each size of the
// hicolor theme, nothing else in its folder, each the picture the
// generator draws today.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "art/picture_reader.h"
#include "support/png_read.h"
#include "tools/art_icon.h"
#include "tools/art_pictures.h"

namespace {

namespace fs = std::filesystem;

// A file's bytes depend on the zlib that compressed it, the picture does
// not: the committed icons must hold exactly the generator's pixels, colours
// and transparency.
void expect_same_picture(const PngPicture& made, const PngPicture& committed, const std::string& name)
{
    EXPECT_EQ(made.width, committed.width) << name;
    EXPECT_EQ(made.height, committed.height) << name;
    EXPECT_EQ(made.pixels, committed.pixels) << name;
    EXPECT_EQ(made.palette, committed.palette) << name;
    EXPECT_EQ(made.alpha, committed.alpha) << name;
}

TEST(DesktopIcon, EachCommittedSizeIsWhatTheGeneratorDraws)
{
    const fs::path scratch = fs::temp_directory_path() / ("ktv_icons_" + std::to_string(::getpid()));
    std::string failed;
    ASSERT_TRUE(art_write_all(scratch.string(), failed)) << failed;
    for (const int size : APP_ICON_SIZES) {
        const std::string name = art_icon_path(size);
        PngPicture made, committed;
        ASSERT_TRUE(png_read_indexed((scratch / name).string(), made)) << name;
        ASSERT_TRUE(png_read_indexed(art_path(name), committed)) << name << ": make art draws it";
        expect_same_picture(made, committed, name);
    }
    fs::remove_all(scratch);
}

// Square, in the screens' palette, colour 0 clear and every other colour
// opaque; clear at the corners, the panel in the middle.
TEST(DesktopIcon, IsASquareIndexedPictureClearOnlyAroundThePanel)
{
    const Picture panel = read_picture(art_path("viewer/art/panel.pcx"));
    ASSERT_TRUE(panel.ok);
    for (const int size : APP_ICON_SIZES) {
        PngPicture icon;
        ASSERT_TRUE(png_read_indexed(art_path(art_icon_path(size)), icon)) << size;
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
        EXPECT_EQ(icon.alpha, std::vector<uint8_t>{0}) << size;
        ASSERT_EQ(icon.palette.size(), 256u) << size;
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(icon.palette[size_t(k)][size_t(c)] >> 2, palette6(panel, k, c));
        const auto at = [&](int x, int y) { return icon.pixels[size_t(y) * size_t(size) + size_t(x)]; };
        for (const int x : {0, size - 1})
            for (const int y : {0, size - 1}) EXPECT_EQ(at(x, y), APP_ICON_CLEAR) << size << " at " << x << "," << y;
        int clear_inside = 0;
        for (int y = size / 8; y < size - size / 8; ++y)
            for (int x = size / 8; x < size - size / 8; ++x) clear_inside += at(x, y) == APP_ICON_CLEAR;
        EXPECT_EQ(clear_inside, 0) << size;
    }
}

// make install puts the whole folder into the theme: a size the generator
// no longer makes must not linger there.
TEST(DesktopIcon, TheThemeFolderHoldsTheGeneratorsSizesAndNothingElse)
{
    std::set<std::string> expected, found;
    for (const int size : APP_ICON_SIZES) expected.insert(art_icon_path(size));
    const fs::path root = art_path("");
    for (const auto& entry : fs::recursive_directory_iterator(root / "share/icons"))
        if (!entry.is_directory()) found.insert(fs::relative(entry.path(), root).string());
    EXPECT_EQ(found, expected);
}

}  // namespace
