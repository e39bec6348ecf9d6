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

// A file of any window: a header with the given corners and version, the
// encoded data as given, the marker byte and a palette of (i x 7) AND FFh.
std::string pcx_fixture_window_bytes(int xmin, int ymin, int xmax, int ymax, const std::string& data,
                                     int version = 5);
