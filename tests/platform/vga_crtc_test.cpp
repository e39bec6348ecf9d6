// The CRT controller's write protection, the line compare bits, the
// attribute controller's flip-flop, and the display timing the registers set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "vga_ports.h"

namespace {

using namespace vga_ports;

// Checks how the CRT controller and its neighbours take register writes, and what display timing
// comes out of them. Every test starts from mode 13h on a freshly reset machine, whose timing
// registers are locked, and works through the ports. Expected values are mostly derived from what
// the mode set or the unchained set-up left in the registers, so a change to either table shows up
// here too.
class CrtcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        set_mode(0x13);
    }
};

TEST_F(CrtcTest, Bit7Of11hProtects00hTo07hButTheLineCompareBit)
{
    ASSERT_NE(read_reg(CRTC, 0x11) & 0x80, 0);  // the BIOS leaves the timing locked
    uint8_t before[8];
    for (uint8_t i = 0; i < 8; ++i) before[i] = read_reg(CRTC, i);
    // Complementing the old value flips every bit, so any bit that got past the lock would be
    // seen. 07h is tried apart from these because one of its bits is meant to pass.
    for (uint8_t i = 0; i < 7; ++i) write_reg(CRTC, i, uint8_t(~before[i]));
    for (uint8_t i = 0; i < 7; ++i) EXPECT_EQ(read_reg(CRTC, i), before[i]) << "register " << int(i);
    write_reg(CRTC, 0x07, uint8_t(~before[7]));
    EXPECT_EQ(read_reg(CRTC, 0x07), before[7] ^ 0x10);  // only bit 4 went through
    write_reg(CRTC, 0x09, 0x00);  // 08h and above are never protected
    EXPECT_EQ(read_reg(CRTC, 0x09), 0x00);

    // Clearing bit 7 of 11h lifts the lock, and the same writes then have to arrive whole, 07h
    // included.
    write_reg(CRTC, 0x11, read_reg(CRTC, 0x11) & 0x7F);
    for (uint8_t i = 0; i < 8; ++i) write_reg(CRTC, i, uint8_t(~before[i]));
    for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(read_reg(CRTC, i), uint8_t(~before[i])) << "register " << int(i);
}

TEST_F(CrtcTest, TheSplitSetsTheLineCompareWithItsOverflowBits)
{
    set_unchained_mode(80);  // leaves 00h-07h protected again
    struct Case {
        int line;
        uint8_t reg18, overflow_bit4, max_scan_bit6;
    };
    for (const Case& c : {Case{0, 0xFF, 0x10, 0x40}, Case{100, 0xC7, 0x00, 0x00}, Case{150, 0x2B, 0x10, 0x00},
                          Case{240, 0xDF, 0x10, 0x00}}) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        set_split(c.line);
        EXPECT_EQ(read_reg(CRTC, 0x18), c.reg18);
        // 3Eh and 41h are what the unchained set-up wrote to 07h and 09h; all their bits but the
        // line compare's must survive the split.
        EXPECT_EQ(read_reg(CRTC, 0x07), (0x3E & ~0x10) | c.overflow_bit4);
        EXPECT_EQ(read_reg(CRTC, 0x09), (0x41 & ~0x40) | c.max_scan_bit6);
    }
}

TEST_F(CrtcTest, IndexRegistersReadBackWithTheirWidth)
{
    port_out(CRTC, 0x13);
    EXPECT_EQ(port_in(CRTC), 0x13);
    port_out(CRTC, 0xF3);  // five bits wide
    EXPECT_EQ(port_in(CRTC), 0x13);
    port_out(SEQ, 0x0A);  // three bits wide
    EXPECT_EQ(port_in(SEQ), 0x02);
    EXPECT_EQ(port_in(SEQ + 1), 0x0F);  // the map mask
}

TEST_F(CrtcTest, TheAttributeFlipFlopAlternatesAndStatusReadsResetIt)
{
    // The state of the flip-flop is unknown to a program until it reads the status port, so the
    // sequence starts there.
    port_in(STATUS);
    port_out(0x3C0, 0x11);  // index: overscan
    port_out(0x3C0, 0x2C);  // data
    EXPECT_EQ(port_in(0x3C1), 0x2C);
    port_out(0x3C0, 0x13);  // an index, left waiting for its data
    port_in(STATUS);        // the flip-flop goes back to the index
    port_out(0x3C0, 0x14);
    port_out(0x3C0, 0x3A);
    EXPECT_EQ(port_in(0x3C1), 0x3A);
    port_out(0x3C0, 0x13);
    EXPECT_EQ(port_in(0x3C1), 0x00);  // 13h never got the index's data
}

struct TimingCase {
    const char* name;
    void (*set_up)();
    double dot_clock_hz;
    int dots_per_char, htotal_chars, vtotal_lines, vretrace_start, vretrace_lines;
};

TEST_F(CrtcTest, TimingFollowsTheRegisters)
{
    // In mode 13h, 06h holds BFh and 07h adds bit 8: 1BFh = 447, plus 2 is 449 lines. The retrace
    // starts at 19Ch = 412. Its end is only four bits, compared with the low bits of the start: Eh
    // - Ch is 2 lines, Ch - Ch counts as 16, and Ah - Ch wraps to 14.
    const TimingCase cases[] = {
        {"mode 13h", [] {}, 25.175e6, 8, 100, 449, 412, 2},
        {"mode 03h", [] { set_mode(0x03); }, 28.322e6, 9, 100, 449, 412, 2},
        {"unchained", [] { set_unchained_mode(0); }, 25.175e6, 8, 100, 527, 490, 2},
        {"retrace end equal to start: 16 lines",
         [] { write_reg(CRTC, 0x11, 0x8C); }, 25.175e6, 8, 100, 449, 412, 16},
        {"retrace end below start: wraps",
         [] { write_reg(CRTC, 0x11, 0x8A); }, 25.175e6, 8, 100, 449, 412, 14},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from mode 13h, so a retrace end written by one cannot reach the
        // next.
        set_mode(0x13);
        c.set_up();
        const pc::VgaTiming t = pc::vga_timing();
        EXPECT_DOUBLE_EQ(t.dot_clock_hz, c.dot_clock_hz);
        EXPECT_EQ(t.dots_per_char, c.dots_per_char);
        EXPECT_EQ(t.htotal_chars, c.htotal_chars);
        EXPECT_EQ(t.vtotal_lines, c.vtotal_lines);
        EXPECT_EQ(t.vretrace_start, c.vretrace_start);
        EXPECT_EQ(t.vretrace_lines, c.vretrace_lines);
    }
}

}  // namespace
