// A sheet laid out in cells of any size, as an artist's editor exports a
// strip or a grid of frames, turned into the picture the program takes:
// cell i becomes the program's tile i, enlarged by the largest whole factor
// that fits a 64 x 64 tile and centred in it, the rest colour 0. The cells
// are taken in reading order; a cell the picture's edge cuts is left out,
// and so are cells past the last tile.
//
// Plain functions over records the caller holds; prints nothing.
#pragma once

#include <cstdint>
#include <string>

#include "pcx/picture.h"

constexpr int32_t PCX_GRID_TILE = 64;        // a side of the programs' tiles, and the largest cell
constexpr int32_t PCX_GRID_MAX_OFFSET = 32767;  // the farthest a picture reaches

// Cells of width x height pixels, the first at (x, y), gap_x and gap_y
// pixels apart; cells first_cell to last_cell (counted from 1; 0: to the
// last there is) go to the tiles. A width of 0: no grid.
struct PcxGrid {
    int32_t width, height;
    int32_t x, y;
    int32_t gap_x, gap_y;
    int32_t first_cell, last_cell;
};

// Where one of the program's 64 x 64 tiles lies in the picture it takes.
struct PcxTile {
    int16_t x, y;
};

// The picture the program takes and its tiles, in the order cells go to
// them.
struct PcxTiles {
    int32_t width, height;
    const PcxTile* tiles;
    int32_t count;
};

// What a cut found: the picture's size, the whole cells across and down,
// and which of them the tiles show (counted from 1; shown_first 0: none).
struct PcxGridCells {
    int64_t picture_width, picture_height;
    int64_t across, down;
    int64_t shown_first, shown_last;
    int32_t factor;  // how many times as large each cell is shown
};

// Reads `--grid` words, WxH[+X+Y][,GAP] with GAP one number or GXxGY, into
// grid (its cells left as they are). False for words that do not parse, a
// side of 0 or over 64, or an offset or gap past what a picture holds.
bool pcx_grid_parse(const char* words, PcxGrid* grid);

// Reads `--cells` words, FIRST[-LAST] counted from 1, into grid. False
// for words that do not parse, a first cell of 0, or a last before the
// first.
bool pcx_grid_parse_cells(const char* words, PcxGrid* grid);

// Whether the grid's first cell starts inside a picture of this size.
bool pcx_grid_starts_inside(const PcxGrid* grid, int64_t width, int64_t height);

// The program's picture made from `source` by the grid, into `out` (which
// holds nothing yet): colour 0 but for the cells the tiles show, with the
// source's header size changed and its palette. -1 when its pixels cannot
// be allocated. `cells` says what was found and shown.
int pcx_grid_cut(const PcxImage* source, const PcxGrid* grid, const PcxTiles* tiles, PcxImage* out,
                 PcxGridCells* cells);

// What the host tells its user once: how many cells the grid found and
// which the tiles show, e.g. "60 cells of 32 x 32 (10 across, 6 down),
// shown 2 times as large: tiles 1-48 show cells 1-48; cells 49-60 have no
// tile".
std::string pcx_grid_note(const PcxGrid* grid, const PcxGridCells* cells, int32_t tile_count);
