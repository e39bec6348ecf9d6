// Lines against their exact pixels, and every line of a random sample
// against what any line must be: one pixel per step of its long axis, both
// ends drawn, no gaps, the same pixels whichever end it starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sprites/line.h"

namespace {

constexpr int W = 320, H = 200;
constexpr uint8_t BACKGROUND = 0xEE;

using Pixels = std::vector<std::pair<int, int>>;

struct Canvas {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(W) * H, BACKGROUND);

    void line(int x1, int y1, int x2, int y2, int32_t colour) { draw_line(x1, y1, x2, y2, colour, bytes.data()); }

    // The pixels not of the background, in the order of the line's long
    // axis: x-major lines by x, the others by y.
    Pixels drawn(bool x_major) const
    {
        Pixels p;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (bytes[size_t(y) * W + size_t(x)] != BACKGROUND) p.emplace_back(x, y);
        std::sort(p.begin(), p.end(), [x_major](const auto& a, const auto& b) {
            return x_major ? a.first < b.first : a.second < b.second;
        });
        return p;
    }
};

Pixels sorted(Pixels p)
{
    std::sort(p.begin(), p.end());
    return p;
}

struct LineCase {
    int x1, y1, x2, y2;
    Pixels pixels;
};

class LinePixels : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinePixels, AreExactlyThoseOfTheRunSlices)
{
    const LineCase& c = GetParam();
    Canvas canvas;
    canvas.line(c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(sorted(canvas.drawn(true)), sorted(c.pixels));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinePixels,
    ::testing::Values(
        // x-major: runs of 1 and 2 at the ends and full runs between
        LineCase{0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        // no remainder and an even step: the initial run gives a pixel away
        LineCase{0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // one row step: only the initial and the final run
        LineCase{0, 0, 6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        LineCase{0, 0, 7, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
        // an odd whole step leaves the odd pixel to the full runs
        LineCase{0, 0, 9, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 3}}},
        // y-major
        LineCase{0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        LineCase{10, 10, 11, 16, {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}, {11, 15}, {11, 16}}},
        // drawn from the upper end, whichever was given first
        LineCase{5, 3, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}},
        // the speed dial's needle toward the upper right, drawn leftwards
        LineCase{17, 125, 27, 120,
                 {{27, 120}, {26, 121}, {25, 121}, {24, 122}, {23, 122}, {22, 123}, {21, 123}, {20, 124},
                  {19, 124}, {18, 125}, {17, 125}}},
        // the three lines without an error term
        LineCase{3, 7, 3, 10, {{3, 7}, {3, 8}, {3, 9}, {3, 10}}},
        LineCase{3, 10, 3, 7, {{3, 7}, {3, 8}, {3, 9}, {3, 10}}},
        LineCase{8, 4, 4, 4, {{4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
        LineCase{4, 4, 8, 4, {{4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}},
        LineCase{10, 10, 7, 13, {{10, 10}, {9, 11}, {8, 12}, {7, 13}}},
        LineCase{7, 13, 10, 10, {{10, 10}, {9, 11}, {8, 12}, {7, 13}}},
        LineCase{20, 20, 22, 22, {{20, 20}, {21, 21}, {22, 22}}},
        LineCase{319, 199, 319, 199, {{319, 199}}},
        LineCase{0, 0, 319, 0, [] {
                     Pixels p;
                     for (int x = 0; x < 320; ++x) p.emplace_back(x, 0);
                     return p;
                 }()}),
    [](const ::testing::TestParamInfo<LineCase>& line) {
        const LineCase& c = line.param;
        return std::to_string(c.x1) + "_" + std::to_string(c.y1) + "_to_" + std::to_string(c.x2) + "_" +
               std::to_string(c.y2);
    });

TEST(Line, StoresOnlyTheLowByteOfTheColour)
{
    Canvas canvas;
    canvas.line(1, 1, 3, 2, 0x1A7);
    EXPECT_EQ(canvas.bytes[size_t(1) * W + 1], 0xA7);
    EXPECT_EQ(canvas.bytes[size_t(2) * W + 3], 0xA7);
}

// Any line: max(dx, dy) + 1 pixels from one end to the other, each a step
// of the long axis from the last and touching it, the same pixels drawn
// from either end, and erased exactly by drawing it again in colour 0. And
// each pixel the nearest to the ideal line, a half rounded away from the
// upper end: what the runs and their two corrections add up to.
TEST(Line, EveryRandomLineIsUnbrokenEndToEndAndTheSameBothWays)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 4000; ++i) {
        const int x1 = int(rng() % W), y1 = int(rng() % H);
        // Short lines half the time: their slopes are the varied ones.
        const int reach = i % 2 == 0 ? 12 : 400;
        const int x2 = std::clamp(x1 + int(rng() % (2 * reach + 1)) - reach, 0, W - 1);
        const int y2 = std::clamp(y1 + int(rng() % (2 * reach + 1)) - reach, 0, H - 1);
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        const bool x_major = dx >= dy;

        Canvas forward, backward;
        forward.line(x1, y1, x2, y2, 200);
        backward.line(x2, y2, x1, y1, 200);
        const Pixels p = forward.drawn(x_major);
        SCOPED_TRACE(::testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
        ASSERT_EQ(int(p.size()), std::max(dx, dy) + 1);
        const std::pair<int, int> a{x1, y1}, b{x2, y2};
        ASSERT_TRUE((p.front() == a && p.back() == b) || (p.front() == b && p.back() == a));
        for (size_t k = 1; k < p.size(); ++k) {
            const int step_x = std::abs(p[k].first - p[k - 1].first);
            const int step_y = std::abs(p[k].second - p[k - 1].second);
            ASSERT_EQ(x_major ? step_x : step_y, 1) << "pixel " << k;
            ASSERT_LE(x_major ? step_y : step_x, 1) << "pixel " << k;
        }
        ASSERT_EQ(forward.bytes, backward.bytes);
        const int top_x = y1 <= y2 ? x1 : x2, top_y = std::min(y1, y2);
        const int major = std::max(dx, dy), minor = std::min(dx, dy);
        for (const auto& [x, y] : p) {
            const int k = x_major ? std::abs(x - top_x) : y - top_y;
            const int across = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
            ASSERT_EQ(x_major ? y - top_y : std::abs(x - top_x), across) << "(" << x << "," << y << ")";
        }

        forward.line(x1, y1, x2, y2, 0);
        for (const auto& [x, y] : p) ASSERT_EQ(forward.bytes[size_t(y) * W + size_t(x)], 0);
        ASSERT_EQ(forward.drawn(x_major).size(), p.size());
    }
}

}  // namespace
