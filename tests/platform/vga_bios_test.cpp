// The video BIOS: what a mode set leaves in the VGA (registers, cleared
// memory, the default palette, the split screen off), the current-mode
// query, and the machine at power-on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "vga_ports.h"

namespace {

using namespace vga_ports;
using Rgb = std::array<uint8_t, 3>;

// Exercises video interrupt 10h as a program would call it: each test sets a mode, then looks at
// the outcome through the VGA's ports, straight in its plane memory, or with the current-mode
// call. The fixture resets the machine before each test and attaches a recorder that keeps the
// mode number and graphics flag of each mode set the host is told of. The helpers that read a
// register move its index on the way, so they carry nothing from one call to the next.
class ModeRecorder : public pc::HostLink {
public:
    std::vector<std::pair<int, bool>> modes;
    void retrace_start(uint64_t) override {}
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t mode, bool graphics) override { modes.emplace_back(mode, graphics); }
};

Rgb dac_entry(uint8_t index)
{
    port_out(0x3C7, index);
    Rgb rgb;
    for (uint8_t& c : rgb) c = port_in(0x3C9);
    return rgb;
}

// The status read puts the flip-flop back to its index state, so the write to 3C0h is taken as an
// index and not as data. Bit 5 (20h) goes with the index because clearing it would cut the palette
// off from the display. No data byte follows, so the flip-flop is left waiting for one and the
// next call needs its own status read.
uint8_t attr_reg(uint8_t index)
{
    port_in(STATUS);
    port_out(0x3C0, uint8_t(0x20 | index));
    return port_in(0x3C1);
}

bool all_memory_is(uint8_t value)
{
    const std::vector<uint8_t> expected(sizeof pc::vga_memory.planes, value);
    return std::memcmp(pc::vga_memory.planes, expected.data(), expected.size()) == 0;
}

// BX goes in as FFFFh so that a page number of 0 in BH can only come from the BIOS having written
// it.
PcRegs get_mode()
{
    PcRegs regs;
    regs.ax = 0x0F00;
    regs.bx = 0xFFFF;
    pc_interrupt(0x10, regs);
    return regs;
}

class BiosVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        // The host link is a bare pointer to a member of the fixture, so TearDown has to detach it
        // before the recorder is destroyed.
        pc::host_attach(&recorder);
    }
    void TearDown() override { pc::host_attach(nullptr); }
    ModeRecorder recorder;
};

TEST_F(BiosVideoTest, Mode13hLoadsTheStandardRegisters)
{
    set_mode(0x13);
    struct Reg {
        uint16_t index_port;
        uint8_t index, value;
    };
    const Reg regs[] = {
        {SEQ, 0x01, 0x01}, {SEQ, 0x02, 0x0F}, {SEQ, 0x04, 0x0E},                      // 8 dots, chain-4
        {CRTC, 0x00, 0x5F}, {CRTC, 0x01, 0x4F}, {CRTC, 0x06, 0xBF}, {CRTC, 0x07, 0x1F},
        {CRTC, 0x09, 0x41}, {CRTC, 0x0C, 0x00}, {CRTC, 0x0D, 0x00}, {CRTC, 0x10, 0x9C},
        {CRTC, 0x11, 0x8E}, {CRTC, 0x12, 0x8F}, {CRTC, 0x13, 0x28}, {CRTC, 0x14, 0x40},
        {CRTC, 0x17, 0xA3}, {CRTC, 0x18, 0xFF},
        {GC, 0x04, 0x00}, {GC, 0x05, 0x40}, {GC, 0x06, 0x05}, {GC, 0x08, 0xFF},
    };
    for (const Reg& r : regs)
        EXPECT_EQ(read_reg(r.index_port, r.index), r.value)
            << std::hex << "port " << r.index_port << " register " << int(r.index);
    // The miscellaneous output register is written at 3C2h but read at 3CCh.
    EXPECT_EQ(port_in(0x3CC), 0x63);
    EXPECT_EQ(port_in(0x3C6), 0xFF);
    EXPECT_EQ(attr_reg(0x10), 0x41);
    EXPECT_EQ(attr_reg(0x0C), 0x0C);
}

TEST_F(BiosVideoTest, AModeSetSwitchesTheSplitScreenOff)
{
    set_unchained_mode(80);
    for (uint8_t mode : {0x13, 0x03}) {
        set_split(100);
        set_mode(mode);
        SCOPED_TRACE("mode " + std::to_string(mode));
        EXPECT_EQ(read_reg(CRTC, 0x18), 0xFF);
        EXPECT_NE(read_reg(CRTC, 0x07) & 0x10, 0);
        EXPECT_NE(read_reg(CRTC, 0x09) & 0x40, 0);
    }
}

TEST_F(BiosVideoTest, AModeSetClearsAllFourPlanesUnlessBit7AsksToKeepThem)
{
    // The fill goes straight to the array, so it reaches all four planes whatever the map mask and
    // addressing mode are.
    std::memset(pc::vga_memory.planes, 0x5A, sizeof pc::vga_memory.planes);
    set_mode(0x13);
    EXPECT_TRUE(all_memory_is(0));

    std::memset(pc::vga_memory.planes, 0x5A, sizeof pc::vga_memory.planes);
    // 93h is mode 13h with bit 7 set.
    set_mode(0x93);
    EXPECT_TRUE(all_memory_is(0x5A));
    EXPECT_EQ(read_reg(SEQ, 0x04), 0x0E);  // the mode itself is set all the same
    set_mode(0x03);
    EXPECT_TRUE(all_memory_is(0));
}

TEST_F(BiosVideoTest, TheDefaultPaletteIsLoaded)
{
    port_out(0x3C8, 0);
    // 768 bytes are 256 entries of three. None of the entries expected below is 11h in all its
    // components, so one that the mode set failed to load would show.
    for (int i = 0; i < 768; ++i) port_out(0x3C9, 0x11);
    set_mode(0x13);
    struct Entry {
        uint8_t index;
        Rgb rgb;
    };
    // The samples follow the layout of the palette: 16 text colours, 16 greys, then from 32 three
    // brightness groups of 72 entries, each holding three saturations of 24 hues, and black from
    // 248 on.
    const Entry entries[] = {
        {0, {0, 0, 0}},          {1, {0, 0, 42}},      {6, {42, 21, 0}},     {7, {42, 42, 42}},
        {8, {21, 21, 21}},       {14, {63, 63, 21}},   {15, {63, 63, 63}},   {16, {0, 0, 0}},
        {23, {24, 24, 24}},      {31, {63, 63, 63}},   {32, {0, 0, 63}},     {33, {16, 0, 63}},
        {36, {63, 0, 63}},       {40, {63, 0, 0}},     {44, {63, 63, 0}},    {48, {0, 63, 0}},
        {52, {0, 63, 63}},       {55, {0, 16, 63}},    {56, {31, 31, 63}},   {80, {45, 45, 63}},
        {104, {0, 0, 28}},       {128, {14, 14, 28}},  {152, {20, 20, 28}},  {176, {0, 0, 16}},
        {200, {8, 8, 16}},       {224, {11, 11, 16}},  {247, {11, 12, 16}},  {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const Entry& e : entries) EXPECT_EQ(dac_entry(e.index), e.rgb) << "entry " << int(e.index);
}

TEST_F(BiosVideoTest, GetModeReportsTheModeAndItsColumns)
{
    struct Case {
        uint8_t set, al, ah;
    };
    // Bit 7 stays in the mode that is reported, so 93h comes back as 93h, with the 40 columns of
    // mode 13h.
    for (const Case& c : {Case{0x13, 0x13, 40}, Case{0x03, 0x03, 80}, Case{0x93, 0x93, 40}}) {
        set_mode(c.set);
        const PcRegs regs = get_mode();
        EXPECT_EQ(regs.al(), c.al);
        EXPECT_EQ(regs.ah(), c.ah);
        EXPECT_EQ(regs.bh(), 0);
    }
}

TEST_F(BiosVideoTest, TheHostHearsOfEveryModeSetAndOfNothingElse)
{
    set_mode(0x13);
    set_mode(0x12);  // not fitted: nothing happens
    set_mode(0x83);
    // The host gets the mode without bit 7, so 83h arrives as 03h, while the BIOS query below
    // still answers 83h.
    EXPECT_EQ(recorder.modes, (std::vector<std::pair<int, bool>>{{0x13, true}, {0x03, false}}));
    EXPECT_EQ(get_mode().al(), 0x83);
}

TEST_F(BiosVideoTest, AnUnknownModeLeavesTheVgaAsItWas)
{
    set_mode(0x13);
    vram_write(100, 7);
    set_mode(0x12);
    EXPECT_EQ(vram_read(100), 7);
    EXPECT_EQ(read_reg(SEQ, 0x04), 0x0E);
    EXPECT_EQ(get_mode().al(), 0x13);
}

TEST_F(BiosVideoTest, PowerOnIsTextMode03hWithoutTellingTheHost)
{
    // Mode 13h and filled planes give the reset something to undo; the recorder is then emptied,
    // as this mode set was reported to it.
    set_mode(0x13);
    std::memset(pc::vga_memory.planes, 0x5A, sizeof pc::vga_memory.planes);
    recorder.modes.clear();
    pc::machine_reset(pc::MachineConfig{});
    EXPECT_TRUE(recorder.modes.empty());
    EXPECT_EQ(get_mode().al(), 0x03);
    EXPECT_EQ(read_reg(GC, 0x06) & 1, 0);  // alphanumeric
    EXPECT_EQ(read_reg(SEQ, 0x01), 0x00);  // 9-dot characters
    // 67h differs from the 63h of mode 13h in bit 2, which selects the 28.322 MHz clock that 9-dot
    // characters need.
    EXPECT_EQ(port_in(0x3CC), 0x67);
    EXPECT_TRUE(all_memory_is(0));
    EXPECT_EQ(dac_entry(15), (Rgb{63, 63, 63}));
}

}  // namespace
