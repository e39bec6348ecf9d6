// Writing PCX pictures and palette files: the run-length form of a
// picture's pixels, and files that appear whole or not at all
// (platform/whole_file.h): written under a temporary name beside the file
// they replace, so a failed write leaves any earlier file of that name as
// it was. A file that is replaced keeps its permission bits (and its owner
// and group where we may give them); a symbolic link stays one, and the
// file it points to takes the new content. A write fails, changing
// nothing, where the file is not a regular file or may not be written
// (read-only, another user's, in a folder we may not write in), or where a
// write, the sync or the rename fails.
//
// pcx_save and palette_write_file return 0 for success and -1 for failure;
// pcx_encode the encoded size, 0 for failure. None prints anything.
#pragma once

#include <cstdint>

#include "pcx/picture.h"

// Builds the pixel data the header describes, as pcx_load reads it back,
// into encoded (replacing and releasing an earlier one) and encoded_size:
// rows of bytes_per_line bytes when that is more than the width (the
// filler 0), run-length coded unless the encoding is 0. Returns the
// encoded size, or 0 when there are no pixels or no memory for the work.
uint32_t pcx_encode(PcxImage* image);

// Writes image as a PCX file: its header as it stands, the freshly encoded
// pixels, the byte 0Ch and the palette in 8-bit values. The palette comes
// back as its low six bits.
int pcx_save(const char* path, PcxImage* image);

// Writes palette as a file of exactly 768 bytes in 8-bit values; the
// palette comes back as its low six bits.
int palette_write_file(const char* path, Palette* palette);
