// GIF recordings of headless runs, read back with giflib and compared with
// the shots of the same frames: every GIF frame's pixels, colours and delay
// as the display showed them, a fade whole, frames alike joined, the total
// time, a recording still open when the run ends kept, by a signal too,
// kinetta's frame rate, and a recording that cannot be written told
// without ending the run.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/viewer_model.h"
#include "support/gif_read.h"

namespace e2e {
namespace {

constexpr double MODE_13H_HZ = 70.086;
constexpr double UNCHAINED_HZ = 59.71;

struct Rectangle {
    int x = 0, y = 0, width = W, height = H;
};

// A picture as a recording holds it: the rectangle's indexes and the
// frame's colours.
struct Seen {
    std::vector<uint8_t> pixels;
    std::vector<std::array<uint8_t, 3>> palette;
    bool operator==(const Seen& other) const { return pixels == other.pixels && palette == other.palette; }
};

Seen seen_in(const PngPicture& shot, const Rectangle& r)
{
    Seen s;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) s.pixels.push_back(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    s.palette = shot.palette;
    return s;
}

struct ExpectedFrame {
    Seen seen;
    int delay;
};

// What the GIF of these frames must hold, worked out from the rules: runs
// of frames alike are one picture; a picture's delay is the display's time
// at its end in hundredths, rounded, less the delays before it; one of
// less than 2 goes into the next (the last into the one before).
std::vector<ExpectedFrame> expected_gif(const std::vector<Seen>& frames, double hz)
{
    std::vector<std::pair<Seen, int>> runs;
    for (const Seen& s : frames) {
        if (!runs.empty() && runs.back().first == s) ++runs.back().second;
        else runs.push_back({s, 1});
    }
    std::vector<ExpectedFrame> gif;
    int shown = 0, given = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        shown += runs[i].second;
        const int total = int(std::llround(shown / hz * 100));
        const int delay = total - given;
        const bool last = i + 1 == runs.size();
        if (delay < 2 && !last) continue;
        if (delay < 2 && !gif.empty()) {
            gif.back().delay += delay;
            given = total;
        } else {
            gif.push_back({runs[i].first, std::max(delay, 2)});
            given += std::max(delay, 2);
        }
    }
    return gif;
}

GifAnimation read_gif(const std::string& path)
{
    GifAnimation gif;
    std::string reason;
    EXPECT_TRUE(gif_read(path, gif, reason)) << path << ": " << reason;
    return gif;
}

// The GIF against the shots of frames first..last, the rectangle at scale.
void expect_gif_of_shots(const std::string& gif_path, const std::string& shot_dir, int first, int last,
                         const Rectangle& r, int scale, double hz)
{
    std::vector<Seen> frames;
    for (int f = first; f <= last; ++f) {
        PngPicture shot;
        ASSERT_TRUE(png_read_indexed(shot_dir + "/f" + std::to_string(f) + ".png", shot)) << f;
        frames.push_back(seen_in(shot, r));
    }
    const std::vector<ExpectedFrame> expected = expected_gif(frames, hz);
    const GifAnimation gif = read_gif(gif_path);
    EXPECT_EQ(gif.width, r.width * scale);
    EXPECT_EQ(gif.height, r.height * scale);
    EXPECT_TRUE(gif.loops_forever);
    ASSERT_EQ(gif.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const GifFrame& f = gif.frames[i];
        ASSERT_EQ(f.pixels.size(), size_t(gif.width) * size_t(gif.height)) << i;
        EXPECT_EQ(f.palette, expected[i].seen.palette) << "frame " << i;
        EXPECT_EQ(f.delay, expected[i].delay) << "frame " << i;
        bool same = true;
        for (int y = 0; y < gif.height && same; ++y)
            for (int x = 0; x < gif.width && same; ++x)
                same = f.pixels[size_t(y) * size_t(gif.width) + size_t(x)] ==
                       expected[i].seen.pixels[size_t(y / scale) * size_t(r.width) + size_t(x / scale)];
        EXPECT_TRUE(same) << "pixels of frame " << i;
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
    // Four tiles into a sequence, played in a loop at the fastest speed: a
    // new tile every two frames, in GIF delays of 3, 3 and 2 hundredths.
    Script script;
    for (int i = 0; i < 9; ++i) script.at(24 + 2 * i, "key tap equals");
    script.at(44, "key tap rbracket").at(46, "type qwer").at(54, "key tap lbracket");
    script.at(56, "key tap p").at(58, "key tap capslock");
    script.at(57, "record tile.gif 62 41 64 64 2").at(97, "record stop");
    script.shots(57, 96).at(98, "key tap lbracket").quit_at(102);
    const KtvRun run = run_ktv("record-tile", pcx_fixture_bytes(test_sheet(512, 384, 41)), script, {"--no-mouse"});
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    expect_gif_of_shots(run.dir + "/tile.gif", run.dir, 57, 96, Rectangle{62, 41, 64, 64}, 2, MODE_13H_HZ);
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
