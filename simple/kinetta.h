// KINETTA, the simple tile viewer: one PCX picture read as a sheet of 4 x 4
// tiles of 64 x 64, one tile at a time at the top left corner of the
// unchained 320 x 240 display, picked by the keys 1 2 3 4 / Q W E R /
// A S D F / Z X C V; ` or ~ loads the file again, Esc quits.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies a width x height rectangle of src, whose rows are stride bytes
// apart, pixel by pixel to the screen with its top left corner at column
// dest_x, row dest_y. Nothing is clipped; a width or height of 0 or less
// draws nothing.
void put_rect(int32_t dest_x, int32_t dest_y, int32_t src_x, int32_t src_y, int32_t width, int32_t height,
              int32_t stride, const uint8_t* src);

// The file name's buffer, in bytes, the NUL included.
constexpr int FILE_NAME_SIZE = 100;

// The file name the argument stands for, into name (size bytes): the
// argument, with ".pcx" appended when it has no '.' at all. Returns false,
// leaving name empty, when the result would not fit.
bool kinetta_file_name(const char* argument, char* name, size_t size);

// The program's entry, with its own command line. 0 after Esc, 1 after a
// failure (usage, a name too long, a first load that fails). A reload that
// fails keeps the picture shown.
int kinetta_main(int argc, char** argv);
