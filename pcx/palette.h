// A VGA palette: 256 entries of red, green and blue, six bits each (0..63),
// in the order the DAC takes them. Files hold the same entries as 8-bit
// values, two bits to the left.
#pragma once

#include <cstdint>

constexpr int PALETTE_SIZE = 768;  // bytes: 256 entries x (red, green, blue)

struct Palette {
    uint8_t rgb[PALETTE_SIZE];
};
