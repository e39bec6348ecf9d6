// Sheets for tests, written by a small encoder of the test's own so the
// program's reader is checked against something it did not write itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcxFixture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;    // width * height, row-major
    std::vector<uint8_t> palette;   // 768 bytes of 8-bit values
};

// A picture whose pixel (x, y) is (x + 3 y) & 255, with a ramp palette.
PcxFixture pcx_fixture_pattern(int width, int height);

// The PCX file bytes: version 5, 8 bits, one plane, runs never across rows.
std::string pcx_fixture_bytes(const PcxFixture& picture);
