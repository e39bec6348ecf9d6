#include "tools/art_palette.h"

#include <array>
#include <cstddef>

namespace {

struct Rgb {
    int r, g, b;  // 0..255
};

// Each ramp runs from its dark colour through its middle one (at shade 8)
// to its light one; between them the shades are spaced evenly.
struct RampAnchors {
    Rgb dark, middle, light;
};

constexpr std::array<RampAnchors, RAMP_COUNT> RAMPS = {{
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                     // standard colours, set apart
    {{12, 13, 16}, {126, 128, 132}, {250, 250, 246}},      // grey
    {{8, 12, 30}, {70, 110, 160}, {226, 236, 250}},        // steel blue
    {{34, 16, 2}, {206, 126, 24}, {255, 242, 196}},        // amber
    {{10, 20, 8}, {92, 132, 52}, {226, 242, 196}},         // moss green
    {{32, 8, 16}, {192, 82, 112}, {255, 222, 232}},        // rose
    {{4, 22, 26}, {32, 142, 140}, {206, 250, 240}},        // teal
    {{18, 8, 34}, {122, 82, 184}, {236, 222, 255}},        // violet
    {{26, 16, 8}, {152, 112, 72}, {246, 232, 204}},        // sepia
    {{30, 4, 4}, {192, 40, 36}, {255, 206, 184}},          // crimson
    {{8, 8, 38}, {62, 72, 192}, {212, 218, 255}},          // indigo
    {{36, 26, 0}, {204, 170, 40}, {255, 250, 204}},        // gold
    {{6, 20, 38}, {72, 162, 222}, {232, 248, 255}},        // sky
    {{28, 6, 26}, {170, 62, 152}, {255, 216, 246}},        // plum
    {{32, 10, 4}, {212, 102, 42}, {255, 228, 194}},        // copper
    {{16, 24, 0}, {150, 190, 32}, {250, 255, 214}},        // lime
}};

// The sixteen colours of the VGA's text palette, in six-bit values.
constexpr std::array<Rgb, 16> STANDARD = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21},
    {63, 63, 63},
}};

int blend(int from, int to, int step, int steps)
{
    return from + ((to - from) * step * 2 + steps) / (steps * 2);
}

// Shade 0..15 of a ramp in eight-bit values.
Rgb ramp_shade(const RampAnchors& ramp, int shade)
{
    const Rgb& a = shade <= 8 ? ramp.dark : ramp.middle;
    const Rgb& b = shade <= 8 ? ramp.middle : ramp.light;
    const int step = shade <= 8 ? shade : shade - 8;
    const int steps = shade <= 8 ? 8 : 7;
    return {blend(a.r, b.r, step, steps), blend(a.g, b.g, step, steps), blend(a.b, b.b, step, steps)};
}

void palette_set(Palette& palette, int index, Rgb six_bit)
{
    palette.rgb[3 * index] = uint8_t(six_bit.r);
    palette.rgb[3 * index + 1] = uint8_t(six_bit.g);
    palette.rgb[3 * index + 2] = uint8_t(six_bit.b);
}

}  // namespace

Palette art_palette()
{
    Palette palette{};
    for (int i = 0; i < 16; ++i) palette_set(palette, i, STANDARD[size_t(i)]);
    for (int ramp = 1; ramp < RAMP_COUNT; ++ramp)
        for (int shade = 0; shade < RAMP_LENGTH; ++shade) {
            const Rgb c = ramp_shade(RAMPS[size_t(ramp)], shade);
            palette_set(palette, ramp * RAMP_LENGTH + shade, {c.r >> 2, c.g >> 2, c.b >> 2});
        }
    return palette;
}
