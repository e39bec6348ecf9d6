// Loading a sheet: the picture file the programs are given, a 256-colour
// PCX file or an indexed PNG, read into the one picture record
// (pcx/picture.h). This is what the programs include: it brings the record
// and the PCX reader's pcx_decode_memory with it, for their compiled-in
// pictures.
//
// Every operation returns 0 for success and -1 for failure and prints
// nothing.
#pragma once

#include <cstdint>

#include "pcx/pcx_read.h"
#include "pcx/picture.h"

// Loads the picture file at path into image: a file that starts with PNG's
// signature as an indexed PNG sheet (pcx/png_sheet.h), any other as a PCX
// file (pcx/pcx_read.h), each refused as its reader refuses. Refused also:
// anything but a regular file (a FIFO is refused without waiting for a
// writer) and a file that cannot be opened. A failed load holds nothing.
// Not reentrant: one load at a time.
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
