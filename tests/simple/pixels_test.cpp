// kinetta's Mode X pixel library over the emulated VGA: the mode and its
// table, pixel addresses with their 8-bit rows and 16-bit sums, lines that
// wrap, the page clear, the palette both ways, the display start and split
// registers, and the run-length expansion with its inclusive end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga_ports.h"
#include "simple/pixels.h"

namespace {

using namespace vga_ports;

// The four planes lie interleaved in the emulated memory: byte k of plane p is at 4 * k + p, so
// the four bytes of one offset are neighbours.
uint8_t plane_byte(int plane, uint32_t k) { return pc::vga_memory.planes[4 * k + uint32_t(plane)]; }

// Which plane bytes differ from zero, as (plane, offset) pairs.
std::vector<std::pair<int, uint32_t>> written_bytes()
{
    // The pairs are sorted by offset and then by plane, whatever order they were written in, and
    // expected lists have to follow that. A written 0 cannot be told from untouched memory, so the
    // tests draw in colours other than 0.
    std::vector<std::pair<int, uint32_t>> out;
    for (uint32_t k = 0; k < 65536; ++k)
        for (int p = 0; p < 4; ++p)
            if (plane_byte(p, k) != 0) out.emplace_back(p, k);
    return out;
}

using Bytes = std::vector<std::pair<int, uint32_t>>;

class PixelsTest : public ::testing::Test {
protected:
    // The machine is global and outlives a test, so each one starts from a reset and a freshly
    // cleared mode 0.
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        mx_set_mode(0);
    }
};

TEST_F(PixelsTest, TheStateAndTheModeTableAreAsTheLibraryStartsThem)
{
    EXPECT_EQ(mx_bytes_per_row, 80);
    EXPECT_EQ(mx_page_offset, 0u);
    // The first word is the number of words after it. In each of those the low byte is a CRTC
    // register's index and the high byte its value: 0D06h puts 0Dh into register 06h.
    const uint16_t table[] = {10, 0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
    // The lengths have to agree before the loop, which indexes the local array by the library's
    // count.
    ASSERT_EQ(sizeof table / sizeof table[0], size_t(MX_MODE_TABLE_WORDS));
    for (int i = 0; i < MX_MODE_TABLE_WORDS; ++i) EXPECT_EQ(mx_mode_table[i], table[i]) << i;
}

TEST_F(PixelsTest, Mode0IsTheUnchained320x240ModeWithMemoryCleared)
{
    // SetUp has already set mode 0, so the test goes back to mode 13h and fills memory with 77h.
    // Otherwise the zeros and register values below could be left over from SetUp.
    pc::machine_reset(pc::MachineConfig{});
    set_mode(0x13);
    vram_fill(0, 0x77, 65536);
    mx_set_mode(0);
    for (uint32_t i = 0; i < sizeof pc::vga_memory.planes; ++i) ASSERT_EQ(pc::vga_memory.planes[i], 0) << i;
    EXPECT_EQ(read_reg(SEQ, 0x04), 0x06);
    EXPECT_EQ(read_reg(SEQ, 0x00), 0x03);
    EXPECT_EQ(port_in(0x3CC), 0xE3);
    // Starts at 1 to skip the count word.
    for (int i = 1; i < MX_MODE_TABLE_WORDS; ++i) {
        const uint8_t index = uint8_t(mx_mode_table[i]);
        EXPECT_EQ(read_reg(CRTC, index), uint8_t(mx_mode_table[i] >> 8)) << "CRTC " << int(index);
    }
    EXPECT_EQ(read_reg(CRTC, 0x0C), 0x00);
    EXPECT_EQ(read_reg(CRTC, 0x0D), 0x00);
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
}

TEST_F(PixelsTest, AnotherModeNumberIsRefusedLeavingTheVgaAsItWas)
{
    pc::machine_reset(pc::MachineConfig{});
    set_mode(0x13);
    // A marker that setting a mode would clear. The register checks below add that chain-4 is
    // still on and that the vertical display end is still that of mode 13h, 8Fh, and not the
    // table's DFh.
    vram_write(100, 0x42);
    for (int32_t mode : {1, 2, 11, -1, 0x7FFFFFFF, int32_t(0x80000000)}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        mx_set_mode(mode);
        EXPECT_EQ(vram_read(100), 0x42);
        EXPECT_EQ(read_reg(SEQ, 0x04), 0x0E) << "chain-4 still on";
        EXPECT_EQ(read_reg(CRTC, 0x12), 0x8F);
    }
}

TEST_F(PixelsTest, APixelLiesInPlaneColumnAnd3AtRowTimes80PlusColumnOver4)
{
    // Row 2, column 8 is plane 8 & 3 = 0, offset 2 * 80 + 8 / 4 = 162. Row -1 counts as 255, so
    // its offset is 255 * 80 = 20400. Column 10005h counts as 5, but 65535 is not cut to the row's
    // width and reaches 16383 bytes further on.
    struct Case {
        int32_t row, column;
        int plane;
        uint32_t offset;
    };
    const Case cases[] = {
        {0, 5, 1, 1},        {2, 8, 0, 162},        {239, 319, 3, 19199},
        {256, 5, 1, 1},      {257, 0, 0, 80},        {-1, 0, 0, 20400},      // rows: low 8 bits only
        {0, 0x10005, 1, 1},  {0, 65535, 3, 16383},  {255, 65535, 3, 36783},  // columns: 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.column));
        // Setting the mode again clears the previous case's pixel, so exactly one byte may differ
        // from zero below.
        mx_set_mode(0);
        mx_put_pixel(c.row, c.column, 0x1AB);
        EXPECT_EQ(written_bytes(), (Bytes{{c.plane, c.offset}}));
        EXPECT_EQ(plane_byte(c.plane, c.offset), 0xAB) << "the colour's low 8 bits";
        EXPECT_EQ(mx_get_pixel(c.row, c.column), 0xAB);
    }
}

TEST_F(PixelsTest, GetPixelReadsWhatPutPixelWrote)
{
    for (int32_t row = 0; row < 240; row += 7)
        for (int32_t column = 0; column < 320; ++column) mx_put_pixel(row, column, row * 3 + column);
    // Reading starts only after all the writing, so a pixel that a later one had overwritten would
    // show up here.
    for (int32_t row = 0; row < 240; row += 7)
        for (int32_t column = 0; column < 320; ++column)
            ASSERT_EQ(mx_get_pixel(row, column), (row * 3 + column) & 0xFF) << row << "," << column;
    // and the monitor shows them where they were put
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    EXPECT_EQ(frame->pixels[7 * 320 + 9], 7 * 3 + 9);
}

TEST_F(PixelsTest, AVerticalLineWritesCountBytes80ApartInOnePlane)
{
    // The arguments are row, column, colour and count. Column 6 is plane 2, byte 1 of its row, so
    // the line starts at 2 * 80 + 1 = 161.
    mx_vertical_line(2, 6, 9, 3);
    EXPECT_EQ(written_bytes(), (Bytes{{2, 161}, {2, 241}, {2, 321}}));

    mx_set_mode(0);
    mx_vertical_line(0, 0, 9, 0);
    EXPECT_TRUE(written_bytes().empty()) << "a count of 0 draws nothing";

    // 600 bytes down from row 255 (byte 20400) run past the end of the 64 KB
    // window at the 566th and go on from its start.
    mx_set_mode(0);
    mx_vertical_line(255, 1, 9, 600);
    const Bytes line = written_bytes();
    ASSERT_EQ(line.size(), 600u);
    // front() is the lowest offset, not the first byte drawn: 20400 + 565 * 80 = 65600 wraps to
    // 64. back() is the last byte before the wrap, at 65520.
    EXPECT_EQ(line.front(), (std::pair<int, uint32_t>{1, 20400 + 565 * 80 - 65536}));
    EXPECT_EQ(line.back(), (std::pair<int, uint32_t>{1, 20400 + 564 * 80}));
}

TEST_F(PixelsTest, ClearFillsThe19200BytesOfThePageInEveryPlane)
{
    // The page is 240 rows of 80 bytes in each plane, 19200 in all. The byte just behind it has to
    // stay 0.
    mx_clear(0x1C3);
    for (int p = 0; p < 4; ++p) {
        for (uint32_t k = 0; k < 19200; ++k) ASSERT_EQ(plane_byte(p, k), 0xC3) << p << " " << k;
        EXPECT_EQ(plane_byte(p, 19200), 0);
    }
}

TEST_F(PixelsTest, ThePaletteGoesToTheDacAndComesBack)
{
    uint8_t palette[768], back[768];
    // The DAC keeps six bits per colour component, so the values are masked to 3Fh and can come
    // back unchanged.
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i * 37 + i / 3) & 0x3F);
    mx_set_palette(palette);
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    EXPECT_EQ(std::memcmp(frame->palette, palette, sizeof palette), 0);
    // EEh is more than six bits can hold, so an entry that mx_get_palette left out would differ
    // from the palette.
    std::memset(back, 0xEE, sizeof back);
    mx_get_palette(back);
    EXPECT_EQ(std::memcmp(back, palette, sizeof palette), 0);
}

TEST_F(PixelsTest, DisplayStartWritesItsHighAndLowByteAfterAWholeRetrace)
{
    const uint64_t before = pc::frame_count();
    // 19200 is 4B00h, which is split over registers 0Ch and 0Dh. Moving the displayed start leaves
    // mx_page_offset alone, as the check below shows.
    mx_set_display_start(19200);
    EXPECT_EQ(read_reg(CRTC, 0x0C), 0x4B);
    EXPECT_EQ(read_reg(CRTC, 0x0D), 0x00);
    EXPECT_EQ(pc::frame_count(), before + 1);
    EXPECT_FALSE(port_in(STATUS) & RETRACE) << "the retrace has ended";
    EXPECT_EQ(mx_page_offset, 0u);
    mx_set_display_start(0x123456);  // 16 bits
    EXPECT_EQ(read_reg(CRTC, 0x0C), 0x34);
    EXPECT_EQ(read_reg(CRTC, 0x0D), 0x56);
}

TEST_F(PixelsTest, TheSplitLineSetsBits8And9WithoutTouchingTheOtherBits)
{
    struct Case {
        int32_t line;
        uint8_t line_compare, overflow, max_scan;
    };
    // Mode 0 leaves overflow 3Eh and maximum scan line 41h.
    for (const Case& c : {Case{300, 0x2C, 0x3E, 0x01}, Case{600, 0x58, 0x2E, 0x41}, Case{1023, 0xFF, 0x3E, 0x41},
                          Case{0, 0x00, 0x2E, 0x01}}) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        const uint64_t before = pc::frame_count();
        mx_set_split_screen(c.line);
        EXPECT_EQ(read_reg(CRTC, 0x18), c.line_compare);
        EXPECT_EQ(read_reg(CRTC, 0x07), c.overflow);
        EXPECT_EQ(read_reg(CRTC, 0x09), c.max_scan);
        EXPECT_EQ(pc::frame_count(), before + 1);
        port_in(0x3CC);
        EXPECT_TRUE(port_in(STATUS) & RETRACE) << "written as a retrace began";
    }
}

TEST_F(PixelsTest, RunLengthDecodingTakesTheEndOffsetInclusively)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> src;
        int32_t length;
        std::vector<uint8_t> expected;
    };
    // A byte from C0h up is a count in its low six bits, and the next byte is the value to repeat;
    // a smaller byte is a pixel itself. C3 05 07 thus gives three 05s and a 07. The length is the
    // offset of the last source byte, so 2 means three bytes and -1 none.
    const Case cases[] = {
        {"a run, then a pixel", {0xC3, 0x05, 0x07}, 2, {0x05, 0x05, 0x05, 0x07}},
        {"a count of 0 writes nothing", {0xC0, 0x05}, 1, {}},
        {"the end offset is the last byte", {0x01, 0x02, 0x03}, 1, {0x01, 0x02}},
        {"the longest run", {0xFF, 0xBF}, 1, std::vector<uint8_t>(63, 0xBF)},
        {"an empty source", {0x01}, -1, {}},
        {"a count byte without its value", {0x01, 0xC4}, 1, {0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Eighty bytes leave room behind the longest run of 63. The expected bytes are padded with
        // the same EEh, so the comparison also finds any write past the decoded data.
        std::vector<uint8_t> dst(80, 0xEE);
        mx_rle_decode(c.src.data(), dst.data(), c.length, uint32_t(dst.size()));
        std::vector<uint8_t> expected = c.expected;
        expected.resize(dst.size(), 0xEE);
        EXPECT_EQ(dst, expected);
    }
}

TEST_F(PixelsTest, RunLengthDecodingStopsAtTheEndOfTheDestination)
{
    const uint8_t src[] = {0x09, 0xC5, 0x04, 0x0A};
    std::vector<uint8_t> dst(8, 0xEE);
    // Only four of the eight bytes are offered as room. The run of five is cut to the three that
    // still fit after 09h, the 0Ah is not written, and the EEh bytes behind would show an overrun.
    mx_rle_decode(src, dst.data(), 3, 4);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0x09, 0x04, 0x04, 0x04, 0xEE, 0xEE, 0xEE, 0xEE}));
}

}  // namespace
