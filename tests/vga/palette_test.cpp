// Palette access over the emulated VGA's DAC: whole palettes in and out,
// the interrupt masking around each entry, filling, copying and rotating.
// The DAC is read back through the scanout, as the monitor shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "platform/machine.h"
#include "platform/pc.h"
#include "vga/palette.h"
#include "vga/vga.h"
#include "dac_view.h"

namespace {



bool same_entry(const Palette& a, int i, const Palette& b, int j)
{
    return a.rgb[i * 3] == b.rgb[j * 3] && a.rgb[i * 3 + 1] == b.rgb[j * 3 + 1] &&
           a.rgb[i * 3 + 2] == b.rgb[j * 3 + 2];
}

bool same(const Palette& a, const Palette& b)
{
    return std::equal(a.rgb, a.rgb + PALETTE_SIZE, b.rgb);
}

// A keyboard handler that meddles with the DAC when its IRQ comes: it shows
// whether the palette routines let an interrupt in between an entry's index
// and its data.
struct Meddler {
    int calls = 0;
    bool during_call = false;  // set by the test around the routine it watches
    bool came_during_call = false;
    Palette seen{};            // the DAC as the handler found it
};
Meddler meddler;

void acknowledge_key()
{
    port_in(0x60);
    port_out(0x20, 0x20);
}

void handler_moves_read_index()
{
    ++meddler.calls;
    meddler.came_during_call = meddler.during_call;
    acknowledge_key();
    port_out(0x3C7, 200);
}

void handler_looks_at_dac()
{
    ++meddler.calls;
    meddler.came_during_call = meddler.during_call;
    meddler.seen = dac_shown();
    acknowledge_key();
}

void press_a_key()
{
    const uint8_t make_code = 0x1E;
    pc::kbc_push(&make_code, 1);
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        vga_set_mode(0x13);
        meddler = Meddler{};
    }
};

TEST_F(PaletteTest, SetWritesEveryEntryAndGetReadsThemBack)
{
    const Palette p = random_palette(1);
    vga_set_palette(&p);
    EXPECT_TRUE(same(dac_shown(), p));
    Palette back;
    palette_fill(&back, 0xAA, 0xAA, 0xAA);
    vga_get_palette(&back);
    EXPECT_TRUE(same(back, p));
}

TEST_F(PaletteTest, GetOpensThePelMaskAndReadsTheDacItself)
{
    const Palette p = random_palette(2);
    vga_set_palette(&p);
    port_out(0x3C6, 0x0F);
    Palette back;
    vga_get_palette(&back);
    EXPECT_EQ(port_in(0x3C6), 0xFF);
    EXPECT_TRUE(same(back, p));
}

TEST_F(PaletteTest, GetLetsNoInterruptInBetweenAnEntrysIndexAndItsData)
{
    const Palette p = random_palette(3);
    vga_set_palette(&p);
    pc_set_vector(9, handler_moves_read_index);
    press_a_key();
    Palette back;
    vga_get_palette(&back);
    ASSERT_EQ(meddler.calls, 1) << "the IRQ came in between two entries";
    EXPECT_TRUE(same(back, p));
}

TEST_F(PaletteTest, SetLetsInterruptsInBetweenEntries)
{
    const Palette before = dac_shown();
    const Palette p = random_palette(4);
    pc_set_vector(9, handler_looks_at_dac);
    press_a_key();
    meddler.during_call = true;
    vga_set_palette(&p);
    meddler.during_call = false;
    ASSERT_EQ(meddler.calls, 1);
    EXPECT_TRUE(meddler.came_during_call);
    // It came as soon as interrupts were on again: after entry 0, whole,
    // and before entry 1.
    EXPECT_TRUE(same_entry(meddler.seen, 0, p, 0));
    EXPECT_TRUE(same_entry(meddler.seen, 1, before, 1));
    EXPECT_TRUE(same(dac_shown(), p));
}

TEST_F(PaletteTest, FillSetsEveryEntryFromTheLowBytesAndLeavesTheDacAlone)
{
    const Palette shown = dac_shown();
    pc::picture_changed();
    Palette p = random_palette(5);
    palette_fill(&p, 0x13F, 0x200, -1);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(p.rgb[i * 3], 0x3F);
        ASSERT_EQ(p.rgb[i * 3 + 1], 0x00);
        ASSERT_EQ(p.rgb[i * 3 + 2], 0xFF);
    }
    EXPECT_FALSE(pc::picture_changed());
    EXPECT_TRUE(same(dac_shown(), shown));
}

TEST_F(PaletteTest, CopyCopiesAllBytes)
{
    const Palette src = random_palette(6);
    Palette dst = random_palette(7);
    palette_copy(&dst, &src);
    EXPECT_TRUE(same(dst, src));
}

// DAC entries 16..23 after rotating p's entries 16..23 by shift.
struct RotateCase {
    int32_t shift;
    int expected[8];
};

TEST_F(PaletteTest, RotateWritesTheRangeRotatedAndNothingElse)
{
    const RotateCase cases[] = {
        {3, {19, 20, 21, 22, 23, 16, 17, 18}},
        {0, {16, 17, 18, 19, 20, 21, 22, 23}},
        {8, {16, 17, 18, 19, 20, 21, 22, 23}},
        {1, {17, 18, 19, 20, 21, 22, 23, 16}},
        {7, {23, 16, 17, 18, 19, 20, 21, 22}},
        // a shift that kept growing, or went the other way: its remainder
        {11, {19, 20, 21, 22, 23, 16, 17, 18}},
        {-5, {19, 20, 21, 22, 23, 16, 17, 18}},
    };
    const Palette background = random_palette(8);
    const Palette p = random_palette(9);
    for (const RotateCase& c : cases) {
        vga_set_palette(&background);
        const Palette p_before = p;
        palette_rotate(&p, 16, 8, c.shift);
        const Palette dac = dac_shown();
        for (int j = 0; j < 8; ++j)
            EXPECT_TRUE(same_entry(dac, 16 + j, p, c.expected[j])) << "shift " << c.shift << " entry " << 16 + j;
        for (int i = 0; i < 256; ++i) {
            if (i >= 16 && i <= 23) continue;
            ASSERT_TRUE(same_entry(dac, i, background, i)) << "shift " << c.shift << " entry " << i;
        }
        EXPECT_TRUE(same(p, p_before));
    }
}

TEST_F(PaletteTest, RotateReachesTheLastEntry)
{
    const Palette p = random_palette(10);
    palette_rotate(&p, 0, 256, 255);
    const Palette dac = dac_shown();
    EXPECT_TRUE(same_entry(dac, 0, p, 255));
    for (int j = 1; j < 256; ++j) ASSERT_TRUE(same_entry(dac, j, p, j - 1)) << j;
}

TEST_F(PaletteTest, RotateOutsideThePaletteWritesNothing)
{
    const struct {
        int32_t first, count, shift;
    } cases[] = {{250, 8, 1}, {-1, 4, 1}, {0, -1, 0}, {256, 1, 0}, {1, 256, 3}};
    const Palette p = random_palette(11);
    for (const auto& c : cases) {
        pc::picture_changed();
        palette_rotate(&p, c.first, c.count, c.shift);
        EXPECT_FALSE(pc::picture_changed()) << c.first << " " << c.count << " " << c.shift;
    }
}

}  // namespace
