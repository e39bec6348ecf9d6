// Whole 320 x 200 frames for the tests that draw into one: a frame of
// noise to draw over, and a comparison that names the pixels that differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;

// Every pixel random: whatever a routine leaves where it must not draw shows.
inline std::vector<uint8_t> noise_frame(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(FRAME_W) * FRAME_H);
    for (uint8_t& b : v) b = uint8_t(rng());
    return v;
}

// Compares whole frames and names the first few pixels that differ.
inline ::testing::AssertionResult same_frame(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual)
{
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "frames of different sizes";
    int bad = 0;
    auto result = ::testing::AssertionSuccess();
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        if (bad == 0) result = ::testing::AssertionFailure();
        if (bad < 8)
            result << " (" << i % FRAME_W << "," << i / FRAME_W << ") expected " << int(expected[i]) << " got "
                   << int(actual[i]) << ";";
        ++bad;
    }
    if (bad > 0) result << " " << bad << " pixels differ";
    return result;
}
