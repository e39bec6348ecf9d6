// ktv headless recording and playing sequences: every frame of the speed
// dial's needle, of a recording and of its playback compared with the model,
// so that each tile must stay exactly its frames and each button must light
// exactly when its command runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"

namespace e2e {
namespace {

const std::vector<std::string> NO_MOUSE = {"--no-mouse"};

// What the panel shows from a frame on.
struct Change {
    int frame;
    std::function<void(PanelModel&)> effect;
};

class Timeline {
public:
    explicit Timeline(PanelModel initial) : initial_(std::move(initial)) {}

    void from(int frame, std::function<void(PanelModel&)> effect) { changes_.push_back({frame, std::move(effect)}); }
    void key(int frame, int32_t k)
    {
        from(frame, [k](PanelModel& m) { m.key(k); });
    }
    void lit(int frame, const Rect& r)
    {
        from(frame, [r](PanelModel& m) { m.toggle(r); });
    }
    // The button shown pressed in this frame only.
    void flash(int frame, const Rect& r)
    {
        lit(frame, r);
        lit(frame + 1, r);
    }
    void speed(int frame, int s)
    {
        from(frame, [s](PanelModel& m) { m.set_speed(s); });
    }

    PanelModel at(int frame) const
    {
        PanelModel m = initial_;
        for (const Change& c : changes_)
            if (c.frame <= frame) c.effect(m);
        return m;
    }

    void check(const KtvRun& run, int first, int last, const std::string& tag) const
    {
        for (int frame = first; frame <= last; ++frame)
            EXPECT_TRUE(same_pixels(at(frame).frame(), run.shot(frame))) << tag << ": frame " << frame;
    }

private:
    PanelModel initial_;
    std::vector<Change> changes_;
};

// Taps a key: its command shows in the next frame.
void tap_key(Script& script, int frame, const std::string& name) { script.at(frame, "key tap " + name); }

// Records the tiles and quadrants named, one every two frames from `frame`
// on, between ] and [; the model follows. Returns the frame after the
// recording's last one, the stop flash.
int record(Script& script, Timeline& t, int frame, const std::vector<std::pair<std::string, int32_t>>& keys)
{
    tap_key(script, frame, "rbracket");
    t.lit(frame + 1, RECORD_BUTTON);
    frame += 2;
    for (const auto& [name, code] : keys) {
        tap_key(script, frame, name);
        t.key(frame + 1, code);
        frame += 2;
    }
    tap_key(script, frame, "lbracket");
    t.lit(frame + 1, RECORD_BUTTON);
    t.flash(frame + 1, STOP_BUTTON);
    return frame + 1;
}

// P at `frame`: the play button lights in the next frame.
void start_playback(Script& script, Timeline& t, int frame)
{
    tap_key(script, frame, "p");
    t.lit(frame + 1, PLAY_BUTTON);
}

// The frame in which playback has ended: play goes out, stop flashes.
void playback_ended(Timeline& t, int frame)
{
    t.lit(frame, PLAY_BUTTON);
    t.flash(frame, STOP_BUTTON);
}

const std::vector<std::pair<std::string, int32_t>> QWER = {{"q", 16}, {"w", 17}, {"e", 18}, {"r", 19}};

TEST(KtvAnimation, TheNeedleFollowsEverySpeedAndTheSpeedButtonsFlash)
{
    // The dial's own table, which the model's arithmetic must give.
    const struct {
        int speed, x, y, colour;
    } table[] = {{1, 17, 134, 15}, {10, 24, 131, 14}, {17, 26, 125, 13},
                 {35, 17, 115, 10}, {53, 7, 125, 8},  {70, 16, 134, 5}};
    for (const auto& row : table) {
        EXPECT_EQ(needle_end(row.speed), std::make_pair(row.x, row.y)) << row.speed;
        EXPECT_EQ(needle_colour(row.speed), row.colour) << row.speed;
    }

    // Slower one step at a time up to 70 and once more, Home, then faster
    // down to 1 and once more; the two keys of each command alternate.
    const PcxFixture sheet = test_sheet(512, 384, 11);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    int frame = 25, speed = 10;
    auto press = [&](const std::string& name, const Rect& button, int new_speed) {
        tap_key(script, frame, name);
        t.speed(frame + 1, new_speed);
        t.flash(frame + 1, button);
        speed = new_speed;
        frame += 2;
    };
    for (int i = 0; i < 61; ++i) press(i % 2 == 0 ? "minus" : "kp_minus", MINUS_BUTTON, std::min(speed + 1, 70));
    press("home", SPEED_RESET_BUTTON, 10);
    for (int i = 0; i < 10; ++i) press(i % 2 == 0 ? "equals" : "kp_plus", PLUS_BUTTON, std::max(speed - 1, 1));
    script.shots(FIRST_LOOP_FRAME, frame + 1);
    const KtvRun run = run_ktv("needle", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, FIRST_LOOP_FRAME, frame + 1, "needle");
    EXPECT_EQ(t.at(frame).speed(), 1);
}

TEST(KtvAnimation, EachTileOfAPlaybackStaysElevenFramesAndTheLastStaysInView)
{
    const PcxFixture sheet = test_sheet(512, 384, 12);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    // A speed key during the recording is dropped: no flash, no new speed.
    tap_key(script, 30, "minus");
    const int stopped = record(script, t, 25, QWER);
    const int play = stopped + 3;
    start_playback(script, t, play);
    // Entry 0, the start quadrant, costs no frame: Q comes at once.
    for (int i = 0; i < 4; ++i) t.key(play + 2 + 11 * i, QWER[size_t(i)].second);
    const int ended = play + 2 + 33 + 1;
    playback_ended(t, ended);
    script.shots(FIRST_LOOP_FRAME, ended + 5);
    const KtvRun run = run_ktv("play", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, FIRST_LOOP_FRAME, ended + 5, "play");
    EXPECT_EQ(run.result.status, 3);
}

TEST(KtvAnimation, CapsLockDuringPlaybackLoopsItUntilStopAndLeavesLoopingOn)
{
    const PcxFixture sheet = test_sheet(512, 384, 13);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    const int stopped = record(script, t, 25, QWER);
    const int play = stopped + 3;
    start_playback(script, t, play);
    // Caps Lock read in a pass of Q's countdown lights the loop button in
    // that pass's frame.
    tap_key(script, play + 4, "capslock");
    t.lit(play + 5, LOOP_BUTTON);
    // Stop read in a countdown pass, W's of the third round, ends playback
    // after that pass's frame.
    const int stop = play + 2 + 88 + 15;
    // Round after round of 44 frames: R keeps its 11 frames too, then Q.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 4; ++i)
            if (play + 2 + 44 * round + 11 * i < stop) t.key(play + 2 + 44 * round + 11 * i, QWER[size_t(i)].second);
    tap_key(script, stop, "lbracket");
    playback_ended(t, stop + 2);
    // Looping stays on: a second playback goes round too.
    const int again = stop + 10;
    start_playback(script, t, again);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4; ++i) t.key(again + 2 + 44 * round + 11 * i, QWER[size_t(i)].second);
    const int last = again + 2 + 44 + 20;
    script.shots(FIRST_LOOP_FRAME, last);
    const KtvRun run = run_ktv("loop", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, FIRST_LOOP_FRAME, last, "loop");
}

TEST(KtvAnimation, QuadrantKeysInASequenceCostNoFrame)
{
    // Recorded in quadrant 0: Q, then quadrant 2's W, then quadrant 3's E.
    const PcxFixture sheet = test_sheet(512, 384, 14);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    const int stopped = record(script, t, 25, {{"q", 16}, {"2", 3}, {"w", 17}, {"3", 4}, {"e", 18}});
    const int play = stopped + 3;
    start_playback(script, t, play);
    // The start quadrant comes back with Q; W and E follow 11 frames apart.
    t.key(play + 2, 2);
    t.key(play + 2, 16);
    t.key(play + 13, 3);
    t.key(play + 13, 17);
    t.key(play + 24, 4);
    t.key(play + 24, 18);
    playback_ended(t, play + 25);
    script.shots(stopped, play + 28);
    const KtvRun run = run_ktv("quadrants", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, stopped, play + 28, "quadrants");
}

TEST(KtvAnimation, ASpeedChangeDuringPlaybackTakesEffectAtTheNextTile)
{
    const PcxFixture sheet = test_sheet(512, 384, 15);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    const int stopped = record(script, t, 25, QWER);
    const int play = stopped + 3;
    start_playback(script, t, play);
    t.key(play + 2, 16);
    // Slower during Q's countdown: the flash is a frame of its own, so Q
    // stays 12 frames, and W is shown at the new speed 11.
    tap_key(script, play + 5, "minus");
    t.speed(play + 6, 11);
    t.flash(play + 6, MINUS_BUTTON);
    // Faster twice during W: W keeps its countdown, so it stays two frames
    // longer for the two flashes; E runs at the new speed 9.
    tap_key(script, play + 16, "equals");
    t.speed(play + 17, 10);
    t.flash(play + 17, PLUS_BUTTON);
    tap_key(script, play + 19, "kp_plus");
    t.speed(play + 20, 9);
    t.flash(play + 20, PLUS_BUTTON);
    const int w_shown = play + 14, e_shown = w_shown + 11 + 1 + 2, r_shown = e_shown + 9 + 1;
    t.key(w_shown, 17);
    t.key(e_shown, 18);
    t.key(r_shown, 19);
    playback_ended(t, r_shown + 1);
    script.shots(play, r_shown + 3);
    const KtvRun run = run_ktv("speed-change", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, play, r_shown + 3, "speed-change");
}

TEST(KtvAnimation, EscEndsARecordingAndAPlaybackButNotTheProgram)
{
    const PcxFixture sheet = test_sheet(512, 384, 16);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    tap_key(script, 25, "rbracket");
    t.lit(26, RECORD_BUTTON);
    tap_key(script, 27, "a");
    t.key(28, 30);
    tap_key(script, 29, "s");
    t.key(30, 31);
    tap_key(script, 31, "esc");
    t.lit(32, RECORD_BUTTON);
    t.flash(32, STOP_BUTTON);
    // Playing the two recorded tiles, Esc during the first.
    tap_key(script, 36, "p");
    t.lit(37, PLAY_BUTTON);
    t.key(38, 30);
    tap_key(script, 41, "esc");
    playback_ended(t, 43);
    // Still running: a tile key works as ever.
    tap_key(script, 47, "d");
    t.key(48, 32);
    script.shots(FIRST_LOOP_FRAME, 52);
    const KtvRun run = run_ktv("esc", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, FIRST_LOOP_FRAME, 52, "esc");
    EXPECT_EQ(run.result.status, 3);
    EXPECT_EQ(run.result.out, FPU_LINE);
}

TEST(KtvAnimation, PlayWithNothingRecordedLightsPlayForOneFrameThenFlashesStop)
{
    const PcxFixture sheet = test_sheet(512, 384, 17);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    tap_key(script, 25, "w");
    t.key(26, 17);
    tap_key(script, 28, "p");
    t.flash(29, PLAY_BUTTON);
    t.flash(30, STOP_BUTTON);
    // An empty recording plays nothing either.
    tap_key(script, 33, "rbracket");
    t.lit(34, RECORD_BUTTON);
    tap_key(script, 35, "lbracket");
    t.lit(36, RECORD_BUTTON);
    t.flash(36, STOP_BUTTON);
    tap_key(script, 39, "p");
    t.flash(40, PLAY_BUTTON);
    t.flash(41, STOP_BUTTON);
    // Stop in the main loop only flashes.
    tap_key(script, 44, "lbracket");
    t.flash(45, STOP_BUTTON);
    script.shots(FIRST_LOOP_FRAME, 48);
    const KtvRun run = run_ktv("empty", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, FIRST_LOOP_FRAME, 48, "empty");
}

TEST(KtvAnimation, ALoopedSequenceOfQuadrantKeysAlonePlaysOnceInsteadOfSpinning)
{
    // Round and round it would show no frame, and so never read a key.
    const PcxFixture sheet = test_sheet(512, 384, 20);
    Script script;
    Timeline t(PanelModel(picture_of(sheet)));
    const int stopped = record(script, t, 25, {{"2", 3}, {"3", 4}});
    tap_key(script, stopped + 2, "capslock");
    t.lit(stopped + 3, LOOP_BUTTON);
    const int play = stopped + 5;
    start_playback(script, t, play);
    playback_ended(t, play + 2);
    tap_key(script, play + 5, "w");
    t.key(play + 6, 17);
    script.shots(stopped, play + 8);
    const KtvRun run = run_ktv("quadrants-looped", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, stopped, play + 8, "quadrants-looped");
    EXPECT_EQ(run.result.status, 3);
}

TEST(KtvAnimation, AFullBufferEndsTheRecordingWithTwoStopFlashesAndPlaysBackWhole)
{
    // 1022 keys, then one more that the full buffer reads and drops.
    const PcxFixture sheet = test_sheet(512, 384, 18);
    Script script;
    // Speed 1 first, so that the playback is two frames a tile.
    int frame = 25;
    for (int i = 0; i < 9; ++i, frame += 2) tap_key(script, frame, "equals");
    const int first_key = frame + 2;
    tap_key(script, frame, "rbracket");
    // Each frame the next key, the keys going round Q W E R A S D F Z X C.
    const std::vector<std::pair<std::string, int32_t>> pool = {
        {"q", 16}, {"w", 17}, {"e", 18}, {"r", 19}, {"a", 30}, {"s", 31},
        {"d", 32}, {"f", 33}, {"z", 44}, {"x", 45}, {"c", 46}};
    for (int i = 0; i < 1022; ++i) tap_key(script, first_key + i, pool[size_t(i) % pool.size()].first);
    const int dropped = first_key + 1022;
    tap_key(script, dropped, "v");
    const int32_t next_to_last = pool[1020 % pool.size()].second;
    const int32_t last_recorded = pool[1021 % pool.size()].second;
    // From the frame before the last key is shown.
    PanelModel recording(picture_of(sheet));
    for (int s = 9; s >= 1; --s) recording.set_speed(s);
    recording.key(next_to_last);
    recording.toggle(RECORD_BUTTON);
    Timeline t(recording);
    t.key(dropped, last_recorded);
    t.flash(dropped + 1, STOP_BUTTON);
    t.lit(dropped + 2, RECORD_BUTTON);
    t.flash(dropped + 2, STOP_BUTTON);
    // The playback runs through to the last recorded key: V never comes.
    const int play = dropped + 6;
    start_playback(script, t, play);
    t.key(play + 2, pool[0].second);
    const int last_shown = play + 2 + 2 * 1021;
    t.key(last_shown - 2, next_to_last);
    t.key(last_shown, last_recorded);
    playback_ended(t, last_shown + 1);
    script.shots(dropped - 1, dropped + 3).shots(play, play + 3).shots(last_shown - 1, last_shown + 3);
    const KtvRun run = run_ktv("full", pcx_fixture_bytes(sheet), script, NO_MOUSE);
    t.check(run, dropped - 1, dropped + 3, "full");
    t.check(run, play, play + 3, "full play");
    t.check(run, last_shown - 1, last_shown + 3, "full end");
}

TEST(KtvAnimation, TheButtonsRecordPlayLoopAndSetTheSpeedAsTheKeysDo)
{
    const PcxFixture sheet = test_sheet(512, 384, 19);
    Script script;
    PanelModel start(picture_of(sheet));
    start.pointer(160, 100);
    Timeline t(start);
    auto click_at = [&](int frame, const Rect& r) {
        const int x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        script.at(frame, "click " + std::to_string(x) + " " + std::to_string(y));
        // The pointer is placed before the retrace the move comes with.
        t.from(frame + 1, [x, y](PanelModel& m) { m.pointer(x, y); });
    };
    click_at(25, RECORD_BUTTON);
    t.lit(26, RECORD_BUTTON);
    click_at(27, TILE_KEYS[4].button);  // A
    t.key(28, 30);
    click_at(29, TILE_KEYS[9].button);  // X
    t.key(30, 45);
    click_at(31, STOP_BUTTON);
    t.lit(32, RECORD_BUTTON);
    t.flash(32, STOP_BUTTON);
    click_at(35, SPEED_RESET_BUTTON);
    t.flash(36, SPEED_RESET_BUTTON);
    click_at(39, PLUS_BUTTON);
    t.speed(40, 9);
    t.flash(40, PLUS_BUTTON);
    click_at(43, LOOP_BUTTON);
    t.lit(44, LOOP_BUTTON);
    click_at(47, PLAY_BUTTON);
    t.lit(48, PLAY_BUTTON);
    // Speed 9: ten frames a tile, A and X in turn.
    for (int round = 0; round < 2; ++round) {
        t.key(49 + 20 * round, 30);
        t.key(59 + 20 * round, 45);
    }
    // A click on stop in the second round's countdown of X.
    click_at(82, STOP_BUTTON);
    playback_ended(t, 84);
    // The loop button turns looping off again.
    click_at(88, LOOP_BUTTON);
    t.lit(89, LOOP_BUTTON);
    click_at(91, MINUS_BUTTON);
    t.speed(92, 10);
    t.flash(92, MINUS_BUTTON);
    script.shots(FIRST_LOOP_FRAME, 95);
    const KtvRun run = run_ktv("buttons", pcx_fixture_bytes(sheet), script);
    t.check(run, FIRST_LOOP_FRAME, 95, "buttons");
}

}  // namespace
}  // namespace e2e
