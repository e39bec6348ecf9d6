// The DAC as the palette code drives it: bursts through 3C9h that move on
// an entry every three bytes, separate read and write indexes, six-bit
// values, and the PEL mask.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t PEL_MASK = 0x3C6;
constexpr uint16_t READ_INDEX = 0x3C7;
constexpr uint16_t WRITE_INDEX = 0x3C8;
constexpr uint16_t DATA = 0x3C9;

using Rgb = std::array<uint8_t, 3>;

Rgb read_entry(uint8_t index)
{
    port_out(READ_INDEX, index);
    Rgb rgb;
    for (uint8_t& c : rgb) c = port_in(DATA);
    return rgb;
}

class DacTest : public ::testing::Test {
protected:
    void SetUp() override { pc::machine_reset(pc::MachineConfig{}); }
};

TEST_F(DacTest, ABurstOfThreeKBytesFillsKEntriesAndReadsBackTheSame)
{
    port_out(WRITE_INDEX, 10);
    for (int i = 0; i < 3 * 5; ++i) port_out(DATA, uint8_t(i + 1));
    EXPECT_EQ(port_in(WRITE_INDEX), 15);  // the write index moved on five entries
    port_out(READ_INDEX, 10);
    for (int i = 0; i < 3 * 5; ++i) EXPECT_EQ(port_in(DATA), i + 1) << "byte " << i;
    EXPECT_EQ(read_entry(9), (Rgb{0x15, 0x15, 0x3F}));  // neighbours keep the default palette
    EXPECT_EQ(read_entry(15), (Rgb{0x3F, 0x3F, 0x3F}));
}

TEST_F(DacTest, ReadAndWriteIndexesMoveIndependently)
{
    const Rgb magenta{0x2A, 0x00, 0x2A}, brown{0x2A, 0x15, 0x00};  // default entries 5 and 6
    port_out(READ_INDEX, 5);
    port_out(WRITE_INDEX, 20);
    port_out(DATA, 1);
    EXPECT_EQ(port_in(DATA), magenta[0]);  // the read side stays on entry 5
    port_out(DATA, 2);
    EXPECT_EQ(port_in(DATA), magenta[1]);
    port_out(DATA, 3);
    EXPECT_EQ(port_in(DATA), magenta[2]);
    EXPECT_EQ(port_in(DATA), brown[0]);  // and moves on to 6 after its own third byte
    EXPECT_EQ(read_entry(20), (Rgb{1, 2, 3}));
    EXPECT_EQ(port_in(WRITE_INDEX), 21);
}

TEST_F(DacTest, WritingAnIndexStartsItsComponentsAtRedAgain)
{
    port_out(WRITE_INDEX, 1);
    port_out(DATA, 9);
    port_out(DATA, 9);  // an unfinished entry
    port_out(WRITE_INDEX, 1);
    port_out(DATA, 4);
    port_out(DATA, 5);
    port_out(DATA, 6);
    EXPECT_EQ(read_entry(1), (Rgb{4, 5, 6}));

    port_out(READ_INDEX, 1);
    port_in(DATA);  // red only
    port_out(READ_INDEX, 1);
    EXPECT_EQ(port_in(DATA), 4);
}

TEST_F(DacTest, OnlySixBitsOfAValueAreKept)
{
    port_out(WRITE_INDEX, 200);
    for (uint8_t v : {0xFF, 0x40, 0xC1}) port_out(DATA, v);
    EXPECT_EQ(read_entry(200), (Rgb{0x3F, 0x00, 0x01}));
}

TEST_F(DacTest, TheIndexesWrapFromTheLastEntryToTheFirst)
{
    port_out(WRITE_INDEX, 255);
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) port_out(DATA, v);
    EXPECT_EQ(port_in(WRITE_INDEX), 1);
    port_out(READ_INDEX, 255);
    std::vector<uint8_t> back;
    for (int i = 0; i < 6; ++i) back.push_back(port_in(DATA));
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DacTest, TheStatePortTellsWhichIndexWasWrittenLast)
{
    port_out(READ_INDEX, 0);
    EXPECT_EQ(port_in(READ_INDEX) & 3, 3);
    port_out(WRITE_INDEX, 0);
    EXPECT_EQ(port_in(READ_INDEX) & 3, 0);
}

TEST_F(DacTest, ThePelMaskReadsBack)
{
    EXPECT_EQ(port_in(PEL_MASK), 0xFF);
    port_out(PEL_MASK, 0x0F);
    EXPECT_EQ(port_in(PEL_MASK), 0x0F);
}

}  // namespace
