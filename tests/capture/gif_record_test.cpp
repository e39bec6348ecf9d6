// The GIF recorder on frames made here: what a player shows after each GIF
// frame, what the frames hold (the changed rectangle, the tables, the
// transparent index), how the display's time turns into delays, and that a
// failure leaves no file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/gif_record.h"
#include "support/child_process.h"
#include "support/gif_read.h"

namespace {

namespace fs = std::filesystem;

constexpr double MODE_13H_S = 1 / 70.086;
constexpr double UNCHAINED_S = 1 / 59.71;
constexpr int DISPOSAL_LEAVE_IN_PLACE = 1;

// Picture `n`: pixels and colours that no other n shares.
std::unique_ptr<pc::ScanFrame> picture(int n, int height = 200)
{
    auto frame = std::make_unique<pc::ScanFrame>();
    frame->graphics = true;
    frame->width = 320;
    frame->height = height;
    for (int i = 0; i < 320 * height; ++i) frame->pixels[i] = uint8_t(i % 320 + i / 320 * 3 + n * 11);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) frame->palette[i][c] = uint8_t((i + c * 7 + n) & 63);
    return frame;
}

uint8_t widened(int six) { return uint8_t((six << 2) | (six >> 4)); }

// The region of `frame` as a player must show it at `scale`: each pixel's
// colour, rows past the frame's in colour 0.
std::vector<uint8_t> rgb_of(const pc::ScanFrame& frame, GifRegion r = {}, int scale = 1)
{
    if (r.width == 0) r = GifRegion{0, 0, frame.width, frame.height};
    std::vector<uint8_t> rgb;
    for (int y = 0; y < r.height * scale; ++y)
        for (int x = 0; x < r.width * scale; ++x) {
            const int sx = r.x + x / scale, sy = r.y + y / scale;
            const uint8_t index = sy < frame.height ? frame.pixels[sy * frame.width + sx] : 0;
            for (int c = 0; c < 3; ++c) rgb.push_back(widened(frame.palette[index][c]));
        }
    return rgb;
}

class GifRecordTest : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("gif"); }

    std::vector<std::string> files() const { return file_names(dir_); }

    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

    GifAnimation read(const std::string& name) const
    {
        GifAnimation gif;
        std::string reason;
        EXPECT_TRUE(gif_read(path(name), gif, reason)) << reason;
        return gif;
    }

    std::string dir_;
};

// A run of the display: picture numbers and how many frames each shows.
struct Showing {
    int picture;
    int frames;
};

struct TimingCase {
    const char* what;
    double frame_s;
    std::vector<Showing> shown;
    std::vector<std::pair<int, int>> expected;  // GIF frames: picture and delay
};

TEST_F(GifRecordTest, DelaysCarryTheRoundingAndShortFramesJoinTheNext)
{
    const std::vector<TimingCase> cases = {
        // 99.9 ms; 114.2 ms is 1 more hundredth, too short: joined into
        // the next, which ends at 142.7 ms; the last ends at 157.0 ms.
        {"join into the next", MODE_13H_S, {{1, 7}, {2, 1}, {3, 2}, {4, 1}}, {{1, 10}, {3, 4}, {4, 2}}},
        // The last picture adds 1 hundredth: joined into the one before.
        {"last joins the one before", MODE_13H_S, {{1, 7}, {2, 1}}, {{1, 11}}},
        {"one short picture", MODE_13H_S, {{1, 1}}, {{1, 2}}},
        // A new tile every frame at 70 Hz: every other one can be shown.
        {"a tile a frame", MODE_13H_S, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{2, 3}, {4, 3}}},
        // The unchained mode's 16.7 ms frames.
        {"59.71 Hz", UNCHAINED_S, {{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {3, 3}}},
        // Frames that look alike are one.
        {"alike joined", MODE_13H_S, {{1, 3}, {1, 4}, {2, 70}}, {{1, 10}, {2, 100}}},
        // A picture that comes back, as a played sequence's tiles do.
        {"back again", MODE_13H_S, {{1, 3}, {2, 3}, {1, 3}, {2, 3}}, {{1, 4}, {2, 5}, {1, 4}, {2, 4}}},
    };
    for (const TimingCase& c : cases) {
        const std::string name = std::string(c.what) + ".gif";
        GifRecording recording;
        std::string reason;
        ASSERT_TRUE(recording.start(path(name), GifRegion{}, 1, reason)) << reason;
        double shown_s = 0;
        for (const Showing& s : c.shown)
            for (int i = 0; i < s.frames; ++i) {
                ASSERT_TRUE(recording.add_frame(*picture(s.picture), c.frame_s, reason)) << reason;
                shown_s += c.frame_s;
            }
        ASSERT_TRUE(recording.finish(reason)) << c.what << ": " << reason;

        const GifAnimation gif = read(name);
        const std::vector<GifShown> shown = gif_shown(gif);
        ASSERT_EQ(gif.frames.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const std::string tag = std::string(c.what) + " frame " + std::to_string(i);
            EXPECT_TRUE(shown[i].rgb == rgb_of(*picture(c.expected[i].first))) << tag;
            EXPECT_EQ(gif.frames[i].delay, c.expected[i].second) << tag;
        }
        EXPECT_NEAR(gif.total_hundredths() * 10.0, shown_s * 1000, 10) << c.what;
        EXPECT_EQ(recording.frames_written(), c.expected.size()) << c.what;
        EXPECT_EQ(int(recording.hundredths_written()), gif.total_hundredths()) << c.what;
    }
}

TEST_F(GifRecordTest, AFadeShowsEveryStepInItsColours)
{
    // The same pixels in 8 palettes, each shown for 3 frames (42.8 ms): the
    // colours change, the indexes do not.
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("fade.gif"), GifRegion{}, 1, reason)) << reason;
    std::vector<std::unique_ptr<pc::ScanFrame>> steps;
    for (int step = 0; step < 8; ++step) {
        steps.push_back(picture(0));
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) steps.back()->palette[i][c] = uint8_t((i + c) % 64 * step / 7);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(recording.add_frame(*steps.back(), MODE_13H_S, reason));
    }
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("fade.gif");
    const std::vector<GifShown> shown = gif_shown(gif);
    ASSERT_EQ(gif.frames.size(), 8u);
    const int expected_delays[] = {4, 5, 4, 4, 4, 5, 4, 4};  // ends at 42.8, 85.6, 128.4, ... ms
    for (int step = 0; step < 8; ++step) {
        EXPECT_TRUE(shown[size_t(step)].rgb == rgb_of(*steps[size_t(step)])) << "step " << step;
        EXPECT_EQ(gif.frames[size_t(step)].delay, expected_delays[step]) << step;
    }
    // The steps' 176 colours between them all find room in the global
    // table: no step needs a table of its own.
    for (int step = 0; step < 8; ++step) EXPECT_FALSE(gif.frames[size_t(step)].local_palette) << step;
}

TEST_F(GifRecordTest, OnlyTheChangedRectangleIsDrawnOverThePictureBefore)
{
    // Three pixels change between the pictures, at (10, 20), (40, 22) and
    // (25, 60): one frame of the rectangle around them, at scale 2.
    const auto first = picture(1);
    auto second = picture(1);
    second->pixels[20 * 320 + 10] ^= 1;
    second->pixels[22 * 320 + 40] ^= 1;
    second->pixels[60 * 320 + 25] ^= 1;
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("rect.gif"), GifRegion{}, 2, reason)) << reason;
    ASSERT_TRUE(recording.add_frame(*first, 0.1, reason));
    ASSERT_TRUE(recording.add_frame(*second, 0.1, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("rect.gif");
    ASSERT_EQ(gif.frames.size(), 2u);
    const GifFrame& f = gif.frames[1];
    EXPECT_EQ(f.disposal, DISPOSAL_LEAVE_IN_PLACE);
    EXPECT_EQ(f.left, 20);
    EXPECT_EQ(f.top, 40);
    EXPECT_EQ(f.width, 62);
    EXPECT_EQ(f.height, 82);
    const std::vector<GifShown> shown = gif_shown(gif);
    EXPECT_TRUE(shown[0].rgb == rgb_of(*first, {}, 2));
    EXPECT_TRUE(shown[1].rgb == rgb_of(*second, {}, 2));
}

TEST_F(GifRecordTest, AFrameOfIndexesCompressedBeforeIsThatCodeAgainAndNoOther)
{
    // A square drawn in one colour, then in a checker of two, then the
    // checker in new colours (a fade's step), the square again, and the
    // checker in its first colours: rectangles alike in size, the indexes
    // alike only where the pixels are, each frame as the display showed it.
    const auto base = picture(1);
    const auto with_square = [&](bool checker, int red) {
        auto frame = std::make_unique<pc::ScanFrame>(*base);
        for (int y = 30; y < 50; ++y)
            for (int x = 100; x < 120; ++x) frame->pixels[y * 320 + x] = checker && (x + y) % 2 == 0 ? 250 : 251;
        frame->palette[250][0] = uint8_t(red);
        frame->palette[251][0] = uint8_t(63 - red);
        return frame;
    };
    std::vector<std::unique_ptr<pc::ScanFrame>> shown_frames;
    shown_frames.push_back(with_square(false, 10));
    shown_frames.push_back(with_square(true, 10));
    shown_frames.push_back(with_square(true, 40));
    shown_frames.push_back(with_square(false, 10));
    shown_frames.push_back(with_square(true, 10));
    shown_frames.push_back(with_square(true, 40));
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("again.gif"), GifRegion{}, 2, reason)) << reason;
    ASSERT_TRUE(recording.add_frame(*base, 0.1, reason));
    for (const auto& frame : shown_frames) ASSERT_TRUE(recording.add_frame(*frame, 0.1, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const std::vector<GifShown> shown = gif_shown(read("again.gif"));
    ASSERT_EQ(shown.size(), shown_frames.size() + 1);
    for (size_t i = 0; i < shown_frames.size(); ++i)
        EXPECT_TRUE(shown[i + 1].rgb == rgb_of(*shown_frames[i], {}, 2)) << "frame " << i + 1;
}

TEST_F(GifRecordTest, ColoursAreComparedNotIndexes)
{
    // Entries 200 and 201 hold the same colour: a picture drawn with either
    // looks the same, and is one GIF frame. A palette change in entries the
    // pictures do not use shows nothing new either.
    auto with = [](uint8_t index, uint8_t unused_red) {
        auto frame = picture(0);
        for (int i = 0; i < 320 * 200; ++i) frame->pixels[i] = i % 7 == 0 ? index : uint8_t(i % 5);
        frame->palette[200][0] = frame->palette[201][0] = 40;
        frame->palette[200][1] = frame->palette[201][1] = 41;
        frame->palette[200][2] = frame->palette[201][2] = 42;
        frame->palette[250][0] = unused_red;
        return frame;
    };
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("alike.gif"), GifRegion{}, 1, reason)) << reason;
    ASSERT_TRUE(recording.add_frame(*with(200, 0), 0.1, reason));
    ASSERT_TRUE(recording.add_frame(*with(201, 0), 0.1, reason));
    ASSERT_TRUE(recording.add_frame(*with(201, 63), 0.1, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("alike.gif");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].delay, 30);
    EXPECT_TRUE(gif_shown(gif)[0].rgb == rgb_of(*with(201, 0)));
}

TEST_F(GifRecordTest, ColoursTakeTableEntriesAsTheyFirstAppear)
{
    // Four colours in the first picture are entries 0 to 3, whatever their
    // indexes on the display, so the indexes written are as small as can
    // be; a picture that brings a fifth gives it entry 4. Pictures of 256
    // colours of their own, more than the global table has room for, bring
    // tables of their own.
    auto four = picture(0);
    for (int i = 0; i < 320 * 200; ++i) four->pixels[i] = uint8_t(100 + i % 4);
    auto five = picture(0);
    std::memcpy(five->pixels, four->pixels, sizeof five->pixels);
    five->pixels[0] = 250;
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("few.gif"), GifRegion{}, 1, reason)) << reason;
    ASSERT_TRUE(recording.add_frame(*four, 0.1, reason));
    ASSERT_TRUE(recording.add_frame(*five, 0.1, reason));
    for (int n = 0; n < 2; ++n) {
        auto many = picture(0);
        for (int i = 0; i < 320 * 200; ++i) many->pixels[i] = uint8_t(i % 256);
        for (int i = 0; i < 256; ++i) {
            many->palette[i][0] = uint8_t(i & 63);
            many->palette[i][1] = uint8_t((i >> 6) * 8 + n * 2 + 1);
            many->palette[i][2] = 50;
        }
        ASSERT_TRUE(recording.add_frame(*many, 0.1, reason));
    }
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("few.gif");
    ASSERT_EQ(gif.frames.size(), 4u);
    const GifFrame& first = gif.frames[0];
    EXPECT_FALSE(first.local_palette);
    EXPECT_EQ(*std::max_element(first.pixels.begin(), first.pixels.end()), 3);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(first.palette[size_t(i)][size_t(c)], widened(four->palette[100 + i][c])) << i;
    const GifFrame& second = gif.frames[1];
    EXPECT_FALSE(second.local_palette);
    EXPECT_EQ(second.width * second.height, 1);
    EXPECT_EQ(second.pixels[0], 4);
    EXPECT_TRUE(gif.frames[2].local_palette);
    EXPECT_TRUE(gif.frames[3].local_palette);
    const std::vector<GifShown> shown = gif_shown(gif);
    EXPECT_TRUE(shown[1].rgb == rgb_of(*five));
}

TEST_F(GifRecordTest, PixelsThatKeepTheirColourAreTransparentWhereThatIsSmaller)
{
    // Noise, then the same noise with its corners changed: the rectangle is
    // the whole picture, and its unchanged noise costs far less as one
    // transparent index. Then everything changes: nothing can be
    // transparent.
    auto noise = picture(0);
    uint32_t seed = 12345;
    for (int i = 0; i < 320 * 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise->pixels[i] = uint8_t(seed >> 24);
    }
    auto corners = picture(0);
    std::memcpy(corners->pixels, noise->pixels, sizeof corners->pixels);
    for (int at : {0, 319, 199 * 320, 199 * 320 + 319}) corners->pixels[at] ^= 0x55;
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("clear.gif"), GifRegion{}, 1, reason)) << reason;
    ASSERT_TRUE(recording.add_frame(*noise, 0.1, reason));
    ASSERT_TRUE(recording.add_frame(*corners, 0.1, reason));
    ASSERT_TRUE(recording.add_frame(*picture(3), 0.1, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("clear.gif");
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].transparent, -1);
    EXPECT_EQ(gif.frames[1].width, 320);
    EXPECT_EQ(gif.frames[1].height, 200);
    EXPECT_GE(gif.frames[1].transparent, 0);
    EXPECT_EQ(gif.frames[2].transparent, -1);
    const std::vector<GifShown> shown = gif_shown(gif);
    EXPECT_TRUE(shown[1].rgb == rgb_of(*corners));
    EXPECT_TRUE(shown[2].rgb == rgb_of(*picture(3)));
}

TEST_F(GifRecordTest, TheScreenLoopsForeverInTheFirstFramesColours)
{
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("loop.gif"), GifRegion{}, 1, reason));
    ASSERT_TRUE(recording.add_frame(*picture(5, 240), MODE_13H_S, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("loop.gif");
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 240);
    EXPECT_TRUE(gif.loops_forever);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].left, 0);
    EXPECT_EQ(gif.frames[0].top, 0);
    EXPECT_EQ(files(), std::vector<std::string>{"loop.gif"});
}

TEST_F(GifRecordTest, ARegionScaledByNearestNeighbour)
{
    struct RegionCase {
        GifRegion region;
        int scale;
        int frame_height;
    };
    const RegionCase cases[] = {
        {{62, 41, 64, 64}, 1, 200},   // the tile view
        {{0, 0, 320, 200}, 2, 200},   // the panel, as the window's F12 records it
        {{300, 190, 20, 50}, 3, 200}, // rows past a 200-row display show colour 0
        {{1, 2, 3, 4}, 8, 240},
    };
    int n = 0;
    for (const RegionCase& c : cases) {
        const std::string name = "region" + std::to_string(n++) + ".gif";
        const auto frame = picture(n, c.frame_height);
        GifRecording recording;
        std::string reason;
        ASSERT_TRUE(recording.start(path(name), c.region, c.scale, reason));
        ASSERT_TRUE(recording.add_frame(*frame, MODE_13H_S, reason));
        ASSERT_TRUE(recording.finish(reason)) << reason;
        const GifAnimation gif = read(name);
        ASSERT_EQ(gif.width, c.region.width * c.scale) << name;
        ASSERT_EQ(gif.height, c.region.height * c.scale) << name;
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_TRUE(gif_shown(gif)[0].rgb == rgb_of(*frame, c.region, c.scale)) << name;
    }
}

TEST_F(GifRecordTest, ADelayPastTheFieldIsTheSamePictureAgain)
{
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("long.gif"), GifRegion{}, 1, reason));
    ASSERT_TRUE(recording.add_frame(*picture(1), 700.0, reason));
    ASSERT_TRUE(recording.add_frame(*picture(2), MODE_13H_S, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("long.gif");
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].delay, 35001);
    EXPECT_EQ(gif.frames[1].delay, 35000);
    const std::vector<GifShown> shown = gif_shown(gif);
    EXPECT_TRUE(shown[1].rgb == shown[0].rgb);
    EXPECT_EQ(gif.total_hundredths(), 70001);
}

TEST_F(GifRecordTest, TextModeShowsNothingAndANameNeedsAPicture)
{
    pc::ScanFrame text;
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("text.gif"), GifRegion{}, 1, reason));
    EXPECT_TRUE(recording.active());
    ASSERT_TRUE(recording.add_frame(text, MODE_13H_S, reason));
    EXPECT_FALSE(recording.has_picture());
    EXPECT_FALSE(recording.finish(reason));
    EXPECT_EQ(reason, "no picture was shown");
    EXPECT_FALSE(recording.active());
    EXPECT_TRUE(files().empty());

    // Text-mode frames between pictures add no time.
    ASSERT_TRUE(recording.start(path("between.gif"), GifRegion{}, 1, reason));
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(recording.add_frame(*picture(1), MODE_13H_S, reason));
    EXPECT_TRUE(recording.has_picture());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(recording.add_frame(text, MODE_13H_S, reason));
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(recording.add_frame(*picture(1), MODE_13H_S, reason));
    ASSERT_TRUE(recording.finish(reason)) << reason;
    const GifAnimation gif = read("between.gif");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].delay, 20);
}

TEST_F(GifRecordTest, AFailureSaysWhyAndLeavesNoFile)
{
    GifRecording recording;
    std::string reason;
    EXPECT_FALSE(recording.start(path("missing/x.gif"), GifRegion{}, 1, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(recording.active());

    // A directory in the way is refused before anything is written.
    fs::create_directories(fs::path(dir_) / "taken.gif" / "inside");
    EXPECT_FALSE(recording.start(path("taken.gif"), GifRegion{}, 1, reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(files(), std::vector<std::string>{"taken.gif"});

    // One that comes while the recording runs: the rename fails.
    fs::remove_all(fs::path(dir_) / "taken.gif");
    ASSERT_TRUE(recording.start(path("taken.gif"), GifRegion{}, 1, reason)) << reason;
    fs::create_directories(fs::path(dir_) / "taken.gif" / "inside");
    ASSERT_TRUE(recording.add_frame(*picture(1), MODE_13H_S, reason));
    reason.clear();
    EXPECT_FALSE(recording.finish(reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(files(), std::vector<std::string>{"taken.gif"});

    // Abandoned unfinished: nothing stays.
    {
        GifRecording dropped;
        ASSERT_TRUE(dropped.start(path("dropped.gif"), GifRegion{}, 1, reason));
        ASSERT_TRUE(dropped.add_frame(*picture(1), MODE_13H_S, reason));
    }
    EXPECT_EQ(files(), std::vector<std::string>{"taken.gif"});
}

TEST_F(GifRecordTest, AWriteThatFailsEndsTheRecordingWithTheReason)
{
    // A file size limit stands in for a full disk. Each test has its own
    // process, so the limit goes with it.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    GifRecording recording;
    std::string reason;
    ASSERT_TRUE(recording.start(path("full.gif"), GifRegion{}, 8, reason)) << reason;
    bool failed = false;
    for (int n = 0; n < 40 && !failed; ++n) failed = !recording.add_frame(*picture(n), 1.0, reason);
    if (!failed) failed = !recording.finish(reason);
    EXPECT_TRUE(failed);
    EXPECT_EQ(reason, "File too large");
    EXPECT_FALSE(recording.active());
    EXPECT_TRUE(files().empty());
}

}  // namespace
