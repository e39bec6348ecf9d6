// DOS's console read without echo: it waits, letting retraces come, until a
// key is in the buffer, and hands an extended key out as two reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// A keyboard that is pressed at one frame only.
class KeyAtFrame : public pc::HostLink {
public:
    KeyAtFrame(uint64_t frame, std::vector<uint8_t> bytes) : frame_(frame), bytes_(std::move(bytes)) {}
    // The keys are pushed from inside the wait, while DOS's read is still running. The test for
    // equality makes that happen once. The limit ends a read that no key satisfies.
    void retrace_start(uint64_t frame) override
    {
        if (frame == frame_) pc::kbc_push(bytes_.data(), bytes_.size());
        if (frame > 1000) throw std::runtime_error("console read still waiting after 1000 frames");
    }
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t, bool) override {}

private:
    uint64_t frame_;
    std::vector<uint8_t> bytes_;
};

// BX, CX and DX get different values so that a register changed or swapped by the call shows up.
PcRegs call_int21(uint16_t ax)
{
    PcRegs regs;
    regs.ax = ax;
    regs.bx = 0x1111;
    regs.cx = 0x2222;
    regs.dx = 0x3333;
    pc_interrupt(0x21, regs);
    return regs;
}

class DosTest : public ::testing::Test {
protected:
    void SetUp() override { pc::machine_reset(pc::MachineConfig{}); }
    // The hosts are locals of the tests, so the pointer must not last into the next one.
    void TearDown() override { pc::host_attach(nullptr); }
};

TEST_F(DosTest, ConsoleReadWaitsForTheFrameTheKeyComesIn)
{
    KeyAtFrame host(5, {0x1E, 0x9E});
    pc::host_attach(&host);
    const PcRegs regs = call_int21(0x0800);
    EXPECT_EQ(regs.al(), 'a');
    EXPECT_EQ(regs.ah(), 0x08);
    // The read returns in the very frame of the key, not one later.
    EXPECT_EQ(pc::frame_count(), 5u);
}

TEST_F(DosTest, AKeyAlreadyInTheBufferIsReadWithoutWaiting)
{
    // Retraces count from 1, so this host never presses a key and only limits the wait.
    KeyAtFrame host(0, {});
    pc::host_attach(&host);
    const uint8_t f1[] = {0x3B};
    pc::kbc_push(f1, 1);
    EXPECT_EQ(call_int21(0x0800).al(), 0);
    EXPECT_EQ(call_int21(0x0800).al(), 0x3B) << "the scan code follows the 0";
    EXPECT_EQ(pc::frame_count(), 0u);
}

TEST_F(DosTest, TheScanCodeOfAnExtendedKeyComesBeforeTheNextKey)
{
    // All three bytes arrive together, so q is already waiting when the second call must still
    // give 0x51.
    KeyAtFrame host(3, {0xE0, 0x51, 0x10});  // PgDn, then q
    pc::host_attach(&host);
    EXPECT_EQ(call_int21(0x0800).al(), 0);
    EXPECT_EQ(call_int21(0x0800).al(), 0x51);
    EXPECT_EQ(call_int21(0x0800).al(), 'q');
}

TEST_F(DosTest, WaitsWithInterruptsOnAndGivesTheCallerItsFlagBack)
{
    KeyAtFrame host(2, {0x1E});
    pc::host_attach(&host);
    // The key reaches the buffer through an interrupt, so a wait with interrupts off would never
    // see it. The read has to turn them on, then restore the caller's off state.
    interrupts_disable();
    EXPECT_EQ(call_int21(0x0800).al(), 'a');
    EXPECT_FALSE(pc::interrupts_enabled());
}

TEST_F(DosTest, OtherFunctionsLeaveTheRegistersAlone)
{
    // No key is pushed and no host is attached, so each of these calls must return at once,
    // without waiting for input.
    for (uint16_t ax : {0x0100, 0x0200, 0x0700, 0x4C00}) {
        const PcRegs regs = call_int21(ax);
        EXPECT_EQ(regs.ax, ax);
        EXPECT_EQ(regs.bx, 0x1111);
        EXPECT_EQ(regs.cx, 0x2222);
        EXPECT_EQ(regs.dx, 0x3333);
    }
}

}  // namespace
