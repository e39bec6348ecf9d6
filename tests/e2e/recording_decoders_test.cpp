// Recordings as the software people view them with decodes them: FFmpeg,
// and Chromium's own image decoder. Three runs, each shot frame by frame: a
// looping playback of the whole panel at scale 2 (changed rectangles and
// transparent pixels), the start with its fade-in (colours that change
// without their pixels), and kinetta's unchained display. Every frame a
// decoder gives must be one the display showed, pixel for pixel and in the
// display's order, and its times must add up to the display's within
// 10 ms. Chromium starts once for all three.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/kinetta_run.h"
#include "e2e/recording_model.h"
#include "e2e/viewer_model.h"
#include "support/gif_decoders.h"

namespace e2e {
namespace {

struct Recorded {
    std::string what;
    std::string gif;
    std::vector<Seen> display;  // every frame the display showed while recording
    Rectangle rectangle;
    int scale;
    double hz;
};

// The decoder's frames against the display's: each one of them, found in
// order, and the time of them all.
void expect_displayed(const DecodedGif& decoded, const Recorded& r, const std::string& decoder)
{
    SCOPED_TRACE(decoder + ", " + r.what);
    EXPECT_EQ(decoded.width, r.rectangle.width * r.scale);
    EXPECT_EQ(decoded.height, r.rectangle.height * r.scale);
    ASSERT_FALSE(decoded.frames.empty());
    size_t at = 0;
    double seconds = 0;
    for (size_t i = 0; i < decoded.frames.size(); ++i) {
        while (at < r.display.size() && r.display[at] != decoded.frames[i].rgb) ++at;
        ASSERT_LT(at, r.display.size()) << "frame " << i << " is no frame the display showed from there on";
        seconds += decoded.frames[i].seconds;
    }
    EXPECT_NEAR(seconds * 1000, r.display.size() / r.hz * 1000, 10);
}

// The three recordings, made once for all the decoders.
const std::vector<Recorded>& recordings()
{
    static const std::vector<Recorded> made = [] {
        std::vector<Recorded> all;
        {
            // The whole panel at twice its size, as F12 records it.
            const KtvRun run = run_ktv("decoders-play", pcx_fixture_bytes(test_sheet(512, 384, 51)),
                                       looping_playback("record panel.gif 0 0 320 200 2"), {"--no-mouse"});
            EXPECT_EQ(run.result.status, 0) << run.result.err;
            all.push_back({"playback", run.dir + "/panel.gif",
                           shots_seen(run.dir, PLAYBACK_FIRST, PLAYBACK_LAST, Rectangle{}, 2), Rectangle{}, 2,
                           MODE_13H_HZ});
        }
        {
            // From the first frame: the black fade, the panel's fade-in.
            Script script;
            script.at(0, "record start.gif").at(30, "key tap w").at(41, "record stop");
            script.shots(1, 40).quit_at(50);
            const KtvRun run = run_ktv("decoders-fade", pcx_fixture_bytes(test_sheet(512, 384, 52)), script,
                                       {"--no-mouse"});
            EXPECT_EQ(run.result.status, 0) << run.result.err;
            all.push_back({"fade", run.dir + "/start.gif", shots_seen(run.dir, 1, 40, Rectangle{}, 1), Rectangle{},
                           1, MODE_13H_HZ});
        }
        {
            Script script;
            script.at(5, "record all.gif").at(6, "type w").at(20, "type c").at(46, "record stop");
            script.shots(5, 45).at(50, "key tap esc").end_at(52);
            const KinettaRun run = run_kinetta("decoders-kinetta", pcx_fixture_bytes(test_sheet(256, 256, 53)), script);
            EXPECT_EQ(run.result.status, 0) << run.result.err;
            const Rectangle all_of_it{0, 0, KW, KH};
            all.push_back({"kinetta", run.dir + "/all.gif", shots_seen(run.dir, 5, 45, all_of_it, 1), all_of_it, 1,
                           UNCHAINED_HZ});
        }
        return all;
    }();
    return made;
}

TEST(RecordingDecoders, FfmpegShowsTheDisplaysFrames)
{
    const std::string missing = ffmpeg_missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    for (const Recorded& r : recordings()) {
        DecodedGif decoded;
        std::string reason;
        ASSERT_TRUE(ffmpeg_decode(r.gif, decoded, reason)) << r.what << ": " << reason;
        expect_displayed(decoded, r, "ffmpeg");
    }
}

TEST(RecordingDecoders, ChromiumShowsTheDisplaysFrames)
{
    const std::string missing = chromium_missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::vector<std::string> paths;
    for (const Recorded& r : recordings()) paths.push_back(r.gif);
    std::vector<DecodedGif> decoded;
    std::string reason;
    ASSERT_TRUE(chromium_decode(paths, decoded, reason)) << reason;
    for (size_t i = 0; i < paths.size(); ++i) expect_displayed(decoded[i], recordings()[i], "chromium");
}

}  // namespace
}  // namespace e2e
