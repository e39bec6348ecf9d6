// kinetta's tiles as the monitor shows them: the sixteen keys in either
// case and through extended keys, the size tests of sheets smaller or wider
// than 256 x 256, narrow pictures whose tiles would reach past their pixels,
// odd files, and Esc ending the run cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/kinetta_run.h"

namespace e2e {
namespace {

// One input and the tile it must draw (0: none, the screen stays as it is).
struct Press {
    std::string line;
    char tile;
};

std::vector<Press> lower_case_keys()
{
    std::vector<Press> presses;
    for (const KinettaKey& k : kinetta_keys()) presses.push_back({std::string("type ") + k.name, k.character});
    return presses;
}

// Runs the presses two frames apart from frame 2, shooting the frame after
// each, then Esc. Every shot must be the model after the presses before it,
// in the first load's palette. Returns the characters whose press drew.
std::string check_presses(const std::string& tag, const std::string& sheet_bytes, const std::vector<Press>& presses)
{
    Script script;
    script.shot(1);
    for (size_t i = 0; i < presses.size(); ++i) script.at(int(2 + 2 * i), presses[i].line).shot(int(3 + 2 * i));
    const int esc = int(2 + 2 * presses.size());
    script.at(esc, "key tap esc").end_at(esc + 2);
    const KinettaRun run = run_kinetta(tag, sheet_bytes, script);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");

    const KinettaSheet sheet = kinetta_sheet(sheet_bytes);
    KinettaScreen screen(sheet);
    std::string drawn;
    EXPECT_TRUE(same_pixels(screen.pixels(), run.shot(1))) << tag << ": before any key";
    for (size_t i = 0; i < presses.size(); ++i) {
        if (presses[i].tile != 0 && screen.key(presses[i].tile)) drawn += presses[i].tile;
        const PngPicture shot = run.shot(int(3 + 2 * i));
        EXPECT_TRUE(same_pixels(screen.pixels(), shot)) << tag << ": after " << presses[i].line;
        EXPECT_TRUE(same_palette(sheet.picture.palette, shot)) << tag << ": after " << presses[i].line;
    }
    return drawn;
}

TEST(KinettaTiles, EachOfTheSixteenKeysDrawsItsTileInEitherCase)
{
    std::vector<Press> presses = lower_case_keys();
    for (auto k = kinetta_keys().rbegin(); k != kinetta_keys().rend(); ++k)
        presses.push_back({std::string("type ") + k->character, k->character});
    const std::string drawn = check_presses("sixteen", pcx_fixture_bytes(test_sheet(256, 256, 1)), presses);
    EXPECT_EQ(drawn, "1234QWERASDFZXCVVCXZFDSAREWQ4321");
}

// An extended key comes as 0, which is no key, then its scan code, which is
// taken as a character: PgDn's 51h is Q, F9's 43h is C, Up's 48h is H, and
// the keypad's 3 is PgDn while Num Lock is off.
TEST(KinettaTiles, AnExtendedKeysSecondByteIsTakenAsACharacter)
{
    const std::vector<Press> presses = {
        {"type 1", '1'},        {"key tap pgdn", 'Q'}, {"key tap up", 0},    {"key tap f9", 'C'},
        {"type b", 0},          {"key tap space", 0},  {"key tap enter", 0}, {"key tap kp_3", 'Q'},
    };
    const std::string drawn = check_presses("extended", pcx_fixture_bytes(test_sheet(256, 256, 2)), presses);
    EXPECT_EQ(drawn, "1QCQ");
}

// Source rows lie 256 pixels apart whatever the picture's width; a tile is
// drawn when the picture reaches its right and bottom edges, and, in a
// picture narrower than 256, only when its rows stay within the pixels.
TEST(KinettaTiles, OnlyTilesThePictureHoldsAreDrawn)
{
    struct Case {
        int width, height;
        const char* drawn;
    };
    for (const Case& c : {Case{256, 192, "1234QWERASDF"}, Case{320, 200, "1234QWERASDF"},
                          Case{512, 384, "1234QWERASDFZXCV"}, Case{200, 300, "123QWEASD"},
                          Case{64, 64, ""}, Case{255, 256, "123QWEASD"}}) {
        const std::string tag = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(tag);
        const std::string drawn = check_presses(tag, pcx_fixture_bytes(test_sheet(c.width, c.height, 3)),
                                                lower_case_keys());
        EXPECT_EQ(drawn, c.drawn);
    }
}

std::string runs()
{
    std::string data;
    for (int i = 0; i < 3000; ++i) data += std::string{char(0xC0 | (i % 64)), char(i * 7)};
    return data;
}

// The size tests read xmax and ymax, not the width: a window away from the
// origin passes them as its right and bottom edges say. Files that load are
// drawn by the rules; the others end the run with the load error.
TEST(KinettaTiles, OddWindowsAreDrawnByTheRulesAndBadFilesRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* drawn;  // nullptr: refused
    };
    const std::string good = pcx_fixture_bytes(test_sheet(256, 256, 4));
    std::string version4 = good;
    version4[1] = 4;
    const Case cases[] = {
        {"a 256 x 256 window from (100, 50)", pcx_fixture_window_bytes(100, 50, 355, 305, runs()), "1234QWERASDFZXCV"},
        {"a 201 x 201 window around the origin", pcx_fixture_window_bytes(-100, -100, 100, 100, runs()), "1"},
        {"8192 x 8192 with little data", pcx_fixture_window_bytes(0, 0, 8191, 8191, runs()), "1234QWERASDFZXCV"},
        {"data cut short", good.substr(0, good.size() / 3), "1234QWERASDFZXCV"},
        {"empty", "", nullptr},
        {"version 4", version4, nullptr},
        {"no pixels in the window", pcx_fixture_window_bytes(10, 0, 9, 63, "abc"), nullptr},
        {"a count of 2^32", pcx_fixture_window_bytes(-32768, -32768, 32767, 32767, "abc"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.drawn != nullptr) {
            EXPECT_EQ(check_presses("odd", c.bytes, lower_case_keys()), c.drawn);
            continue;
        }
        Script script;
        script.at(5, "type 1").end_at(10);
        const KinettaRun run = run_kinetta("bad", c.bytes, script);
        EXPECT_EQ(run.result.status, 1);
        EXPECT_EQ(run.result.out, "\nError loading sheet.pcx\n");
    }
}

}  // namespace
}  // namespace e2e
