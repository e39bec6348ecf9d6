// The demo sheets: their sizes, their palette against the panel's, and
// that each quadrant of the demo is an animation, not a still.
#include <gtest/gtest.h>

#include "art/picture_reader.h"

namespace {

bool same_ramp_one(const Picture& a, const Picture& b)
{
    for (size_t i = 3 * 16; i < 3 * 32; ++i)
        if (a.palette[i] != b.palette[i]) return false;
    return true;
}

TEST(DemoSheets, AreTheirSizeAndShareThePanelsRampOne)
{
    const Picture panel = read_picture(art_path("viewer/art/panel.pcx"));
    const Picture demo = read_picture(art_path("examples/demo.pcx"));
    const Picture small = read_picture(art_path("examples/small.pcx"));
    ASSERT_TRUE(panel.ok && demo.ok && small.ok);
    EXPECT_EQ(demo.width, 512);
    EXPECT_EQ(demo.height, 384);
    EXPECT_LT(small.width, 512);
    EXPECT_LT(small.height, 384);
    EXPECT_NE(small.width % 64, 0) << "the small sheet should cut tiles off";
    EXPECT_NE(small.height % 64, 0);
    EXPECT_TRUE(same_ramp_one(demo, panel));
    EXPECT_TRUE(same_ramp_one(small, panel));
    for (const Picture* p : {&demo, &small}) {
        EXPECT_EQ(p->file[1], 5);
        EXPECT_EQ(p->header16(66), p->width + p->width % 2);
    }
}

// The 64 x 64 tile of a quadrant in key order (Q W E R, A S D F, Z X C V).
std::vector<uint8_t> tile(const Picture& p, int quadrant, int index)
{
    const int x0 = (quadrant % 2) * 256 + (index % 4) * 64, y0 = (quadrant / 2) * 192 + (index / 4) * 64;
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + 64; ++y)
        for (int x = x0; x < x0 + 64; ++x) out.push_back(p.at(x, y));
    return out;
}

int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Every frame moves on from the last, and the loop closes: the last frame
// leads back to the first as smoothly as the others follow each other.
TEST(DemoSheets, EachQuadrantIsATwelveFrameLoop)
{
    const Picture demo = read_picture(art_path("examples/demo.pcx"));
    ASSERT_TRUE(demo.ok);
    for (int q = 0; q < 4; ++q) {
        int largest_step = 0;
        for (int f = 0; f < 12; ++f) {
            const int step = differing(tile(demo, q, f), tile(demo, q, (f + 1) % 12));
            EXPECT_GT(step, 20) << "quadrant " << q + 1 << " frame " << f << " does not move";
            largest_step = std::max(largest_step, step);
        }
        EXPECT_LT(largest_step, 64 * 64 / 2) << "quadrant " << q + 1 << " jumps";
    }
}

}  // namespace
