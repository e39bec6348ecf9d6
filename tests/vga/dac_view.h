// The DAC as the tests of the palette code see it: through the monitor.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "pcx/palette.h"
#include "platform/machine.h"

// Six-bit colours, the same for the same seed.
inline Palette random_palette(uint32_t seed)
{
    std::mt19937 rng(seed);
    Palette p;
    for (uint8_t& v : p.rgb) v = uint8_t(rng() % 64);
    return p;
}

// What the monitor shows of the DAC (entries through the PEL mask).
inline Palette dac_shown()
{
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    Palette p;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) p.rgb[i * 3 + c] = frame->palette[i][c];
    return p;
}
