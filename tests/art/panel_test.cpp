// The control panel keeps every place the viewer draws into or clicks on.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "art/picture_reader.h"

namespace {

struct Box {
    const char* name;
    int x0, y0, x1, y1;
};

// The panel's buttons as the viewer hit-tests and highlights them (the
// thumbnail's quarters are click areas but no buttons: they hold the
// thumbnail).
const Box BUTTONS[] = {
    {"Q", 63, 115, 76, 128},      {"W", 79, 115, 92, 128},       {"E", 95, 115, 108, 128},
    {"R", 111, 115, 124, 128},    {"A", 63, 131, 76, 144},       {"S", 79, 131, 92, 144},
    {"D", 95, 131, 108, 144},     {"F", 111, 131, 124, 144},     {"Z", 63, 147, 76, 160},
    {"X", 79, 147, 92, 160},      {"C", 95, 147, 108, 160},      {"V", 111, 147, 124, 160},
    {"play", 63, 171, 92, 184},   {"stop", 95, 171, 124, 184},   {"record", 127, 171, 156, 184},
    {"1", 137, 147, 166, 160},    {"2", 169, 147, 198, 160},     {"3", 201, 147, 230, 160},
    {"4", 233, 147, 262, 160},    {"reload", 169, 171, 198, 184}, {"quit", 201, 171, 230, 184},
    {"help", 233, 171, 262, 184}, {"title bar", 62, 13, 263, 30}, {"loop", 22, 146, 43, 160},
    {"plus", 33, 115, 43, 123},   {"minus", 33, 126, 43, 134},   {"speed reset", 22, 137, 43, 143},
    {"directory", 22, 171, 43, 184},
};

class Panel : public testing::Test {
protected:
    static void SetUpTestSuite() { panel = read_picture(art_path("viewer/art/panel.pcx")); }
    void SetUp() override { ASSERT_TRUE(panel.ok); }
    static Picture panel;
};
Picture Panel::panel;

// ---- The needle, worked out as the viewer draws it -------------------------

std::pair<int, int> needle_end(int speed)
{
    const double a = speed * 6.283184 / 70.0;
    return {int(std::sin(a) * 10.0 + 17.0), int(std::cos(a) * 10.0 + 125.0)};
}

// The run-sliced line from the upper end point down: one run per row (x
// major) or per column (y major), the first and last runs half a step.
std::vector<std::pair<int, int>> line(int x1, int y1, int x2, int y2)
{
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    std::vector<std::pair<int, int>> out;
    const int step = x2 < x1 ? -1 : 1;
    const int dx = std::abs(x2 - x1), dy = y2 - y1;
    int x = x1, y = y1;
    if (dx == 0 || dy == 0 || dx == dy) {
        for (int i = 0; i <= std::max(dx, dy); ++i)
            out.push_back({x1 + (dx == 0 ? 0 : step * i), y1 + (dy == 0 ? 0 : i)});
        return out;
    }
    const bool x_major = dx > dy;
    const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
    const int whole = major / minor;
    int error = major % minor - 2 * minor;
    int first = whole / 2 + 1;
    if (major % minor == 0 && whole % 2 == 0) --first;
    if (whole % 2 == 1) error += minor;
    std::vector<int> runs = {first};
    for (int i = 0; i < minor - 1; ++i) {
        error += 2 * (major % minor);
        runs.push_back(error > 0 ? whole + 1 : whole);
        if (error > 0) error -= 2 * minor;
    }
    runs.push_back(whole / 2 + 1);
    for (int run : runs) {
        for (int i = 0; i < run; ++i) {
            out.push_back({x, y});
            if (x_major) x += step; else ++y;
        }
        if (x_major) ++y; else x += step;
    }
    return out;
}

TEST(Needle, FollowsTheDialAndLineRulesOfTheViewer)
{
    const std::map<int, std::pair<int, int>> ends = {{1, {17, 134}},  {10, {24, 131}}, {17, {26, 125}},
                                                     {35, {17, 115}}, {53, {7, 125}},  {70, {16, 134}}};
    for (const auto& [speed, end] : ends) EXPECT_EQ(needle_end(speed), end) << "speed " << speed;
    const std::vector<std::pair<int, int>> slope = {{27, 120}, {26, 121}, {25, 121}, {24, 122}, {23, 122}, {22, 123},
                                                    {21, 123}, {20, 124}, {19, 124}, {18, 125}, {17, 125}};
    EXPECT_EQ(line(17, 125, 27, 120), slope);
    EXPECT_EQ(line(0, 0, 4, 2), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    EXPECT_EQ(line(0, 0, 2, 5), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}));
}

TEST_F(Panel, DialDiscIsUnderTheNeedleAtEverySpeed)
{
    for (int speed = 1; speed <= 70; ++speed) {
        const auto [x2, y2] = needle_end(speed);
        for (const auto& [x, y] : line(17, 125, x2, y2))
            EXPECT_EQ(panel.at(x, y), 0) << "speed " << speed << " at (" << x << "," << y << ")";
    }
}

// The black disc, found from its centre, is closed and keeps a pixel of
// space from the speed buttons beside it.
TEST_F(Panel, DialDiscStaysClearOfTheSpeedButtons)
{
    std::vector<std::pair<int, int>> todo = {{17, 125}}, disc;
    std::vector<bool> seen(64000);
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x > 319 || y > 199 || seen[size_t(y * 320 + x)] || panel.at(x, y) != 0) continue;
        seen[size_t(y * 320 + x)] = true;
        disc.push_back({x, y});
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    ASSERT_LT(disc.size(), 1000u) << "the disc runs into other black areas";
    for (const Box& b : BUTTONS) {
        const std::string name = b.name;
        if (name != "plus" && name != "minus" && name != "speed reset") continue;
        for (const auto& [x, y] : disc) {
            EXPECT_FALSE(x >= b.x0 - 1 && x <= b.x1 + 1 && y >= b.y0 - 1 && y <= b.y1 + 1)
                << name << " touched at (" << x << "," << y << ")";
        }
    }
}

TEST_F(Panel, PointerIsDrawnOnColourZeroWithItsHotSpotTopLeft)
{
    int drawn = 0, clear = 0;
    for (int y = 0; y <= 13; ++y)
        for (int x = 0; x <= 12; ++x) (panel.at(x, y) != 0 ? drawn : clear)++;
    EXPECT_NE(panel.at(0, 0), 0);
    EXPECT_GT(drawn, 30);
    EXPECT_GT(clear, 60);
    // A light body in a dark outline shows on any ground.
    bool light = false, dark = false;
    for (int y = 0; y <= 13; ++y)
        for (int x = 0; x <= 12; ++x) {
            light = light || panel.at(x, y) >= 28;
            dark = dark || (panel.at(x, y) >= 16 && panel.at(x, y) <= 19);
        }
    EXPECT_TRUE(light && dark);
}

TEST_F(Panel, EveryButtonFillsItsRectangleWithALabelOnItsFace)
{
    for (const Box& b : BUTTONS) {
        std::map<int, int> inner;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                EXPECT_NE(panel.at(x, y), 0) << b.name << " has a hole at (" << x << "," << y << ")";
                if (x > b.x0 + 1 && x < b.x1 - 1 && y > b.y0 + 1 && y < b.y1 - 1) inner[panel.at(x, y)]++;
            }
        ASSERT_GE(inner.size(), 2u) << b.name << " carries no label";
        int face = 0, most = 0;
        for (const auto& [colour, count] : inner)
            if (count > most) most = count, face = colour;
        // The label must stand out from the face, pressed (shades mirrored) or not.
        bool readable = false;
        for (const auto& [colour, count] : inner) readable = readable || std::abs(colour - face) >= 6;
        EXPECT_TRUE(readable) << b.name;
    }
}

// The highlight XORs 0Fh: shade k becomes 15 - k, so a light top-left
// edge over a dark bottom-right one turns into a pressed-in bevel.
TEST_F(Panel, EveryButtonIsLitFromTheTopLeftSoTheHighlightPressesIt)
{
    for (const Box& b : BUTTONS) {
        const int top_left = panel.at(b.x0, b.y0 + 1), bottom_right = panel.at(b.x1, b.y1 - 1);
        EXPECT_GE(top_left - bottom_right, 8) << b.name;
        EXPECT_EQ(top_left ^ 0x0F, bottom_right) << b.name << ": the highlight should swap the two edges";
    }
}

}  // namespace
