// The arrays the build compiles into ktv hold the committed files by the
// viewer's length rule.
#include <gtest/gtest.h>

#include "art/picture_reader.h"
#include "viewer/art.h"

namespace {

// The length is held by pointer, so the test reads the variable that belongs to the array, not a
// copied number.
struct Embedded {
    const char* path;
    const uint8_t* bytes;
    const int32_t* length;
};

TEST(EmbeddedPictures, EachScreenIsItsFilePlusOneByte)
{
    // Paths are relative to the source root, which art_path puts in front.
    const Embedded screens[] = {{"viewer/art/panel.pcx", panel_pcx, &panel_pcx_length},
                                {"viewer/art/help.pcx", help_pcx, &help_pcx_length},
                                {"viewer/art/dir.pcx", dir_pcx, &dir_pcx_length}};
    for (const Embedded& s : screens) {
        const std::vector<uint8_t> file = read_bytes(art_path(s.path));
        ASSERT_FALSE(file.empty()) << s.path;
        EXPECT_EQ(*s.length, int32_t(file.size()) + 1) << s.path;
        // Only the file's own bytes are compared; the value of the one extra byte is left
        // unchecked.
        EXPECT_EQ(std::vector<uint8_t>(s.bytes, s.bytes + file.size()), file) << s.path;
    }
}

TEST(EmbeddedPictures, FontScreenIsTheFileThenZeros)
{
    const std::vector<uint8_t> file = read_bytes(art_path("viewer/art/font.pcx"));
    ASSERT_FALSE(file.empty());
    // This has to stop the test: the next line reads file.size() bytes from font_screen and would
    // run past its end.
    ASSERT_LE(file.size(), size_t(FONT_SCREEN_SIZE));
    EXPECT_EQ(std::vector<uint8_t>(font_screen, font_screen + file.size()), file);
    int nonzero = 0;
    for (size_t i = file.size(); i < size_t(FONT_SCREEN_SIZE); ++i) nonzero += font_screen[i] != 0;
    EXPECT_EQ(nonzero, 0);
}

}  // namespace
