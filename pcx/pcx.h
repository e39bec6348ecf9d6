// 256-colour PCX pictures: a 128-byte header, run-length encoded pixels and
// a 768-byte palette at the end of the file. Both programs read their
// pictures through this module; the writing side completes it for tools.
//
// Every operation returns 0 for success and -1 for failure, except
// pcx_encode (the encoded size, 0 for failure). None prints anything.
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

// A picture. The caller owns the record; the record owns pixels and
// encoded, which only pcx_free releases.
struct PcxImage {
    PcxHeader header;       // the file's first 128 bytes
    uint8_t* pixels;        // width x height colour indexes, row-major, or empty
    Palette palette;        // six-bit values
    uint32_t encoded_size;  // bytes in encoded; set by pcx_encode
    uint8_t* encoded;       // run-length form made by pcx_encode, or empty
};

// Loads the PCX file at path into image. The pixel data is one stream of
// rows, each bytes_per_line bytes long when that is more than the width
// (the bytes past the width are dropped) and width bytes otherwise,
// run-length coded unless the encoding is 0. Refused: anything but a
// regular file (a FIFO is refused without waiting for a writer), a file
// that cannot be opened, whose header or palette cannot be read whole,
// whose version is not 5, that has more than one plane or other than 8
// bits a pixel, whose window holds no pixels or more than 2^28, or pixels
// that cannot be allocated. A file that starts with PNG's signature is
// read as an indexed PNG sheet instead (pcx/png_sheet.h), into the same
// record. A failed load holds nothing. Not reentrant: one load at a time.
int pcx_load(const char* path, PcxImage* image);

// How many files pcx_load has opened in this process, whether the load
// then succeeded or not. A caller that knows its own loads can tell from
// it whether the rest of the process has loaded a picture since: --watch
// sees the program reload its sheet so, where the file system would
// report any process's read of the file alike.
uint64_t pcx_load_count();

// Whether the file at path holds a whole picture, as a save that has
// finished leaves it: pcx_load takes it, and in a PCX file the pixel data
// it decodes is followed, 769 bytes before the end of the file, by the
// palette marker 0Ch. 0 when it does; -1 for a file cut short, one
// pcx_load refuses, or pixels that cannot be allocated. Nothing is held
// afterwards.
int pcx_check_whole(const char* path);

// Decodes the bytes of a PCX file held in memory. length counts one byte
// after the palette, so the palette is the 768 bytes ending one byte before
// data + length. Refused as pcx_load refuses, and when length is below
// 128 + 769; nothing outside the given bytes is read.
int pcx_decode_memory(const uint8_t* data, uint32_t length, PcxImage* image);

// Releases pixels and encoded and sets both empty; header and palette stay.
// Harmless on a record that holds nothing.
void pcx_free(PcxImage* image);

// The header of a 256-colour picture of this size as our writer makes it:
// version 5, run-length coded, 8 bits in one plane, rows kept even, the
// first 16 palette entries in the header's colour map.
PcxHeader pcx_header_for(int32_t width, int32_t height, const Palette* palette);

// Builds the pixel data the header describes, as pcx_load reads it back,
// into encoded (replacing and releasing an earlier one) and encoded_size:
// rows of bytes_per_line bytes when that is more than the width (the
// filler 0), run-length coded unless the encoding is 0. Returns the
// encoded size, or 0 when there are no pixels or no memory for the work.
uint32_t pcx_encode(PcxImage* image);

// Writes image as a PCX file: its header as it stands, the freshly encoded
// pixels, the byte 0Ch and the palette in 8-bit values. The palette comes
// back as its low six bits. Until the file is complete it is written under
// a temporary name beside it, so a failed save leaves any earlier file of
// that name as it was. A save fails, leaving the file alone, where opening
// the file for writing would fail, or where it is not a regular file; the
// file it replaces keeps its permission bits (and its owner and group
// where we may give them); a symbolic link stays one, and the file it
// points to takes the picture.
int pcx_save(const char* path, PcxImage* image);

// Reads the last 768 bytes of a regular file (a PCX file's palette) as
// six-bit values. A file shorter than 768 bytes is refused, palette
// untouched.
int pcx_read_palette(const char* path, Palette* palette);

// Writes palette as a file of exactly 768 bytes in 8-bit values; the
// palette comes back as its low six bits. Replaced as pcx_save replaces.
int palette_write_file(const char* path, Palette* palette);
