#include "capture/colours.h"

void colours_of(const pc::ScanFrame& frame, FrameColours& out)
{
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) out.rgb[i][c] = pc::dac_eight_bits(frame.palette[i][c]);
}
