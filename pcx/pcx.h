// Loading a sheet: the picture file the programs are given, a 256-colour
// PCX file or a PNG of any kind, read into the one picture record
// (pcx/picture.h) and made the picture the program takes. This is what the
// programs include: it brings the record and the PCX reader's
// pcx_decode_memory with it, for their compiled-in pictures, which are
// never adapted.
//
// Every operation returns 0 for success and -1 for failure and prints
// nothing: what the host should tell its user goes to the report it set.
#pragma once

#include <cstdint>

#include "pcx/panel_colours.h"
#include "pcx/pcx_read.h"
#include "pcx/picture.h"
#include "pcx/sheet_grid.h"

// What a load tells the host, each when given: why a sheet was refused,
// once a run what the grid found and that an indexed sheet's colours paint
// the panel, and after every load the colours the sheet gave the palette,
// in six bits as the DAC takes them and in eight as the file has them.
struct PcxLoadReport {
    void (*refused)(const char* reason);
    void (*note)(const char* text);
    void (*colours)(const Palette* palette, const uint8_t eight_bits[256][3]);
};

// How the host sets the loader up before the program runs, from what the
// program says (the entries it draws with, its tiles) and the host
// options (the grid, the panel's colours).
struct PcxLoadSetup {
    PcxDrawnEntries drawn;  // their count is 0 for a program that draws with none
    PcxTiles tiles;         // none: the program takes no grid
    PcxGrid grid;           // a width of 0: no grid
    bool panel_colours;     // an indexed sheet's indexes moved out of the drawn entries
    PcxLoadReport report;
};

// Sets the loader up for every later load; until then it adapts nothing
// and reports nothing.
void pcx_load_setup(const PcxLoadSetup* setup);

// Loads the picture file at path into image: a file that starts with PNG's
// signature as a PNG sheet (pcx/png_sheet.h), any other as a PCX file
// (pcx/pcx_read.h), each refused as its reader refuses. Refused also:
// anything but a regular file (a FIFO is refused without waiting for a
// writer) and a file that cannot be opened. Then, as set up: a true-colour
// sheet's colours go to the entries after the drawn ones (refused when
// they do not fit); an indexed sheet's indexes move out of the drawn
// entries with panel_colours (refused when they do not fit); the grid
// makes the picture the program's tiles (refused when it starts outside
// the picture). A failed load holds nothing. Not reentrant: one load at a
// time.
int pcx_load(const char* path, PcxImage* image);

// How many files pcx_load has opened in this process, whether the load
// then succeeded or not. A caller that knows its own loads can tell from
// it whether the rest of the process has loaded a picture since: --watch
// sees the program reload its sheet so, where the file system would
// report any process's read of the file alike.
uint64_t pcx_load_count();

// Whether the file at path holds a whole picture, as a save that has
// finished leaves it: its reader takes it, and in a PCX file the pixel data
// it decodes is followed, 769 bytes before the end of the file, by the
// palette marker 0Ch. The loader's rules for the program's picture (a
// true-colour sheet's colours fit, an indexed sheet's indexes make room
// with panel_colours, the grid starts inside) are not asked: a whole file
// they refuse is the reload's to refuse, which says why and keeps the sheet
// shown. 0 when it is whole; -1 for a file cut short or one its reader
// refuses. The pixels are read a row at a time into one row's buffer
// and dropped: a check costs a row of memory, never a picture, and so it
// cannot know whether a load would find the memory for one. Nothing is
// reported, and the check is no load: pcx_load_count does not count it.
// It shares no state with pcx_load and may run on another thread beside
// it, as long as pcx_load_setup is not called meanwhile.
int pcx_check_whole(const char* path);

// The size of the picture in the file at path, as its reader finds it,
// before any grid: 0, or -1 when it does not load. Nothing is reported.
int pcx_picture_size(const char* path, int64_t* width, int64_t* height);
