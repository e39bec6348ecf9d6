// The colours a frame shows: a DAC entry holding the colour a sheet gave it
// shows the sheet's own eight bits, any other value is widened from six; the
// first load's colours count beside the latest's, and the PEL mask picks
// the entry whose colour an index shows.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/colours.h"

namespace {

// A sheet's colours: entry i is (4i + 2, 255 - i, 3) in eight bits, so that
// widening its six bits would show other low bits.
struct Sheet {
    Palette six = {};
    uint8_t eight[256][3] = {};
    explicit Sheet(int shift)
    {
        for (int i = 0; i < 256; ++i) {
            const uint8_t rgb[3] = {uint8_t(4 * i + 2 + shift), uint8_t(255 - i), 3};
            for (int c = 0; c < 3; ++c) {
                eight[i][c] = rgb[c];
                six.rgb[3 * i + c] = uint8_t(rgb[c] >> 2);
            }
        }
    }
};

uint8_t widened(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

void show(pc::ScanFrame& frame, int index, const uint8_t* six)
{
    std::memcpy(frame.palette[index], six, 3);
}

TEST(FrameColours, WithoutASheetEveryEntryIsWidened)
{
    pc::ScanFrame frame;
    for (int i = 0; i < 256; ++i) frame.palette[i][0] = frame.palette[i][1] = frame.palette[i][2] = uint8_t(i & 63);
    FrameColours out;
    colours_of(frame, out);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(out.rgb[i][0], widened(uint8_t(i & 63))) << i;
    EXPECT_EQ(out.rgb[63][2], 255);
    EXPECT_EQ(out.rgb[8][1], 32);
}

TEST(FrameColours, AnEntryHoldingTheSheetsColourShowsItsEightBitsAndOtherValuesAreWidened)
{
    const Sheet first(0), latest(8);
    colours_remember_sheet(first.six, first.eight);
    colours_remember_sheet(latest.six, latest.eight);
    pc::ScanFrame frame;
    show(frame, 10, &latest.six.rgb[30]);  // the latest load's colour of entry 10
    show(frame, 11, &first.six.rgb[33]);   // the first load's colour of entry 11
    const uint8_t faded[3] = {5, 6, 7};    // a fade's step
    show(frame, 12, faded);
    show(frame, 13, &latest.six.rgb[3 * 14]);  // another entry's colour
    FrameColours out;
    colours_of(frame, out);
    EXPECT_EQ(std::memcmp(out.rgb[10], latest.eight[10], 3), 0);
    EXPECT_EQ(std::memcmp(out.rgb[11], first.eight[11], 3), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(out.rgb[12][c], widened(faded[c]));
        EXPECT_EQ(out.rgb[13][c], widened(latest.six.rgb[3 * 14 + c]));
    }
}

TEST(FrameColours, ThePelMaskPicksTheEntryWhoseColourAnIndexShows)
{
    const Sheet sheet(0);
    colours_remember_sheet(sheet.six, sheet.eight);
    pc::ScanFrame frame;
    frame.pel_mask = 0x0F;
    // Index 0x35 shows DAC entry 5.
    show(frame, 0x35, &sheet.six.rgb[15]);
    FrameColours out;
    colours_of(frame, out);
    EXPECT_EQ(std::memcmp(out.rgb[0x35], sheet.eight[5], 3), 0);
}

}  // namespace

TEST(FrameColours, TheSamePaletteAskedAgainShowsWhatTheSheetsAndTheMaskGiveNow)
{
    // The same six bits again, after a load whose eight bits differ from
    // their widening, then through another PEL mask.
    const Sheet sheet(0);
    pc::ScanFrame frame;
    for (int i = 0; i < 256; ++i) show(frame, i, &sheet.six.rgb[3 * i]);
    FrameColours before, again, after;
    colours_of(frame, before);
    colours_of(frame, again);
    EXPECT_EQ(std::memcmp(before.rgb, again.rgb, sizeof before.rgb), 0);
    EXPECT_EQ(before.rgb[0x17][0], widened(sheet.six.rgb[3 * 0x17]));
    colours_remember_sheet(sheet.six, sheet.eight);
    colours_of(frame, after);
    EXPECT_EQ(after.rgb[0x17][0], sheet.eight[0x17][0]);
    EXPECT_NE(after.rgb[0x17][0], before.rgb[0x17][0]);
    // Index 17h now shows entry 7, whose sheet colour it does not hold.
    frame.pel_mask = 0x0F;
    colours_of(frame, after);
    EXPECT_EQ(after.rgb[0x17][0], widened(sheet.six.rgb[3 * 0x17]));
}
