// The palette of the built-in screens, and of the demo sheets, so that the
// panel looks as drawn when one of them is loaded.
//
// Entries 0..15 are the sixteen standard colours (the speed dial's needle
// and the highlight over colour 0 use them). Every other run of sixteen is
// a ramp from dark to light: ramp 1 (16..31), in which the screens are
// drawn, is a neutral grey, and ramps 2..15 are the hues that the colour
// schemes move the artwork to.
#pragma once

#include <cstdint>

#include "pcx/palette.h"

constexpr int RAMP_COUNT = 16;
constexpr int RAMP_LENGTH = 16;

// The ramps by name, for the demo sheets that paint with them.
enum Ramp : uint8_t {
    RAMP_STANDARD, RAMP_GREY, RAMP_STEEL, RAMP_AMBER, RAMP_MOSS, RAMP_ROSE, RAMP_TEAL, RAMP_VIOLET,
    RAMP_SEPIA, RAMP_CRIMSON, RAMP_INDIGO, RAMP_GOLD, RAMP_SKY, RAMP_PLUM, RAMP_COPPER, RAMP_LIME,
};

// Shade `shade` (0 darkest .. 15 lightest) of a ramp, as a palette index.
constexpr uint8_t ramp_colour(Ramp ramp, int shade)
{
    return uint8_t(ramp * RAMP_LENGTH + shade);
}

// Shade k of ramp 1, the colours the screens are drawn in.
constexpr uint8_t grey(int shade)
{
    return ramp_colour(RAMP_GREY, shade);
}

// The palette in six-bit values, as the pictures carry it.
Palette art_palette();
