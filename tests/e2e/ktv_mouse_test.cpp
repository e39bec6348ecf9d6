// ktv headless with the mouse: clicks on every kind of button, the shared
// edges of the thumbnail quarters, a click against keys, held and released
// buttons, and the software pointer, which must be drawn where the mouse is
// in every frame and never be left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"

namespace e2e {
namespace {

// The pointer starts where the driver puts it: the middle of the screen.
PanelModel with_pointer_at_start(const PcxFixture& sheet)
{
    PanelModel model(picture_of(sheet));
    model.pointer(160, 100);
    return model;
}

int centre_x(const Rect& r) { return (r.x0 + r.x1) / 2; }
int centre_y(const Rect& r) { return (r.y0 + r.y1) / 2; }

TEST(KtvMouse, ClicksOnTileAndQuadrantButtonsAndOnTheThumbnailQuarters)
{
    const PcxFixture sheet = test_sheet(512, 384, 9);
    std::vector<Event> events;
    int frame = 25;
    auto add = [&](int x, int y, int32_t key) {
        events.push_back(click(frame, x, y, key));
        frame += 2;
    };
    for (const TileKey& t : TILE_KEYS) add(centre_x(t.button), centre_y(t.button), t.key);
    // Each quadrant button, each followed by a tile so that the tile must
    // come from the new quadrant.
    for (int q : {1, 2, 3, 0}) {
        add(centre_x(QUADRANT_BUTTON[q]), centre_y(QUADRANT_BUTTON[q]), q + 2);
        add(centre_x(TILE_KEYS[q * 3].button), centre_y(TILE_KEYS[q * 3].button), TILE_KEYS[q * 3].key);
    }
    // The thumbnail quarters, their shared column 200 and row 89, and the
    // column and row they reach beyond the thumbnail. Each click moves the
    // quadrant away from where the previous one left it.
    struct Click {
        int x, y;
        int32_t key;
    };
    const Click quarter_clicks[] = {
        {201, 60, 3}, {200, 60, 2}, {150, 90, 4},  {150, 89, 2}, {264, 100, 5},
        {265, 100, 0}, {136, 41, 2}, {264, 137, 5}, {200, 89, 2}, {201, 89, 3},
        {200, 90, 4}, {201, 90, 5},  {150, 138, 0},
    };
    for (const Click& c : quarter_clicks) add(c.x, c.y, c.key);
    add(centre_x(TILE_KEYS[5].button), centre_y(TILE_KEYS[5].button), TILE_KEYS[5].key);
    check_frames("clicks", sheet, events, with_pointer_at_start(sheet), FIRST_LOOP_FRAME, frame + 1);
}

TEST(KtvMouse, ClicksOnNoButtonMoveThePointerAndChangeNothingElse)
{
    const PcxFixture sheet = test_sheet(512, 384, 10);
    std::vector<Event> events = {click(25, 100, 140, 32)};
    const int points[][2] = {{5, 190}, {300, 5}, {90, 70}, {270, 150}, {50, 110}, {160, 165}, {280, 190}};
    int frame = 27;
    for (const auto& p : points) {
        events.push_back(click(frame, p[0], p[1], 0));
        frame += 2;
    }
    check_frames("no-button", sheet, events, with_pointer_at_start(sheet), FIRST_LOOP_FRAME, frame + 1);
}

TEST(KtvMouse, AClickBeatsTheKeysOfItsPass)
{
    // Q goes down in the pass of a click on W: W. Then Esc in the pass of a
    // click on tile X: X. Both keys are held on, but being one-shot they
    // were cleared unseen: no Q tile, no quit.
    const PcxFixture sheet = test_sheet(512, 384, 11);
    const std::vector<Event> events = {
        {30, "key down q", nullptr},
        click(30, 85, 121, 17),
        {34, "key down esc", nullptr},
        click(34, 85, 153, 45),
        {37, "key up q", nullptr},
        {38, "key up esc", nullptr},
        tap(40, "r", 19),
    };
    const KtvRun run = check_frames("click-beats-key", sheet, events, with_pointer_at_start(sheet),
                                    FIRST_LOOP_FRAME, 44);
    EXPECT_EQ(run.result.status, 3) << "the program must still be running";
    EXPECT_TRUE(same_palette(picture_of(sheet).palette, run.shot(44)));
}

TEST(KtvMouse, AHeldButtonClicksOnceAndAPressLetGoBeforeThePassIsDropped)
{
    const PcxFixture sheet = test_sheet(512, 384, 12);
    const std::vector<Event> events = {
        // Held over tile E for ten frames, moving over other tiles meanwhile.
        {30, "mouse move 101 121", [](PanelModel& m) { m.pointer(101, 121); }},
        {30, "mouse down left", [](PanelModel& m) { m.key(18); }},
        move(33, 117, 121),
        move(35, 69, 137),
        {40, "mouse up left", nullptr},
        // Down and up within one retrace: gone before the pass looks.
        move(44, 85, 137),
        {46, "mouse down left", nullptr},
        {46, "mouse up left", nullptr},
        // The right and middle buttons never click.
        {50, "mouse down right", nullptr},
        {52, "mouse up right", nullptr},
        {54, "mouse down middle", nullptr},
        {56, "mouse up middle", nullptr},
        // And a real click there afterwards still works.
        click(60, 85, 137, 31),
    };
    check_frames("held-button", sheet, events, with_pointer_at_start(sheet), FIRST_LOOP_FRAME, 63);
}

TEST(KtvMouse, WithoutAMouseDriverClicksDoNothingAndNoPointerIsDrawn)
{
    const PcxFixture sheet = test_sheet(512, 384, 24);
    const std::vector<Event> events = {
        {25, "click 85 121", nullptr},
        tap(27, "e", 18),
        {29, "click 180 150", nullptr},
        {31, "mouse move 100 60", nullptr},
        {33, "click 215 177", nullptr},
    };
    const KtvRun run = check_frames("no-mouse-clicks", sheet, events, PanelModel(picture_of(sheet)),
                                    FIRST_LOOP_FRAME, 36, {"--no-mouse"});
    EXPECT_EQ(run.result.status, 3) << "the click on quit must not have quit";
}

// The pointer's travels over the parts of the panel that change under it.
std::vector<Event> pointer_tour()
{
    return {
        move(25, 70, 50),   tap(27, "q", 16),  tap(29, "w", 17),  move(31, 120, 100), tap(33, "e", 18),
        move(35, 190, 80),  tap(37, "2", 3),   tap(39, "3", 4),   move(41, 200, 89),  tap(43, "4", 5),
        move(45, 257, 130), tap(47, "1", 2),   move(49, 315, 195), move(51, 319, 199), move(53, 0, 0),
        move(55, 140, 150), tap(57, "2", 3),   tap(59, "f", 33),  move(61, 63, 41),   tap(63, "v", 47),
        move(65, 250, 30),
    };
}

TEST(KtvMouse, ThePointerIsDrawnWhereTheMouseIsAndNeverLeftBehind)
{
    const PcxFixture sheet = test_sheet(512, 384, 13);
    check_frames("pointer", sheet, pointer_tour(), with_pointer_at_start(sheet), FIRST_LOOP_FRAME, 67);
}

TEST(KtvMouse, AwayFromThePointerTheFramesAreThoseOfARunWithoutMouse)
{
    // The same keys without a mouse: every pixel outside the pointer's
    // current 13 x 14 box must be the same in both runs, frame by frame.
    const PcxFixture sheet = test_sheet(512, 384, 14);
    const std::vector<Event> tour = pointer_tour();
    std::vector<Event> keys_only;
    for (const Event& e : tour)
        if (e.line.rfind("key", 0) == 0) keys_only.push_back(e);
    Script with_mouse, without;
    for (const Event& e : tour) with_mouse.at(e.frame, e.line);
    for (const Event& e : keys_only) without.at(e.frame, e.line);
    with_mouse.shots(FIRST_LOOP_FRAME, 67);
    without.shots(FIRST_LOOP_FRAME, 67);
    const KtvRun a = run_ktv("tour-mouse", pcx_fixture_bytes(sheet), with_mouse);
    const KtvRun b = run_ktv("tour-keys", pcx_fixture_bytes(sheet), without, {"--no-mouse"});
    int px = 160, py = 100;
    for (int frame = FIRST_LOOP_FRAME; frame <= 67; ++frame) {
        for (const Event& e : tour)
            if (e.frame == frame - 1 && e.line.rfind("mouse move", 0) == 0)
                std::sscanf(e.line.c_str(), "mouse move %d %d", &px, &py);
        const PngPicture shot_a = a.shot(frame), shot_b = b.shot(frame);
        int differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool under_pointer = x >= px && x < px + 13 && y >= py && y < py + 14;
                if (!under_pointer && shot_a.pixels[size_t(y) * W + size_t(x)] != shot_b.pixels[size_t(y) * W + size_t(x)])
                    ++differ;
            }
        EXPECT_EQ(differ, 0) << "frame " << frame << ", pointer at " << px << "," << py;
    }
}

}  // namespace
}  // namespace e2e
