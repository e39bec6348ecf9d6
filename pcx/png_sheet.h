// Indexed PNG sheets, read into the same picture record as a PCX file, so
// that every path of the programs that takes a picture takes these too.
// Only palette images are pictures here: one palette drives the display,
// and the sheet's pixels must be indexes into it.
//
// Returns 0 for success and -1 for failure, as the PCX operations do; prints
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pcx/picture.h"

// Bytes a file must start with to be taken as a PNG: the signature.
constexpr size_t PCX_PNG_SIGNATURE_SIZE = 8;

// True when `bytes` (PCX_PNG_SIGNATURE_SIZE of them) are PNG's signature.
bool pcx_png_signature(const uint8_t* bytes);

// Reads the PNG whose signature has just been read from `file` into image:
// pixels the palette indexes, one byte each whatever the bit depth,
// interlaced or not; palette the PNG's entries in six-bit values (entries
// the file does not have are 0); header that of a version-5 PCX file of the
// same size. Chunks a sheet does not use (text, colour profiles, other
// programs' chunks) are passed over, never inflated or kept, and no
// compressed data after the last row is inflated. Refused: a PNG that is
// not a palette image, damaged up to its last row or in a critical chunk
// after it, cut short anywhere, a side over 32768 (no PCX window from
// column 0 says it) or more pixels than the loader takes. A failed read
// holds nothing. The caller closes the file, which may have been read
// past its end chunk.
int pcx_png_read(std::FILE* file, PcxImage* image);
