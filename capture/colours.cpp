#include "capture/colours.h"

#include <cstring>

namespace {

// The colours a load gave each entry, as the DAC holds them and as the file
// has them.
struct SheetColours {
    bool set = false;
    uint8_t six[256][3] = {};
    uint8_t eight[256][3] = {};
};

SheetColours first_sheet, latest_sheet;

// The answer for the palette last asked about: frames mostly show the
// palette of the frame before them, which one comparison finds, where the
// 256 entries looked up against the sheets cost a recording that looks at
// every frame more than its scan. A sheet remembered forgets it.
struct LastAnswer {
    bool set = false;
    uint8_t palette[256][3] = {};
    uint8_t pel_mask = 0;
    FrameColours colours = {};
};

LastAnswer last;

bool gave(const SheetColours& sheet, int entry, const uint8_t* dac)
{
    return sheet.set && std::memcmp(sheet.six[entry], dac, 3) == 0;
}

}  // namespace

void colours_of(const pc::ScanFrame& frame, FrameColours& out)
{
    if (last.set && last.pel_mask == frame.pel_mask &&
        std::memcmp(last.palette, frame.palette, sizeof last.palette) == 0) {
        out = last.colours;
        return;
    }
    for (int i = 0; i < 256; ++i) {
        const int entry = i & frame.pel_mask;
        const uint8_t* dac = frame.palette[i];
        if (gave(latest_sheet, entry, dac)) std::memcpy(out.rgb[i], latest_sheet.eight[entry], 3);
        else if (gave(first_sheet, entry, dac)) std::memcpy(out.rgb[i], first_sheet.eight[entry], 3);
        else
            for (int c = 0; c < 3; ++c) out.rgb[i][c] = pc::dac_eight_bits(dac[c]);
    }
    last.set = true;
    std::memcpy(last.palette, frame.palette, sizeof last.palette);
    last.pel_mask = frame.pel_mask;
    last.colours = out;
}

void colours_remember_sheet(const Palette& palette, const uint8_t eight_bits[256][3])
{
    last.set = false;
    SheetColours& sheet = first_sheet.set ? latest_sheet : first_sheet;
    sheet.set = true;
    std::memcpy(sheet.six, palette.rgb, sizeof sheet.six);
    std::memcpy(sheet.eight, eight_bits, sizeof sheet.eight);
}
