// PNG files made to cost a reader far more than their size: text that
// inflates a thousandfold, a colour profile, crowds of chunks no sheet
// needs, compressed data running on after the last row; and files to be
// refused without running away: chunk lengths no file holds, a file cut
// short after its pixels. Each is a sheet with extras, so that what loads
// can be checked to the pixel. The ordinary tests check what each gives,
// the benchmark what each costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/png_write.h"

struct PngHostileSizes {
    int text_chunks;          // compressed text chunks, of each kind
    size_t text_bytes;        // what each inflates to
    int crowd;                // chunks of other programs
    uint64_t trailing_bytes;  // inflated after the last row
};

// Quick to make and to read, by any reader.
constexpr PngHostileSizes PNG_HOSTILE_SMALL = {3, size_t(1) << 20, 1000, uint64_t(8) << 20};
// As they were found: megabytes of file for gigabytes of work.
constexpr PngHostileSizes PNG_HOSTILE_FULL = {300, 7000000, 200000, uint64_t(2000) << 20};

struct PngHostile {
    std::string what;
    std::string bytes;
    bool loads;    // the sheet shows `plan`; otherwise it is refused
    PngPlan plan;  // the picture under the extras
};

std::vector<PngHostile> png_hostile_files(const PngHostileSizes& sizes);
