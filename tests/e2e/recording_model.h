// What a GIF recording of a headless run must show, worked out from the
// shots of the same frames: the display's pictures in the recorded
// rectangle, as colours, and the GIF frames and delays the rules make of
// them, and the playback two of the tests record.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "e2e/viewer_model.h"
#include "support/png_read.h"

namespace e2e {

constexpr double MODE_13H_HZ = 70.086;
constexpr double UNCHAINED_HZ = 59.71;

struct Rectangle {
    int x = 0, y = 0, width = W, height = H;
};

// A picture as a player must show it: the rectangle of a shot at the
// recording's scale, each pixel's colour, 8-bit RGB row by row.
using Seen = std::vector<uint8_t>;

inline Seen seen_in(const PngPicture& shot, const Rectangle& r, int scale)
{
    Seen s;
    s.reserve(size_t(r.width * scale) * size_t(r.height * scale) * 3);
    for (int y = 0; y < r.height * scale; ++y)
        for (int x = 0; x < r.width * scale; ++x) {
            const uint8_t index = shot.pixels[size_t(r.y + y / scale) * size_t(shot.width) + size_t(r.x + x / scale)];
            s.insert(s.end(), shot.palette[index].begin(), shot.palette[index].end());
        }
    return s;
}

// The shots f<first>.png .. f<last>.png of a run's directory, as seen.
inline std::vector<Seen> shots_seen(const std::string& dir, int first, int last, const Rectangle& r, int scale)
{
    std::vector<Seen> frames;
    for (int f = first; f <= last; ++f) {
        PngPicture shot;
        EXPECT_TRUE(png_read_indexed(dir + "/f" + std::to_string(f) + ".png", shot)) << f;
        frames.push_back(shot.pixels.empty() ? Seen{} : seen_in(shot, r, scale));
    }
    return frames;
}

struct ExpectedFrame {
    Seen seen;
    int delay;
};

// What the GIF of these frames must hold, worked out from the rules: runs
// of frames that look alike are one picture; a picture's delay is the
// display's time at its end in hundredths, rounded, less the delays before
// it; one of less than 2 goes into the next (the last into the one before).
inline std::vector<ExpectedFrame> expected_gif(const std::vector<Seen>& frames, double hz)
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

// Four tiles into a sequence, played in a loop at the fastest speed (a new
// tile every two frames) and recorded by `record` from frame 57 to 96, each
// of them shot; the playback stopped and the program quit after.
constexpr int PLAYBACK_FIRST = 57, PLAYBACK_LAST = 96;
inline Script looping_playback(const std::string& record)
{
    Script script;
    for (int i = 0; i < 9; ++i) script.at(24 + 2 * i, "key tap equals");
    script.at(44, "key tap rbracket").at(46, "type qwer").at(54, "key tap lbracket");
    script.at(56, "key tap p").at(58, "key tap capslock");
    script.at(PLAYBACK_FIRST, record).at(PLAYBACK_LAST + 1, "record stop");
    script.shots(PLAYBACK_FIRST, PLAYBACK_LAST).at(PLAYBACK_LAST + 2, "key tap lbracket").quit_at(PLAYBACK_LAST + 6);
    return script;
}

}  // namespace e2e
