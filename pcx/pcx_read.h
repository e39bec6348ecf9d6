// Reading PCX pictures: from an open file, from the bytes of a file held in
// memory, and a file's palette alone. The pixel data is one stream of rows,
// each bytes_per_line bytes long when that is more than the width (the
// bytes past the width are dropped) and width bytes otherwise, run-length
// coded unless the encoding is 0.
//
// Every operation returns 0 for success and -1 for failure and prints
// nothing. A failed read holds nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pcx/picture.h"
#include "pcx/sheet_refusal.h"

// Reads the PCX file open as `file` into image, from the file's start.
// Refused: a header or palette that cannot be read whole, a version other
// than 5, more than one plane or other than 8 bits a pixel, a window that
// holds no pixels or more than PCX_MAX_PIXELS, pixels that cannot be
// allocated. When `whole` is given, it tells whether the file ends as a
// save that has finished leaves it: the pixel data it decodes followed, 769
// bytes before the end of the file, by the palette marker 0Ch. The caller
// opens and closes the file, unbuffered: the reader reads it in blocks of
// its own. `file_palette`, when given, gets the palette's 768 bytes as the
// file holds them, eight bits a value; `why`, when given, why a file was
// refused. Not reentrant: one read at a time.
int pcx_read_file(std::FILE* file, PcxImage* image, bool* whole, uint8_t* file_palette, PcxRefusal* why);

// The watch's check of the PCX file open as `file` (pcx/pcx.h): 0 when
// pcx_read_file would take it and find it whole, -1 otherwise, the pixels
// decoded a row at a time into one row's buffer and dropped, so that it
// costs a row of memory whatever the picture's size; `check` gets what the
// loader's rules look at. Opened and closed by the caller as for
// pcx_read_file. It shares no state with the other operations here: it may
// run on another thread beside them.
int pcx_check_file(std::FILE* file, PcxRowCheck* check);

// Decodes the bytes of a PCX file held in memory. length counts one byte
// after the palette, so the palette is the 768 bytes ending one byte before
// data + length. Refused as pcx_read_file refuses, and when length is below
// 128 + 769; nothing outside the given bytes is read.
int pcx_decode_memory(const uint8_t* data, uint32_t length, PcxImage* image);

// Reads the last 768 bytes of a regular file (a PCX file's palette) as
// six-bit values. A file shorter than 768 bytes is refused, palette
// untouched.
int pcx_read_palette(const char* path, Palette* palette);
