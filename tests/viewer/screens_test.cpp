// The auxiliary screens' parts that the shots cannot show: the ramp rule,
// the directory list drawn against the system's own listing, and the
// failures that end the program, which must leave text mode, say so, take
// the keyboard handler off and release everything the program holds.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "sprites/font.h"
#include "sprites/sprite.h"
#include "support/child_process.h"
#include "support/frame_check.h"
#include "support/glyph_table.h"
#include "support/malloc_failure.h"
#include "support/pcx_fixture.h"
#include "vga/vga.h"
#include "viewer/art.h"
#include "viewer/colours.h"
#include "viewer/frame.h"
#include "viewer/ktv.h"
#include "viewer/reload.h"
#include "viewer/screens.h"
#include "viewer/sheet.h"
#include "viewer/state.h"

namespace {

// Runs the ramp recolouring on plain bytes, then the directory list, a colour command and a reload
// on a fixture that stands in for a started program, and last ktv_main itself. The fixture fills
// the global pictures, glyphs, sprites, sheet and back_buffer in the order they depend on each
// other; a test then calls one function and looks at those same globals. Drawing is judged against
// a frame computed here from a copy taken before the call. Failures are judged by captured output,
// the display mode and a list of what is still allocated or installed.
constexpr int W = 320;
constexpr int H = 200;

std::vector<uint8_t> frame_copy() { return std::vector<uint8_t>(back_buffer, back_buffer + W * H); }

// Asks the emulated display what it is scanning out, so the answer does not depend on what the
// program believes its mode to be.
bool text_mode()
{
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    return !frame->graphics;
}

// Whatever the program holds after a failure that ended it.
std::vector<std::string> still_held()
{
    // Names are collected rather than a single yes or no, so that a failing test can print what
    // was left. Each glyph that is left adds its own entry, so "a glyph" may appear many times.
    std::vector<std::string> held;
    auto check = [&](bool holds, const char* what) {
        if (holds) held.push_back(what);
    };
    check(loaded_picture.pixels != nullptr, "loaded picture");
    check(panel_picture.pixels != nullptr, "panel picture");
    check(help_picture.pixels != nullptr, "help picture");
    check(dir_picture.pixels != nullptr, "directory picture");
    check(font_picture.pixels != nullptr, "font picture");
    check(cursor_sprite != nullptr, "pointer sprite");
    check(save_under_sprite != nullptr, "save-under sprite");
    check(back_buffer != nullptr, "back buffer");
    for (Sprite* glyph : font_glyphs) check(glyph != nullptr, "a glyph");
    check(kbd_installed != 0, "keyboard handler");
    return held;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words) s += w + "; ";
    return s;
}

TEST(RecolourRamp, MovesTheHighNibbleFromOneRampToAnotherAndNothingElse)
{
    struct Case {
        int32_t from, to, count;
    };
    // The cases include a ramp moved onto itself, which must change nothing, and a count of 40,
    // which ends inside the third ramp of 16.
    for (const Case c : {Case{1, 2, 256}, Case{1, 0, 256}, Case{1, 15, 256}, Case{1, 1, 256}, Case{7, 1, 256},
                         Case{1, 3, 40}}) {
        // 300 bytes is more than the largest count. Values wrap after 255, so bytes 272 to 287
        // hold 16 to 31 again, which is ramp 1 beyond the count, and they must stay as they are.
        std::vector<uint8_t> bytes(300);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
        recolour_ramp(c.from, c.to, bytes.data(), c.count);
        for (int i = 0; i < 300; ++i) {
            const uint8_t b = uint8_t(i);
            const bool moved = i < c.count && b / 16 == c.from;
            // Moving ramp 1 to ramp 3 turns 21, which is 1 * 16 + 5, into 3 * 16 + 5 = 53: the low
            // nibble is kept.
            EXPECT_EQ(bytes[size_t(i)], moved ? uint8_t(c.to * 16 + b % 16) : b)
                << "from " << c.from << " to " << c.to << ", byte " << i;
        }
    }
}

// The program as its start-up leaves it, built from the real pictures, with
// a small sheet loaded from a file.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keyboard driver outlives a machine reset, so one left by an earlier test has to come
        // off first.
        kbd_remove();
        pc::machine_reset(pc::MachineConfig{});
        dir = make_temp_dir("screens");
        PcxFixture sheet = pcx_fixture_pattern(200, 150);
        write_file(dir + "/sheet.pcx", pcx_fixture_bytes(sheet));
        ASSERT_TRUE(form_picture_name((dir + "/sheet.pcx").c_str()));
        ASSERT_EQ(pcx_load(picture_name, &loaded_picture), 0);
        ASSERT_EQ(pcx_decode_memory(panel_pcx, uint32_t(panel_pcx_length), &panel_picture), 0);
        ASSERT_EQ(pcx_decode_memory(help_pcx, uint32_t(help_pcx_length), &help_picture), 0);
        ASSERT_EQ(pcx_decode_memory(dir_pcx, uint32_t(dir_pcx_length), &dir_picture), 0);
        ASSERT_EQ(pcx_decode_memory(font_screen, FONT_SCREEN_SIZE, &font_picture), 0);
        // font_screen is decoded as PCX data just above and read by font_build just below, and
        // panel_screen feeds the two sprites, so this call has to keep its place between the
        // decoding and those uses.
        restore_screens();
        ASSERT_EQ(font_build(font_screen), 0);
        ASSERT_EQ(sprite_new(&cursor_sprite), 0);
        ASSERT_EQ(sprite_new(&save_under_sprite), 0);
        ASSERT_EQ(sprite_grab(0, 0, 0, 0, 13, 14, 320, panel_screen, cursor_sprite, 1), 0);
        ASSERT_EQ(sprite_grab(0, 0, 0, 0, 13, 14, 320, panel_screen, save_under_sprite, 0), 0);
        vga_set_mode(0x13);
        ASSERT_EQ(ms_reset(), 0);
        has_mouse = 1;
        setup_mouse();
        ASSERT_NE(back_buffer_alloc(200), nullptr);
        // With noise in the frame, a pixel drawn or cleared outside the list's well differs from
        // the copy taken before the call.
        const std::vector<uint8_t> frame = noise_frame(1);
        std::memcpy(back_buffer, frame.data(), frame.size());
        kbd_install();
        // The reload test compares the sheet before and after, so it has to hold a real picture by
        // then.
        sheet_build(&loaded_picture);
    }
    void TearDown() override
    {
        // Also covers a test that ended early with the allocation failure still switched on.
        malloc_failure_off();
        kbd_remove();
    }

    std::string dir;
};

// The names as the system lists them, as the well must show them.
std::vector<uint8_t> listed_by_hand(std::vector<uint8_t> frame, const std::string& path)
{
    // The well is 49 columns by 94 rows. Twelve characters of 4 columns from x = 60 end at 107,
    // its right edge, and 13 rows spaced 7 apart from y = 50 end at 139.
    for (int y = 50; y <= 143; ++y)
        for (int x = 59; x <= 107; ++x) frame[size_t(y) * W + size_t(x)] = 0;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return frame;
    for (int row = 0; row < 13; ++row) {
        const dirent* e = readdir(d);
        if (e == nullptr) break;
        // "exactly12chr" stays whole, while "thirteen-char" loses its last letter.
        const std::string name = std::string(e->d_name).substr(0, 12);
        // Character k starts at x = 60 + 4k. The top bit of a byte is dropped to pick the glyph,
        // so the name C1 E9 74 E9 (hex) shows as "Aiti".
        for (size_t k = 0; k < name.size(); ++k)
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 4; ++j)
                    if (const uint8_t v = glyph_pixel(uint8_t(name[k]) & 127, j, i))
                        frame[size_t(50 + 7 * row + i) * W + size_t(60 + 4 * int(k) + j)] = v;
    }
    closedir(d);
    return frame;
}

TEST_F(ScreensTest, TheListShowsTheFirst13EntriesInTheSystemsOrderEachCutTo12Characters)
{
    // Twenty entries of every kind, some far longer than the well.
    const std::string names[] = {"a", "SHEET.PCX", ".hidden", "exactly12chr", "thirteen-char",
                                 "a-sheet-name-far-too-long-for-the-well.pcx", "walk cycle.pcx", "x.y",
                                 "\xc1\xe9t\xe9", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};
    for (const std::string& n : names) write_file(dir + "/" + n, "");
    ASSERT_EQ(mkdir((dir + "/a subfolder").c_str(), 0755), 0);
    // list_directory takes no path and lists the working directory, so the test has to move the
    // process there.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::vector<uint8_t> before(back_buffer, back_buffer + W * H);
    list_directory();
    EXPECT_TRUE(same_frame(listed_by_hand(before, dir), frame_copy()));

    // A folder with nothing in it still has its . and .. entries.
    ASSERT_EQ(chdir("a subfolder"), 0);
    // Puts the noise back, so that nothing of the first list can pass for part of the second.
    std::memcpy(back_buffer, before.data(), before.size());
    list_directory();
    EXPECT_TRUE(same_frame(listed_by_hand(before, dir + "/a subfolder"), frame_copy()));
    // Their dots, in the first two rows.
    EXPECT_NE(back_buffer[54 * W + 61], 0);
    // List row 1 starts at y = 57, so this is glyph row 4, column 1 of its first character. A
    // direct look at the dots is needed because two empty wells would also compare equal.
    EXPECT_NE(back_buffer[61 * W + 61], 0);
}

TEST_F(ScreensTest, AWorkingDirectoryThatIsGoneLeavesTheListEmpty)
{
    const std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    // The process stays in the removed folder, which no longer lists even . and .. entries.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    const std::vector<uint8_t> before(back_buffer, back_buffer + W * H);
    list_directory();
    std::vector<uint8_t> expected = before;
    for (int y = 50; y <= 143; ++y)
        for (int x = 59; x <= 107; ++x) expected[size_t(y) * W + size_t(x)] = 0;
    EXPECT_TRUE(same_frame(expected, frame_copy()));
}

TEST_F(ScreensTest, AColourCommandWithoutMemoryForTheFontEndsInTextModeHavingReleasedEverything)
{
    testing::internal::CaptureStdout();
    // The capture starts before this and is read after the failure is switched off, because
    // googletest may itself allocate for it.
    malloc_fail_after(0);
    cycle_colour_scheme();
    malloc_failure_off();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error allocating font memory\n");
    // cycle_colour_scheme returns even after ending the program; this flag records that the
    // program is over.
    EXPECT_EQ(program_abandoned, 1);
    EXPECT_TRUE(text_mode());
    EXPECT_TRUE(still_held().empty()) << joined(still_held());
}

// A save under way, or a file gone for a moment, must not cost the session:
// the sheet shown stays, with its picture and palette, and nothing is said
// on standard output, which is for ending the program.
TEST_F(ScreensTest, AReloadThatFindsNoSheetKeepsTheSheetShownAndGoesOn)
{
    const std::vector<uint8_t> sheet_before(sheet, sheet + sizeof sheet);
    // The pixels are remembered by address, to show that the buffer was not exchanged. The palette
    // lies inside loaded_picture and would change along with it, so it is copied by value.
    const uint8_t* const pixels = loaded_picture.pixels;
    const Palette palette = loaded_picture.palette;
    ASSERT_EQ(unlink((dir + "/sheet.pcx").c_str()), 0);
    testing::internal::CaptureStdout();
    reload_picture();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(program_abandoned, 0);
    EXPECT_FALSE(text_mode());
    EXPECT_EQ(loaded_picture.pixels, pixels);
    EXPECT_EQ(std::memcmp(loaded_picture.palette.rgb, palette.rgb, sizeof palette.rgb), 0);
    EXPECT_EQ(std::vector<uint8_t>(sheet, sheet + sizeof sheet), sheet_before);
}

// Uses no fixture, because ktv_main has to do the whole start-up itself. The failing size is that
// of one glyph, 4 by 6 pixels at a byte each.
TEST(StartUp, WithoutMemoryForTheFontTheProgramSaysSoInTextModeHavingReleasedEverything)
{
    pc::machine_reset(pc::MachineConfig{});
    const std::string dir = make_temp_dir("font-start");
    write_file(dir + "/sheet.pcx", pcx_fixture_bytes(pcx_fixture_pattern(64, 64)));
    std::string name = dir + "/sheet.pcx";
    std::string program = "ktv";
    char* argv[] = {program.data(), name.data(), nullptr};
    testing::internal::CaptureStdout();
    // Nothing of the start-up but a glyph's pixels takes 24 bytes.
    malloc_fail_after(0, 24);
    const int status = ktv_main(2, argv);
    malloc_failure_off();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Math Co-Processor Detected\n\nError allocating font memory\n");
    EXPECT_EQ(status, 1);
    // A single failure shows that the start-up gave up at the first glyph it could not store and
    // did not go on to the next.
    EXPECT_EQ(malloc_failures(), 1);
    EXPECT_TRUE(text_mode());
    EXPECT_TRUE(still_held().empty()) << joined(still_held());
}

}  // namespace
