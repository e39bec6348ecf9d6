// GIF recordings of headless runs, read back with giflib and compared with
// the shots of the same frames: what a player shows after every GIF frame,
// and its delay, as the display showed it, a fade whole, frames alike
// joined, the total time, a recording still open when the run ends kept,
// by a signal too, kinetta's frame rate, and a recording that cannot be
// written told without ending the run.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/recording_model.h"
#include "e2e/viewer_model.h"
#include "support/gif_read.h"

namespace e2e {
namespace {

GifAnimation read_gif(const std::string& path)
{
    GifAnimation gif;
    std::string reason;
    EXPECT_TRUE(gif_read(path, gif, reason)) << path << ": " << reason;
    return gif;
}

// The GIF against the shots of frames first..last, the rectangle at scale:
// what a player shows after each frame, and its delay.
void expect_gif_of_shots(const std::string& gif_path, const std::string& shot_dir, int first, int last,
                         const Rectangle& r, int scale, double hz)
{
    const std::vector<ExpectedFrame> expected = expected_gif(shots_seen(shot_dir, first, last, r, scale), hz);
    const GifAnimation gif = read_gif(gif_path);
    EXPECT_EQ(gif.width, r.width * scale);
    EXPECT_EQ(gif.height, r.height * scale);
    EXPECT_TRUE(gif.loops_forever);
    const std::vector<GifShown> shown = gif_shown(gif);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(shown[i].rgb == expected[i].seen) << "pixels of frame " << i;
        EXPECT_EQ(shown[i].delay, expected[i].delay) << "frame " << i;
    }
    // The whole time as the display's, within 10 ms.
    EXPECT_NEAR(gif.total_hundredths() * 10.0, (last - first + 1) / hz * 1000, 10);
}

TEST(Recording, TheStartWithItsFadeInEveryFrameAsItsShotShowsIt)
{
    // From the first frame: the black fade, the panel's 20-step fade-in,
    // then a quadrant and two tiles; frames alike stand still between.
    Script script;
    script.at(0, "record start.gif");
    script.at(30, "key tap 2").at(34, "key tap w").at(35, "key tap e").at(61, "record stop");
    script.shots(1, 60).quit_at(70);
    const KtvRun run = run_ktv("record-start", pcx_fixture_bytes(test_sheet(512, 384, 40)), script, {"--no-mouse"});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, panel_note("sheet.pcx"));
    expect_gif_of_shots(run.dir + "/start.gif", run.dir, 1, 60, Rectangle{}, 1, MODE_13H_HZ);
}

TEST(Recording, APlaybackOfTheTileViewAtScaleTwo)
{
    // A new tile every two frames, in GIF delays of 3, 3 and 2 hundredths.
    const KtvRun run = run_ktv("record-tile", pcx_fixture_bytes(test_sheet(512, 384, 41)),
                               looping_playback("record tile.gif 62 41 64 64 2"), {"--no-mouse"});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    expect_gif_of_shots(run.dir + "/tile.gif", run.dir, PLAYBACK_FIRST, PLAYBACK_LAST, Rectangle{62, 41, 64, 64}, 2,
                        MODE_13H_HZ);
    EXPECT_GE(read_gif(run.dir + "/tile.gif").frames.size(), 16u);
}

TEST(Recording, KinettasFramesLastAsTheUnchainedModesRefresh)
{
    Script script;
    script.at(5, "record all.gif").at(6, "type w").at(20, "type c").at(66, "record stop");
    script.shots(5, 65).at(70, "key tap esc").end_at(72);
    const KinettaRun run = run_kinetta("record-kinetta", pcx_fixture_bytes(test_sheet(256, 256, 42)), script);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    expect_gif_of_shots(run.dir + "/all.gif", run.dir, 5, 65, Rectangle{0, 0, KW, KH}, 1, UNCHAINED_HZ);
}

// The last frame with a picture among the shots from `first` on: after it
// the program is in text mode, or ended.
int last_picture(const std::string& dir, int first)
{
    int f = first;
    while (!file_bytes(dir + "/f" + std::to_string(f + 1) + ".png").empty()) ++f;
    return f;
}

TEST(Recording, ARecordingOpenWhenTheRunEndsIsKept)
{
    struct Ending {
        const char* how;
        int status;
        std::function<void(Script&)> end;
        int last_frame;  // the run's last frame
    };
    const std::vector<Ending> endings = {
        // The program quits: its fade-out is the last of the picture.
        {"esc", 0, [](Script& s) { s.quit_at(40); }, 100},
        {"quit", 0, [](Script& s) { s.at(50, "quit"); }, 50},
        {"the script ran out", 3, [](Script& s) { s.end_at(45); }, 45},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.how);
        Script script;
        script.at(30, "record open.gif");
        script.shots(30, e.last_frame);
        e.end(script);
        const KtvRun run = run_ktv("record-open", pcx_fixture_bytes(test_sheet(512, 384, 43)), script, {"--no-mouse"});
        EXPECT_EQ(run.result.status, e.status) << run.result.err;
        const int last = last_picture(run.dir, 30);
        if (e.status == 0 && e.last_frame == 100) EXPECT_GT(last, 70);  // the fade-out is in
        else EXPECT_EQ(last, e.last_frame);
        expect_gif_of_shots(run.dir + "/open.gif", run.dir, 30, last, Rectangle{}, 1, MODE_13H_HZ);
    }
}

// SIGINT, SIGTERM or SIGHUP during a recording, on the wall clock as a
// person or a batch tool would send it: the run ends as at a `quit`, with
// the recording whole up to the last frame shown and no temporary file
// left, and the process then by that signal. kinetta waits in a console
// read, which the signal must end as well.
struct SignalCase {
    const char* name;
    int signal;
    bool kinetta;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class RecordingSignalled : public testing::TestWithParam<SignalCase> {};

TEST_P(RecordingSignalled, EndsTheRunAsQuitDoesThenTheProcessByTheSignal)
{
    const SignalCase& c = GetParam();
    constexpr int FIRST = 30, SEND_AT = 45, LAST_SHOT = 150;
    Script script;
    script.at(FIRST, "record open.gif").shots(FIRST, LAST_SHOT).end_at(100000);
    const std::string dir = make_temp_dir("record-signal");
    write_file(dir + "/sheet.pcx", pcx_fixture_bytes(test_sheet(c.kinetta ? 256 : 512, c.kinetta ? 256 : 384, 45)));
    write_file(dir + "/script.txt", script.text());

    ChildOptions child;
    child.working_dir = dir;
    child.timeout_s = 60;
    const ChildResult result = run_child_meanwhile(
        {c.kinetta ? KINETTA_BIN : KTV_BIN, "--headless", "--realtime", "--script", "script.txt", "sheet.pcx"}, child,
        [&](int pid) {
            EXPECT_TRUE(wait_for_file(dir + "/f" + std::to_string(SEND_AT) + ".png", 30)) << dir;
            kill(pid, c.signal);
        });

    EXPECT_EQ(result.signal, c.signal) << "status " << result.status << ": " << result.err;
    const int last = last_picture(dir, FIRST);
    ASSERT_LT(last, LAST_SHOT) << "the signal came too late for the test";
    std::string not_taken = c.kinetta ? "" : panel_note("sheet.pcx");
    for (int f = last + 1; f <= LAST_SHOT; ++f)
        not_taken += std::string(c.kinetta ? "kinetta" : "ktv") + ": shot 'f" + std::to_string(f) + ".png' at frame " +
                     std::to_string(f) + ": not taken, the run ended at frame " + std::to_string(last) + "\n";
    EXPECT_EQ(result.err, not_taken);
    // What the program wrote before is not lost in a buffer.
    EXPECT_EQ(result.out, c.kinetta ? "" : FPU_LINE);
    if (c.kinetta) expect_gif_of_shots(dir + "/open.gif", dir, FIRST, last, Rectangle{0, 0, KW, KH}, 1, UNCHAINED_HZ);
    else expect_gif_of_shots(dir + "/open.gif", dir, FIRST, last, Rectangle{}, 1, MODE_13H_HZ);
    // Nothing more: no temporary file of the recording or of a shot.
    std::vector<std::string> files = {"open.gif", "script.txt", "sheet.pcx"};
    for (int f = FIRST; f <= last; ++f) files.push_back("f" + std::to_string(f) + ".png");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(file_names(dir), files);
}

INSTANTIATE_TEST_SUITE_P(EachSignal, RecordingSignalled,
                         testing::Values(SignalCase{"KtvSigint", SIGINT, false}, SignalCase{"KtvSigterm", SIGTERM, false},
                                         SignalCase{"KtvSighup", SIGHUP, false},
                                         SignalCase{"KinettaInAConsoleReadSigterm", SIGTERM, true}),
                         [](const testing::TestParamInfo<SignalCase>& c) { return std::string(c.param.name); });

// The run then ends with a status of its own, 4, in place of the 0 of its
// `quit`, so that a batch run knows its output is not all there.
TEST(Recording, ARecordingThatCannotBeWrittenIsToldAndTheRunGoesOn)
{
    Script script;
    script.at(30, "record missing/x.gif").at(40, "record stop").shot(45).quit_at(50);
    const KtvRun run = run_ktv("record-unwritable", pcx_fixture_bytes(test_sheet(512, 384, 44)), script);
    EXPECT_EQ(run.result.status, 4);
    EXPECT_EQ(run.result.err, panel_note("sheet.pcx") +
                                  "ktv: record 'missing/x.gif' at frame 30: cannot write: No such file or directory\n");
    EXPECT_FALSE(file_bytes(run.dir + "/f45.png").empty());
    EXPECT_EQ(run.result.out.rfind(FPU_LINE, 0), 0u);
}

}  // namespace
}  // namespace e2e
