// The display library's base over the emulated PC: the back buffer's life,
// the mode set, the co-processor report and the retrace-paced copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "vga/vga.h"

namespace {

// Remembers what video memory held at each display start, so a test can see
// which frame a copy landed in.
class FrameWatcher : public pc::HostLink {
public:
    std::vector<uint8_t> first_byte_shown;
    void retrace_start(uint64_t) override {}
    void display_start(uint64_t) override { first_byte_shown.push_back(vram_read(0)); }
    void video_mode_set(uint8_t, bool) override {}
};

class VgaTest : public ::testing::Test {
protected:
    void power_on(bool fpu = true)
    {
        pc::MachineConfig config;
        config.fpu = fpu;
        pc::machine_reset(config);
        pc::host_attach(&watcher);
    }
    void SetUp() override { power_on(); }
    void TearDown() override
    {
        pc::host_attach(nullptr);
        back_buffer_free();
    }
    FrameWatcher watcher;
};

TEST_F(VgaTest, TheStateTableStartsAsTheLibraryExpects)
{
    EXPECT_EQ(page_offset[0], 80);
    EXPECT_EQ(page_offset[1], 19280);
    EXPECT_EQ(visible_page, 0);
    EXPECT_EQ(hidden_page, 1);
    EXPECT_EQ(back_buffer_height, 0);
    EXPECT_EQ(has_fpu, 0);
    EXPECT_EQ(present_sync, 1);
    EXPECT_EQ(fade_steps, 64);
    EXPECT_EQ(fade_remaining, 0);
    EXPECT_EQ(back_buffer, nullptr);
}

TEST_F(VgaTest, BackBufferAllocReplacesAndFreeForgets)
{
    ASSERT_NE(back_buffer_alloc(200), nullptr);
    back_buffer[63999] = 7;  // the whole frame is addressable
    ASSERT_NE(back_buffer_alloc(240), nullptr);
    EXPECT_EQ(back_buffer_height, 240);
    back_buffer[240 * 320 - 1] = 7;
    back_buffer_free();
    EXPECT_EQ(back_buffer, nullptr);
    EXPECT_EQ(back_buffer_height, 0);
    back_buffer_free();  // nothing held: nothing happens
    EXPECT_EQ(back_buffer_height, 0);
}

TEST_F(VgaTest, AFailedAllocationLeavesNoStaleRowCount)
{
    ASSERT_NE(back_buffer_alloc(200), nullptr);
    EXPECT_EQ(back_buffer_alloc(0x7FFFFFFF), nullptr);  // 640 GB
    EXPECT_EQ(back_buffer, nullptr);
    EXPECT_EQ(back_buffer_height, 0);
    EXPECT_EQ(back_buffer_alloc(0), nullptr);
    EXPECT_EQ(back_buffer_height, 0);
}

TEST_F(VgaTest, HasFpuFollowsTheEquipmentList)
{
    EXPECT_EQ(vga_has_fpu(), 1);
    EXPECT_EQ(has_fpu, 1);
    power_on(false);
    EXPECT_EQ(vga_has_fpu(), 0);
    EXPECT_EQ(has_fpu, 0);
}

TEST_F(VgaTest, SetModeUsesOnlyTheLowByte)
{
    vga_set_mode(0x7713);
    PcRegs regs;
    regs.ax = 0x0F00;  // get video mode
    pc_interrupt(0x10, regs);
    EXPECT_EQ(regs.al(), 0x13);
    vga_set_mode(3);
    regs.ax = 0x0F00;
    pc_interrupt(0x10, regs);
    EXPECT_EQ(regs.al(), 0x03);
}

TEST_F(VgaTest, PresentCopiesTheSameBytesWithAndWithoutTheCoProcessor)
{
    for (bool fpu : {true, false}) {
        power_on(fpu);
        vga_has_fpu();
        vga_set_mode(0x13);
        ASSERT_NE(back_buffer_alloc(200), nullptr);
        for (int i = 0; i < 64000; ++i) back_buffer[i] = uint8_t(i * 13 + i / 320);
        vga_present(back_buffer);
        std::vector<uint8_t> shown(64000);
        vram_read_block(0, shown.data(), shown.size());
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), back_buffer)) << "fpu " << fpu;
    }
}

TEST_F(VgaTest, WaitRetraceReturnsOncePerRetrace)
{
    vga_set_mode(0x13);
    const uint64_t start = pc::frame_count();
    for (int i = 0; i < 10; ++i) vga_wait_retrace();
    EXPECT_EQ(pc::frame_count(), start + 10);
    port_in(0x3CC);  // any other access first, so the next read is no poll
    EXPECT_TRUE(port_in(0x3DA) & 0x08) << "returns as a retrace begins";
}

TEST_F(VgaTest, PresentDuringARetraceWaitsForTheNextOne)
{
    vga_set_mode(0x13);
    ASSERT_NE(back_buffer_alloc(200), nullptr);
    vga_wait_retrace();  // now inside retrace N
    const uint64_t n = pc::frame_count();
    watcher.first_byte_shown.clear();
    back_buffer[0] = 42;
    vga_present(back_buffer);
    // Retrace N ran out with the old picture; the copy came with N + 1.
    EXPECT_EQ(pc::frame_count(), n + 1);
    ASSERT_EQ(watcher.first_byte_shown.size(), 1u);
    EXPECT_EQ(watcher.first_byte_shown[0], 0);
    EXPECT_EQ(vram_read(0), 42);
}

}  // namespace
