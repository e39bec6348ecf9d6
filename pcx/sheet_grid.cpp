#include "pcx/sheet_grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- the words

// A whole number of at most five digits at *text, up to `most`; moves
// *text past it.
static bool pcx_grid_number(const char** text, int32_t most, int32_t* value)
{
    const char* at = *text;
    int64_t n = 0;
    int digits = 0;
    while (*at >= '0' && *at <= '9' && digits < 6) {
        n = n * 10 + (*at++ - '0');
        ++digits;
    }
    if (digits == 0 || digits > 5 || n > most) return false;
    *value = int32_t(n);
    *text = at;
    return true;
}

static bool pcx_grid_times(const char** text)
{
    if (**text != 'x' && **text != 'X') return false;
    ++*text;
    return true;
}

// "AxB", each number up to `most`.
static bool pcx_grid_pair(const char** text, int32_t most, int32_t* a, int32_t* b)
{
    return pcx_grid_number(text, most, a) && pcx_grid_times(text) && pcx_grid_number(text, most, b);
}

// ---------------------------------------------------------------- cutting

static int64_t pcx_grid_fits(int64_t picture, int32_t start, int32_t cell, int32_t gap)
{
    if (start + int64_t(cell) > picture) return 0;
    return (picture - start - cell) / (int64_t(cell) + gap) + 1;
}

// Cell k of the grid into tile `tile`: each pixel a square of factor x
// factor, the cell centred. One enlarged row is made, then copied factor
// times.
static void pcx_grid_place(const PcxImage* source, int64_t source_width, const PcxGrid* grid,
                           const PcxGridCells* cells, int64_t k, const PcxTile* tile, int32_t out_width,
                           uint8_t* out)
{
    const int32_t f = cells->factor;
    const int64_t sx = grid->x + (k % cells->across) * (int64_t(grid->width) + grid->gap_x);
    const int64_t sy = grid->y + (k / cells->across) * (int64_t(grid->height) + grid->gap_y);
    const int32_t ox = tile->x + (PCX_GRID_TILE - grid->width * f) / 2;
    const int32_t oy = tile->y + (PCX_GRID_TILE - grid->height * f) / 2;
    uint8_t row[PCX_GRID_TILE];
    for (int32_t r = 0; r < grid->height; ++r) {
        const uint8_t* in = source->pixels + size_t(sy + r) * size_t(source_width) + size_t(sx);
        for (int32_t c = 0; c < grid->width; ++c) std::memset(row + c * f, in[c], size_t(f));
        for (int32_t i = 0; i < f; ++i)
            std::memcpy(out + size_t(oy + r * f + i) * size_t(out_width) + size_t(ox), row, size_t(grid->width * f));
    }
}

static void pcx_grid_count(const PcxGrid* grid, const PcxTiles* tiles, int64_t width, int64_t height,
                           PcxGridCells* cells)
{
    cells->picture_width = width;
    cells->picture_height = height;
    cells->across = pcx_grid_fits(width, grid->x, grid->width, grid->gap_x);
    cells->down = pcx_grid_fits(height, grid->y, grid->height, grid->gap_y);
    cells->factor = std::min(PCX_GRID_TILE / grid->width, PCX_GRID_TILE / grid->height);
    const int64_t found = cells->across * cells->down;
    const int64_t first = std::max<int32_t>(grid->first_cell, 1);
    int64_t last = grid->last_cell > 0 ? std::min<int64_t>(grid->last_cell, found) : found;
    last = std::min(last, first + tiles->count - 1);
    cells->shown_first = first <= last ? first : 0;
    cells->shown_last = first <= last ? last : 0;
}

static std::string pcx_grid_range(int64_t first, int64_t last)
{
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// ---------------------------------------------------------------- public operations

bool pcx_grid_parse(const char* words, PcxGrid* grid)
{
    PcxGrid g = *grid;
    g.x = g.y = g.gap_x = g.gap_y = 0;
    const char* at = words;
    if (!pcx_grid_pair(&at, PCX_GRID_TILE, &g.width, &g.height) || g.width == 0 || g.height == 0) return false;
    if (*at == '+') {
        ++at;
        if (!pcx_grid_number(&at, PCX_GRID_MAX_OFFSET, &g.x) || *at++ != '+' ||
            !pcx_grid_number(&at, PCX_GRID_MAX_OFFSET, &g.y))
            return false;
    }
    if (*at == ',') {
        ++at;
        if (!pcx_grid_number(&at, PCX_GRID_MAX_OFFSET, &g.gap_x)) return false;
        g.gap_y = g.gap_x;
        if (pcx_grid_times(&at) && !pcx_grid_number(&at, PCX_GRID_MAX_OFFSET, &g.gap_y)) return false;
    }
    if (*at != '\0') return false;
    *grid = g;
    return true;
}

bool pcx_grid_parse_cells(const char* words, PcxGrid* grid)
{
    constexpr int32_t MOST = 99999;
    const char* at = words;
    int32_t first = 0, last = 0;
    if (!pcx_grid_number(&at, MOST, &first) || first == 0) return false;
    if (*at == '-') {
        ++at;
        if (!pcx_grid_number(&at, MOST, &last) || last < first) return false;
    }
    if (*at != '\0') return false;
    grid->first_cell = first;
    grid->last_cell = last;
    return true;
}

bool pcx_grid_starts_inside(const PcxGrid* grid, int64_t width, int64_t height)
{
    return grid->x < width && grid->y < height;
}

int pcx_grid_cut(const PcxImage* source, const PcxGrid* grid, const PcxTiles* tiles, PcxImage* out,
                 PcxGridCells* cells)
{
    const int64_t width = int64_t(source->header.xmax) - source->header.xmin + 1;
    const int64_t height = int64_t(source->header.ymax) - source->header.ymin + 1;
    pcx_grid_count(grid, tiles, width, height, cells);
    out->header = pcx_header_for(tiles->width, tiles->height, &source->palette);
    out->palette = source->palette;
    out->encoded = nullptr;
    out->encoded_size = 0;
    out->pixels = static_cast<uint8_t*>(std::calloc(size_t(tiles->width) * size_t(tiles->height), 1));
    if (out->pixels == nullptr) return -1;
    for (int64_t n = cells->shown_first; cells->shown_first > 0 && n <= cells->shown_last; ++n)
        pcx_grid_place(source, width, grid, cells, n - 1, &tiles->tiles[n - cells->shown_first], tiles->width,
                       out->pixels);
    return 0;
}

std::string pcx_grid_note(const PcxGrid* grid, const PcxGridCells* cells, int32_t tile_count)
{
    const std::string cell = std::to_string(grid->width) + " x " + std::to_string(grid->height);
    const int64_t found = cells->across * cells->down;
    if (found == 0)
        return "no whole cell of " + cell + " from (" + std::to_string(grid->x) + ", " + std::to_string(grid->y) +
               ") in its " + std::to_string(cells->picture_width) + " x " + std::to_string(cells->picture_height) +
               " pixels: the tiles are blank";
    std::string note = std::to_string(found) + (found == 1 ? " cell of " : " cells of ") + cell + " (" +
                       std::to_string(cells->across) + " across, " + std::to_string(cells->down) + " down)";
    if (cells->factor > 1) note += ", shown " + std::to_string(cells->factor) + " times as large";
    if (cells->shown_first == 0)
        return note + ": --cells starts past them, so the tiles are blank";
    const int64_t shown = cells->shown_last - cells->shown_first + 1;
    note += shown == 1 ? ": tile 1 shows cell " + std::to_string(cells->shown_first)
                       : ": tiles 1-" + std::to_string(shown) + " show cells " +
                             pcx_grid_range(cells->shown_first, cells->shown_last);
    const int64_t wanted_last = grid->last_cell > 0 ? std::min<int64_t>(grid->last_cell, found) : found;
    if (wanted_last > cells->shown_last)
        note += "; cells " + pcx_grid_range(cells->shown_last + 1, wanted_last) + " have no tile (there are " +
                std::to_string(tile_count) + ")";
    return note;
}
