// The picture record both readers fill (PCX files, PNG sheets) and the
// writer writes, with what the PCX side of it keeps to on both ways: the
// 128-byte header and how it lays the pixel stream out.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "pcx/palette.h"

// The most pixels a loaded picture may have, whatever its format. Past this
// a header is taken for a decompression bomb rather than a sheet: a few
// hundred bytes could otherwise make us allocate and fill gigabytes.
// 16384 x 16384 still loads.
constexpr size_t PCX_MAX_PIXELS = size_t(1) << 28;

// The file header exactly as stored. The version, the pixel layout, the
// window and the line length are read; the rest is carried along untouched,
// and all of it is written back as it stands.
struct PcxHeader {
    uint8_t manufacturer;     // 10
    uint8_t version;          // 5; any other version is refused
    uint8_t encoding;         // 1: run-length; 0: the pixels as they stand
    uint8_t bits_per_pixel;   // 8; other values are refused
    int16_t xmin;             // picture window, inclusive on all sides:
    int16_t ymin;             //   width = xmax - xmin + 1,
    int16_t xmax;             //   height = ymax - ymin + 1
    int16_t ymax;
    uint16_t hdpi;
    uint16_t vdpi;
    uint8_t colormap[48];     // the 16-colour palette of older files
    uint8_t reserved;
    uint8_t planes;           // 1; more are refused
    uint16_t bytes_per_line;  // when above the width, the stream's row length
    uint16_t palette_info;
    uint8_t filler[58];
};

// The header is read and written as raw bytes, so its layout must be the
// file's, field for field, and the machine little-endian as the file is.
static_assert(sizeof(PcxHeader) == 128);
static_assert(offsetof(PcxHeader, xmin) == 4 && offsetof(PcxHeader, ymax) == 10);
static_assert(offsetof(PcxHeader, hdpi) == 12 && offsetof(PcxHeader, colormap) == 16);
static_assert(offsetof(PcxHeader, reserved) == 64 && offsetof(PcxHeader, planes) == 65);
static_assert(offsetof(PcxHeader, bytes_per_line) == 66 && offsetof(PcxHeader, palette_info) == 68);
static_assert(offsetof(PcxHeader, filler) == 70);
static_assert(std::endian::native == std::endian::little);

// What a reader finds of a picture when it reads its rows into one row's
// buffer and drops them, as the watch's check does (pcx/pcx.h): what the
// loader's rules for the program's picture look at, none of its pixels.
struct PcxRowCheck {
    // Asked by the caller.
    uint64_t colour_limit;  // a true-colour picture's colours are counted no further once it has more
    bool mark_indexes;      // an indexed picture's indexes in use are wanted
    // Found.
    int64_t width, height;
    bool true_colour;
    uint64_t colour_count;  // true colour: how many it has, up to colour_limit + 1
    bool used[256];         // indexed, when wanted: the indexes its pixels use
};

// Marks the indexes `count` pixels of a row use, when the check wants them.
void pcx_row_check_indexes(PcxRowCheck* check, const uint8_t* row, size_t count);

// A picture. The caller owns the record; the record owns pixels and
// encoded, which only pcx_free releases.
struct PcxImage {
    PcxHeader header;       // the file's first 128 bytes
    uint8_t* pixels;        // width x height colour indexes, row-major, or empty
    Palette palette;        // six-bit values
    uint32_t encoded_size;  // bytes in encoded; set by pcx_encode
    uint8_t* encoded;       // run-length form made by pcx_encode, or empty
};

// Releases pixels and encoded and sets both empty; header and palette stay.
// Harmless on a record that holds nothing.
void pcx_free(PcxImage* image);

// The header of a 256-colour picture of this size as our writer makes it:
// version 5, run-length coded, 8 bits in one plane, rows kept even, the
// first 16 palette entries in the header's colour map.
PcxHeader pcx_header_for(int32_t width, int32_t height, const Palette* palette);

// ---------------------------------------------------------------- the PCX stream, both ways

constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_BITS_PER_PIXEL = 8;
constexpr size_t PCX_HEADER_SIZE = sizeof(PcxHeader);
constexpr uint8_t PCX_COUNT_FLAG = 0xC0;  // a byte at or above it is a count byte
constexpr size_t PCX_MAX_RUN = 63;        // a count byte's low six bits
constexpr uint8_t PCX_PALETTE_MARKER = 0x0C;

// How a header lays its pixels out in the stream.
struct PcxLayout {
    size_t width, height;
    size_t row_bytes;  // bytes of the stream per row, width of them pixels
    bool raw;          // encoding 0: no run-length coding
};

// The layout the header gives; false when its window holds no pixels.
// Rows of the stream are bytes_per_line long when that is more than the
// width, as the format keeps lines even and other writers pad them; the
// bytes past the width are filler. A value not larger (all our own files,
// and nonsense) leaves rows exactly width bytes long. Encoding 0 stores the
// pixels as they stand; every other value is run-length data.
bool pcx_stream_layout(const PcxHeader* header, PcxLayout* layout);
