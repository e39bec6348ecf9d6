// ktv headless on sheets made here: the fade-in, the panel as composed, and
// the quadrant and tile keys, every frame compared with the model of what the
// panel must show.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"

namespace e2e {
namespace {

const std::vector<std::string> NO_MOUSE = {"--no-mouse"};

TEST(KtvPanel, TheFadeInTakesTwentyStepsToTheSheetsPalette)
{
    const PcxFixture sheet = test_sheet(512, 384);
    const Picture picture = picture_of(sheet);
    Script script;
    script.shots(1, FIRST_LOOP_FRAME + 1);
    const KtvRun run = run_ktv("fade-in", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    EXPECT_EQ(run.result.status, 3);

    const std::vector<uint8_t> black(768, 0);
    EXPECT_TRUE(same_palette(black, run.shot(1))) << "frame 1";
    EXPECT_TRUE(same_palette(black, run.shot(2))) << "frame 2";
    // Step k of 20 moves each component k x target / 20, rounded down.
    for (int k = 1; k <= 20; ++k) {
        std::vector<uint8_t> step(768);
        for (size_t i = 0; i < 768; ++i) step[i] = uint8_t(k * picture.palette[i] / 20);
        EXPECT_TRUE(same_palette(step, run.shot(2 + k))) << "step " << k;
    }
    EXPECT_TRUE(same_palette(picture.palette, run.shot(FIRST_LOOP_FRAME)));
    EXPECT_TRUE(same_palette(picture.palette, run.shot(FIRST_LOOP_FRAME + 1)));

    // The panel is there from frame 2 and does not change while it fades in;
    // the main loop's first pass adds the needle of the speed dial.
    PanelModel model(picture);
    model.without_needle();
    for (int frame = 2; frame < FIRST_LOOP_FRAME; ++frame)
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(frame))) << "frame " << frame;
    const std::vector<uint8_t> panel = PanelModel(picture).frame();
    for (int frame = FIRST_LOOP_FRAME; frame <= FIRST_LOOP_FRAME + 1; ++frame)
        EXPECT_TRUE(same_pixels(panel, run.shot(frame))) << "frame " << frame;
}

TEST(KtvPanel, AComponentOf63RisesInTheStepsOfTheRoundedRule)
{
    // Entry 7 pure white, entry 8 a single odd value: the sequence of the
    // white one is 3, 6, 9, 12, 15, 18, 22, 25, ... 59, 63.
    PcxFixture sheet = test_sheet(64, 64);
    for (int c = 0; c < 3; ++c) {
        sheet.palette[size_t(7 * 3 + c)] = 255;
        sheet.palette[size_t(8 * 3 + c)] = uint8_t(c == 0 ? 4 : 0);
    }
    Script script;
    script.shots(3, 22);
    const KtvRun run = run_ktv("fade-63", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    const int white[20] = {3, 6, 9, 12, 15, 18, 22, 25, 28, 31, 34, 37, 40, 44, 47, 50, 53, 56, 59, 63};
    for (int k = 1; k <= 20; ++k) {
        const PngPicture shot = run.shot(2 + k);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(shot.palette[7][size_t(c)], eight_bit(uint8_t(white[k - 1]))) << k;
        // A component of 1 stays 0 until the last step.
        EXPECT_EQ(shot.palette[8][0], eight_bit(k == 20 ? 1 : 0)) << k;
    }
}

TEST(KtvPanel, ThePanelIsComposedFromTheArtTheThumbnailAndTheFirstQuadrant)
{
    // Checks the model against the art first, so that a wrong model cannot
    // pass for a right program: the art is 320 x 200 and has a pointer in its
    // corner, which the panel must not show.
    const Picture& art = panel_art();
    ASSERT_TRUE(art.ok);
    ASSERT_EQ(art.width, W);
    ASSERT_EQ(art.height, H);
    int pointer_pixels = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 13; ++x) pointer_pixels += art.at(x, y) != 0;
    EXPECT_GT(pointer_pixels, 0);

    const PcxFixture sheet = test_sheet(512, 384, 3);
    Script script;
    script.shot(2).shot(FIRST_LOOP_FRAME).shot(40);
    const KtvRun run = run_ktv("compose", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    PanelModel model(picture_of(sheet));
    const std::vector<uint8_t> expected = model.frame();
    for (int frame : {FIRST_LOOP_FRAME, 40}) EXPECT_TRUE(same_pixels(expected, run.shot(frame))) << frame;
    model.without_needle();
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(2)));

    const PngPicture shot = run.shot(FIRST_LOOP_FRAME);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(shot.pixels[size_t(y) * W + size_t(x)], 0) << x << "," << y;
    // The outline of quadrant 0 and its button, spelled out.
    EXPECT_EQ(shot.pixels[41 * W + 136], 255);
    EXPECT_EQ(shot.pixels[89 * W + 200], 255);
    EXPECT_EQ(shot.pixels[60 * W + 200], 255);
    EXPECT_EQ(shot.pixels[150 * W + 140], art.at(140, 150) ^ 0x0F);
    EXPECT_EQ(shot.pixels[150 * W + 170], art.at(170, 150));
    EXPECT_EQ(shot.pixels[(41 + 10) * W + 136 + 20], sheet.pixels[40 * 512 + 80]);
}

// One quadrant or tile key pressed every two frames.
std::vector<Event> key_sequence(const std::vector<std::string>& names, int first_frame)
{
    std::vector<Event> events;
    int frame = first_frame;
    for (const std::string& name : names) {
        int32_t key = 0;
        if (name.size() == 1 && name[0] >= '1' && name[0] <= '4') key = name[0] - '1' + 2;
        else key = tile_named(name).key;
        events.push_back(tap(frame, name, key));
        frame += 2;
    }
    return events;
}

struct SheetSize {
    int width, height;
};

class KtvKeys : public ::testing::TestWithParam<SheetSize> {};

TEST_P(KtvKeys, EveryTileOfEveryQuadrantAndTheHighlightsFollowTheKeys)
{
    // Each quadrant chosen, then all twelve tiles; each frame compared, so
    // the key's effect must appear in the frame after it and not before.
    const SheetSize size = GetParam();
    std::vector<std::string> names;
    for (const char* q : {"1", "2", "3", "4"}) {
        names.push_back(q);
        for (const TileKey& t : TILE_KEYS) names.push_back(t.name);
    }
    const std::vector<Event> events = key_sequence(names, 30);
    const int last = events.back().frame + 2;
    const PcxFixture sheet = test_sheet(size.width, size.height, 1);
    const std::string tag = "keys-" + std::to_string(size.width) + "x" + std::to_string(size.height);
    check_frames(tag, sheet, events, PanelModel(picture_of(sheet)), FIRST_LOOP_FRAME, last, NO_MOUSE);
}

// Smaller than the sheet, exactly its size, square over two quadrant rows,
// and larger both ways: what lies beyond 512 x 384 appears nowhere.
INSTANTIATE_TEST_SUITE_P(Sizes, KtvKeys,
                         ::testing::Values(SheetSize{512, 384}, SheetSize{200, 150}, SheetSize{256, 256},
                                           SheetSize{600, 400}),
                         [](const auto& param_info) {
                             return std::to_string(param_info.param.width) + "x" + std::to_string(param_info.param.height);
                         });

TEST(KtvPanel, AQuadrantKeyKeepsTheTileViewUntilTheNextTileKey)
{
    // Random runs of quadrant keys, repeated tiles and the shown tile's key
    // again; the model says which tile must stay in view.
    std::mt19937 rng(7);
    const std::vector<std::string> pool = {"1", "2", "3", "4", "q", "w", "e", "r", "a", "s",
                                           "d", "f", "z", "x", "c", "v", "w", "w", "3"};
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back(pool[rng() % pool.size()]);
    const std::vector<Event> events = key_sequence(names, 25);
    const PcxFixture sheet = test_sheet(512, 384, 2);
    check_frames("mixed", sheet, events, PanelModel(picture_of(sheet)), FIRST_LOOP_FRAME, events.back().frame + 2,
                 NO_MOUSE);
}

TEST(KtvPanel, AHeldKeyActsOnceThroughItsRepeats)
{
    // W held from frame 30 with the keyboard's repeat every frame; the
    // quadrant changes meanwhile, and the tile view must keep quadrant 0's
    // W tile until W is pressed afresh.
    const PcxFixture sheet = test_sheet(512, 384, 4);
    std::vector<Event> events = {{30, "key down w", [](PanelModel& m) { m.key(17); }}};
    for (int f = 31; f <= 50; ++f) events.push_back({f, "key repeat w", nullptr});
    events.push_back(tap(36, "2", 3));
    events.push_back(tap(42, "4", 5));
    events.push_back({51, "key up w", nullptr});
    events.push_back(tap(54, "w", 17));
    const KtvRun run = check_frames("held", sheet, events, PanelModel(picture_of(sheet)), FIRST_LOOP_FRAME, 56, NO_MOUSE);
    // And the W tile shown at the end is quadrant 3's.
    const PngPicture last = run.shot(56);
    EXPECT_EQ(last.pixels[41 * W + 62], sheet.pixels[size_t(192) * 512 + 256 + 64]);
}

TEST(KtvPanel, AKeyHeldThroughTheFadeInActsInTheFirstPassAndATapDuringItIsLost)
{
    // Q goes down during the fade and stays down: the first pass sees it.
    // 2 is tapped during the fade: let go before any pass looks, it is lost.
    const PcxFixture sheet = test_sheet(512, 384, 5);
    const std::vector<Event> events = {
        {10, "key down q", [](PanelModel& m) { m.key(16); }},
        {12, "key tap 2", nullptr},
        {40, "key up q", nullptr},
    };
    Script script;
    for (const Event& e : events) script.at(e.frame, e.line);
    script.shots(FIRST_LOOP_FRAME - 1, FIRST_LOOP_FRAME + 1);
    const KtvRun run = run_ktv("fade-keys", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    PanelModel fading(picture_of(sheet));
    fading.without_needle();
    EXPECT_TRUE(same_pixels(fading.frame(), run.shot(FIRST_LOOP_FRAME - 1)));
    PanelModel model(picture_of(sheet));
    model.key(16);
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(FIRST_LOOP_FRAME)));
    EXPECT_TRUE(same_pixels(model.frame(), run.shot(FIRST_LOOP_FRAME + 1)));
}

TEST(KtvPanel, KeysOutsideThePanelsVocabularyChangeNothing)
{
    // Letters, digits and the other keys the panel does not watch leave the
    // frame alone; the E0h-prefixed cursor keys are not their keypad twins
    // either.
    const PcxFixture sheet = test_sheet(512, 384, 6);
    std::vector<Event> events = {tap(25, "x", 45), tap(27, "3", 4)};
    int frame = 29;
    for (const char* name : {"5", "9", "0", "t", "g", "b", "h", "space", "enter", "tab", "up", "left", "kp_1",
                             "kp_2", "kp_3", "kp_4", "kp_7", "end", "pgdn", "lshift", "f3", "f12", "scan 59", "scan 70"})
        events.push_back({frame++, std::string("key tap ") + name, nullptr});
    check_frames("other-keys", sheet, events, PanelModel(picture_of(sheet)), FIRST_LOOP_FRAME, frame + 1, NO_MOUSE);
}

}  // namespace
}  // namespace e2e
