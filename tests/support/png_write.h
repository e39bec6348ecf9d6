// PNG files for tests, written with libpng by the tests themselves: palette
// images of every depth and the kinds a sheet must not be, and the chunks
// and compressed data a test adds to one afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PngPlan {
    int width = 0, height = 0;
    int color_type = 3;      // PNG_COLOR_TYPE_PALETTE
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;                 // row-major, one value a sample, unpacked; none: all 0
    std::vector<std::array<uint8_t, 3>> palette;  // PLTE, palette images only
    std::vector<uint8_t> transparency;            // tRNS alphas, palette images only
};

// A palette image whose pixel (x, y) is (x + 3 y + seed) mod the number of
// entries, which is 2^depth unless `entries` says fewer; entry i is
// (7 i + seed, 255 - 5 i, 3 i + 128) in eight bits.
PngPlan png_plan_palette(int width, int height, int depth, int entries = 0, int seed = 0);

// An image of another colour type (grey, RGB, their alpha forms) whose
// samples run through the values the depth allows.
PngPlan png_plan_of_kind(int color_type, int depth, int width, int height);

// The file's bytes; empty when libpng refused to write them.
std::string png_encode(const PngPlan& plan);

// The file with the CRC of every chunk put right, after a test changed the
// chunks' data on purpose.
std::string png_fix_crcs(std::string file);

// Where chunk `type` (e.g. "IDAT") starts in the file: its length field.
// std::string::npos when it has none.
size_t png_chunk_offset(const std::string& file, const char* type);

// A number as PNG stores it: four bytes, the most significant first.
std::string png_be32(uint32_t value);

// The file with its header saying width x height, its CRC put right: a
// header of any size over pixels of another.
std::string png_with_size(std::string file, uint32_t width, uint32_t height);

// One chunk as a file holds it: length, type, data and CRC. The length is
// `data`'s unless `length` gives another, which the CRC then ignores.
std::string png_chunk(const char* type, const std::string& data, int64_t length = -1);

// The file with `chunks` (whole chunks, as png_chunk makes them) put in
// just before the first chunk `type`.
std::string png_insert_before(const std::string& file, const char* type, const std::string& chunks);

// A zlib stream of `data` followed by `count` bytes of `byte`, at deflate's
// best ratio; made in moments for any count, gigabytes included.
std::string png_zlib_with_run(const std::string& data, uint64_t count, char byte = '\0');

// The file with its pixels' compressed stream running on: `zeros` zero
// bytes inflate after the last row, in IDAT chunks of up to 1 MB.
std::string png_add_trailing_zeros(const std::string& file, uint64_t zeros);
