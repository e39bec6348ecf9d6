// Palette fades over the emulated VGA: the exact arithmetic of every step,
// the half-DAC writes of the stepped fades, the blocking fades' one retrace
// per step, and starts that replace a running fade.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "vga/fade.h"
#include "vga/palette.h"
#include "vga/vga.h"
#include "dac_view.h"

namespace {


Palette filled(uint8_t value)
{
    Palette p;
    palette_fill(&p, value, value, value);
    return p;
}


bool same(const Palette& a, const Palette& b)
{
    return std::equal(a.rgb, a.rgb + PALETTE_SIZE, b.rgb);
}

bool same_entries(const Palette& a, const Palette& b, int first, int last)
{
    return std::equal(a.rgb + first * 3, a.rgb + (last + 1) * 3, b.rgb + first * 3);
}

// The DAC as each displayed frame shows it, taken when display starts.
class DacWatcher : public pc::HostLink {
public:
    std::vector<Palette> shown;
    void retrace_start(uint64_t) override {}
    void display_start(uint64_t) override { shown.push_back(dac_shown()); }
    void video_mode_set(uint8_t, bool) override {}
};

class FadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        pc::host_attach(&watcher);
        vga_set_mode(0x13);
    }
    void TearDown() override { pc::host_attach(nullptr); }

    // Steps a fade to its end, checking after every step that each component
    // has moved s x |d| / n units towards its target, rounded down, with the
    // remainder in its error. d is the difference taken in 8 bits and read as
    // a signed byte, and the component moves in 8 bits too.
    void step_and_check(const Palette& start, const Palette& target, int32_t n)
    {
        int bad = 0;
        for (int32_t s = 1; s <= n; ++s) {
            fade_step();
            for (int k = 0; k < PALETTE_SIZE; ++k) {
                const int d = int8_t(uint8_t(target.rgb[k] - start.rgb[k]));
                const int64_t moved = int64_t(s) * std::abs(d) / n;
                const uint8_t expected = uint8_t(start.rgb[k] + (d < 0 ? -moved : moved));
                const uint32_t error = uint32_t(int64_t(s) * std::abs(d) % n);
                if (fade_palette.rgb[k] != expected || fade_error[k] != error) ++bad;
            }
            ASSERT_EQ(bad, 0) << "n " << n << " step " << s;
            ASSERT_EQ(fade_remaining, n - s);
        }
    }

    DacWatcher watcher;
};

TEST_F(FadeTest, EveryFadeArrivesExactlyOnItsTarget)
{
    const int32_t step_counts[] = {1, 2, 3, 5, 7, 20, 30, 35, 62, 63, 64, 65, 127, 200, 1000};
    struct Pair {
        Palette start, target;
    };
    const Pair pairs[] = {
        {filled(0), filled(63)},
        {filled(63), filled(0)},
        {random_palette(1), random_palette(2)},
        {random_palette(3), random_palette(4)},
        {random_palette(5), random_palette(5)},  // nothing to move
    };
    for (int32_t n : step_counts) {
        for (const Pair& pair : pairs) {
            vga_set_palette(&pair.start);
            fade_between_start(&pair.start, &pair.target, n);
            EXPECT_EQ(fade_steps, n);
            step_and_check(pair.start, pair.target, n);
            EXPECT_EQ(fade_active(), 0);
            EXPECT_TRUE(same(fade_palette, pair.target)) << "n " << n;
            EXPECT_TRUE(same(dac_shown(), pair.target)) << "n " << n;
        }
    }
}

// Values beyond six bits (a palette of 8-bit file values handed over as it
// is) take the short way round the byte: from 200 to 0 is 56 units up,
// from 10 to 250 is 16 down, and each still lands on its target.
TEST_F(FadeTest, TheDifferenceIsTakenInEightBitsAndReadAsASignedByte)
{
    const struct {
        uint8_t from, to;
    } components[] = {{200, 0}, {10, 250}, {0, 128}, {128, 0}, {255, 1}, {63, 191}};
    Palette start, target;
    for (int k = 0; k < PALETTE_SIZE; ++k) {
        start.rgb[k] = components[k % 6].from;
        target.rgb[k] = components[k % 6].to;
    }
    for (int32_t n : {1, 7, 20, 200}) {
        SCOPED_TRACE(n);
        fade_between_start(&start, &target, n);
        EXPECT_EQ(fade_delta[0], 56);
        EXPECT_EQ(fade_delta[1], -16);
        EXPECT_EQ(fade_delta[2], -128);
        EXPECT_EQ(fade_delta[3], -128);
        EXPECT_EQ(fade_delta[4], 2);
        EXPECT_EQ(fade_delta[5], -128);
        step_and_check(start, target, n);
        EXPECT_TRUE(same(fade_palette, target));
    }
}

TEST_F(FadeTest, AFadeFromBlackOverTwentyStepsClimbsAsTheSumsSay)
{
    const int expected[20] = {3, 6, 9, 12, 15, 18, 22, 25, 28, 31, 34, 37, 40, 44, 47, 50, 53, 56, 59, 63};
    const Palette white = filled(63);
    fade_in_start(&white, 20);
    for (int s = 0; s < 20; ++s) {
        fade_step();
        for (int k = 0; k < PALETTE_SIZE; ++k) ASSERT_EQ(fade_palette.rgb[k], expected[s]) << "step " << s + 1;
    }

    // Blocking, the frames show the same climb, one step each.
    const Palette black = filled(0);
    vga_set_palette(&black);
    vga_wait_retrace();
    watcher.shown.clear();
    const uint64_t start = pc::frame_count();
    fade_in(&white, 20);
    EXPECT_EQ(pc::frame_count(), start + 20);
    vga_wait_retrace();  // lets the last frame be displayed
    ASSERT_EQ(watcher.shown.size(), 21u);
    for (int s = 0; s < 20; ++s) EXPECT_TRUE(same(watcher.shown[s + 1], filled(uint8_t(expected[s])))) << s + 1;
}

TEST_F(FadeTest, EachStepWritesOneHalfOfTheDacInTurnAndTheLastWritesAll)
{
    // From 0 to 63 in 35 steps or fewer every component moves at every step,
    // so whatever part of the DAC a step did not write shows as stale.
    for (int32_t n : {1, 2, 3, 30, 35}) {
        const Palette black = filled(0);
        const Palette target = filled(63);
        vga_set_palette(&black);
        fade_between_start(&black, &target, n);
        Palette model = black;
        const uint64_t frames = pc::frame_count();
        for (int32_t s = 1; s <= n; ++s) {
            fade_step();
            const int32_t left = n - s;
            if (left == 0 || left % 2 == 1) std::copy(fade_palette.rgb, fade_palette.rgb + 384, model.rgb);
            if (left == 0 || left % 2 == 0) std::copy(fade_palette.rgb + 384, fade_palette.rgb + 768, model.rgb + 384);
            const Palette dac = dac_shown();
            ASSERT_TRUE(same(dac, model)) << "n " << n << " step " << s;
            if (s == 1 && n > 1) {
                // An even count leaves an odd one: entries 0..127 first.
                const int untouched = n % 2 == 0 ? 128 : 0;
                EXPECT_TRUE(same_entries(dac, black, untouched, untouched + 127)) << "n " << n << ": one half only";
            }
        }
        EXPECT_TRUE(same(dac_shown(), target));
        EXPECT_EQ(pc::frame_count(), frames) << "a step never waits";
    }
}

TEST_F(FadeTest, WithNoFadeActiveStepAndRunDoNothing)
{
    const Palette p = random_palette(6);
    vga_set_palette(&p);
    fade_palette = random_palette(7);
    pc::picture_changed();
    const uint64_t frames = pc::frame_count();
    fade_step();
    fade_run();
    EXPECT_FALSE(pc::picture_changed()) << "nothing written";
    EXPECT_EQ(pc::frame_count(), frames) << "no retrace waited for";
    EXPECT_TRUE(same(dac_shown(), p));
}

TEST_F(FadeTest, AStartWithNoStepsPreparesButStartsNothing)
{
    const Palette p = random_palette(8);
    const Palette shown = random_palette(9);
    for (int32_t n : {0, -1, -30}) {
        vga_set_palette(&shown);
        fade_in_start(&p, n);
        EXPECT_EQ(fade_active(), 0) << n;
        EXPECT_TRUE(same(fade_palette, filled(0))) << "the start colours are in place";
        const uint64_t frames = pc::frame_count();
        fade_run();
        fade_step();
        EXPECT_EQ(pc::frame_count(), frames);
        EXPECT_TRUE(same(dac_shown(), shown));
    }
}

// The starts that take "p, else current", each with its target.
struct CarryOnStart {
    const char* name;
    void (*start)(const Palette* p, int32_t n);
    Palette target;
};

void between_q_start(const Palette* p, int32_t n)
{
    static const Palette q = random_palette(99);
    fade_between_start(p, &q, n);
}

TEST_F(FadeTest, StartsWithoutAPaletteTakeTheDacOrCarryOnFromTheRunningFade)
{
    const CarryOnStart starts[] = {
        {"fade_out_start", fade_out_start, filled(0)},
        {"fade_to_white_start", fade_to_white_start, filled(63)},
        {"fade_between_start", between_q_start, random_palette(99)},
    };
    const Palette a = random_palette(10);
    const Palette b = random_palette(11);
    const Palette c = random_palette(12);
    for (const CarryOnStart& start : starts) {
        SCOPED_TRACE(start.name);

        // Idle: from the DAC's colours.
        vga_set_palette(&a);
        start.start(nullptr, 4);
        EXPECT_TRUE(same(fade_palette, a));
        step_and_check(a, start.target, 4);
        EXPECT_TRUE(same(dac_shown(), start.target));

        // Active: from the colours reached, not from what the DAC shows.
        vga_set_palette(&a);
        fade_between_start(&a, &b, 10);
        for (int s = 0; s < 3; ++s) fade_step();
        const Palette reached = fade_palette;
        ASSERT_FALSE(same(dac_shown(), reached)) << "half the DAC lags a step behind";
        start.start(nullptr, 5);
        EXPECT_TRUE(same(fade_palette, reached));
        EXPECT_EQ(fade_remaining, 5);
        EXPECT_EQ(fade_steps, 5);
        step_and_check(reached, start.target, 5);
        EXPECT_TRUE(same(dac_shown(), start.target));

        // Given a palette, even during a fade: from that palette.
        fade_between_start(&a, &b, 10);
        fade_step();
        start.start(&c, 3);
        EXPECT_TRUE(same(fade_palette, c));
        step_and_check(c, start.target, 3);
    }
}

TEST_F(FadeTest, FadeToAlwaysStartsFromTheDac)
{
    const Palette a = random_palette(13);
    const Palette b = random_palette(14);
    const Palette q = random_palette(15);
    vga_set_palette(&a);
    fade_between_start(&a, &b, 10);
    for (int s = 0; s < 3; ++s) fade_step();
    const Palette dac = dac_shown();
    ASSERT_FALSE(same(dac, fade_palette));
    fade_to_start(&q, 6);
    EXPECT_TRUE(same(fade_palette, dac));
    EXPECT_EQ(fade_remaining, 6);
    step_and_check(dac, q, 6);
    EXPECT_TRUE(same(dac_shown(), q));
}

TEST_F(FadeTest, FadesInAndFromWhiteStartFromBlackAndWhiteWhateverRuns)
{
    const Palette a = random_palette(16);
    const Palette b = random_palette(17);
    const Palette p = random_palette(18);
    vga_set_palette(&a);
    fade_between_start(&a, &b, 10);
    fade_step();
    fade_in_start(&p, 7);
    EXPECT_TRUE(same(fade_palette, filled(0)));
    step_and_check(filled(0), p, 7);
    fade_between_start(&a, &b, 10);
    fade_step();
    fade_from_white_start(&p, 7);
    EXPECT_TRUE(same(fade_palette, filled(63)));
    step_and_check(filled(63), p, 7);
}

TEST_F(FadeTest, SetStepsIsRefusedDuringAFadeAndForZero)
{
    EXPECT_EQ(fade_set_steps(10), 0);
    EXPECT_EQ(fade_steps, 10);
    EXPECT_EQ(fade_set_steps(0), 1);
    EXPECT_EQ(fade_steps, 10);
    const Palette p = random_palette(19);
    fade_in_start(&p, 30);
    EXPECT_EQ(fade_set_steps(10), 1);
    EXPECT_EQ(fade_set_steps(0), 1);
    EXPECT_EQ(fade_steps, 30);
    while (fade_active()) fade_step();
    EXPECT_EQ(fade_set_steps(10), 0);
    EXPECT_EQ(fade_steps, 10);
}

// Each blocking fade with its target, given the palette p.
struct BlockingFade {
    const char* name;
    void (*run)(const Palette* p, int32_t n);
    bool target_is_p;
    uint8_t fixed_target;  // when the target is not p
};

void between_to_black(const Palette* p, int32_t n)
{
    const Palette black = filled(0);
    fade_between(p, &black, n);
}

TEST_F(FadeTest, BlockingFadesTakeOneRetracePerStepAndEndOnTheTarget)
{
    const BlockingFade fades[] = {
        {"fade_out", fade_out, false, 0},
        {"fade_to_white", fade_to_white, false, 63},
        {"fade_in", fade_in, true, 0},
        {"fade_from_white", fade_from_white, true, 0},
        {"fade_between", between_to_black, false, 0},
    };
    const Palette p = random_palette(20);
    for (const BlockingFade& fade : fades) {
        for (int32_t n : {1, 20, 35}) {
            const Palette shown_before = random_palette(uint32_t(n));
            vga_set_palette(&shown_before);
            vga_wait_retrace();
            watcher.shown.clear();
            const uint64_t frames = pc::frame_count();
            fade.run(&p, n);
            EXPECT_EQ(pc::frame_count(), frames + uint64_t(n)) << fade.name << " " << n;
            EXPECT_EQ(fade_active(), 0);
            const Palette target = fade.target_is_p ? p : filled(fade.fixed_target);
            EXPECT_TRUE(same(dac_shown(), target)) << fade.name << " " << n;
            EXPECT_TRUE(same(fade_palette, target)) << fade.name << " " << n;
            // Every frame of the fade showed a new step: none twice, none
            // skipped, the first frame still the old colours.
            vga_wait_retrace();
            ASSERT_EQ(watcher.shown.size(), size_t(n) + 1) << fade.name << " " << n;
            EXPECT_TRUE(same(watcher.shown[0], shown_before));
            EXPECT_TRUE(same(watcher.shown[size_t(n)], target));
        }
    }
}

}  // namespace
