// PNG sheets of every colour type, read into the same picture record as a
// PCX file, so that every path of the programs that takes a picture takes
// these too. A palette image is its indexes and its palette; any other
// (grey, grey and alpha, RGB, RGBA, 8 or 16 bits a channel) is taken
// through libpng's transformations to eight-bit RGBA rows and its colours
// numbered as they first appear (pcx/exact_palette.h), for the loader to
// place in the palette.
//
// Returns 0 for success and -1 for failure, as the PCX operations do; prints
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pcx/picture.h"
#include "pcx/sheet_refusal.h"

// Bytes a file must start with to be taken as a PNG: the signature.
constexpr size_t PCX_PNG_SIGNATURE_SIZE = 8;

// True when `bytes` (PCX_PNG_SIGNATURE_SIZE of them) are PNG's signature.
bool pcx_png_signature(const uint8_t* bytes);

// A PNG sheet as read. For a palette image: pixels the indexes, palette the
// entries in six bits, `colours` the same entries in the file's eight bits
// (the entries the file does not have are 0 in both). For a true-colour
// image: pixels the colours' numbers, 0 for a pixel with no opacity, 1 for
// the first colour in reading order and so on (only the first 255 have a
// number: past them the pixels are 0), `colours` colour n at [n - 1],
// `colour_count` how many there are (pcx/exact_palette.h), palette all 0.
struct PcxPngSheet {
    PcxImage image;
    bool true_colour;
    uint8_t colours[256][3];
    uint64_t colour_count;
};

// Reads the PNG whose signature has just been read from `file` into
// `sheet`: one byte a pixel whatever the bit depth, interlaced or not,
// 16-bit channels reduced to their top 8 bits; header that of a version-5
// PCX file of the same size. Chunks a sheet does not use (text, colour
// profiles, other programs' chunks) are passed over, never inflated or
// kept, and no compressed data after the last row is inflated. Refused,
// with the reason in `why` when given: a PNG damaged up to its last row or
// in a critical chunk after it, cut short anywhere, a side over 32768 (no
// PCX window from column 0 says it) or more pixels than the loader takes,
// pixels that cannot be allocated. A failed read holds nothing. The caller
// closes the file, which may have been read past its end chunk.
int pcx_png_read(std::FILE* file, PcxPngSheet* sheet, PcxRefusal* why);

// The watch's check of the PNG whose signature has just been read from
// `file` (pcx/pcx.h): 0 when pcx_png_read would take it, -1 otherwise,
// every row read into one row's buffer and dropped, each pass of an
// interlaced picture as libpng reads it, so that it costs a row of memory
// and libpng's own buffers whatever the picture's size. A true-colour
// picture's colours are counted up to check->colour_limit + 1, its rows
// read to the end whatever the count. `check` gets what it found. Prints nothing; it
// shares no state with any other read, and may run beside one.
int pcx_png_check(std::FILE* file, PcxRowCheck* check);
