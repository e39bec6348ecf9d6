#include "pcx/pcx.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pcx/exact_palette.h"
#include "pcx/png_sheet.h"
#include "pcx/sheet_refusal.h"
#include "platform/regular_file.h"

// ---------------------------------------------------------------- types

// A sheet on its way from its file to the program: the picture as read,
// the eight-bit colours of its palette entries (an indexed sheet) or of its
// numbered colours (a true-colour one), and what the file looked like.
struct PcxLoading {
    PcxImage image;
    uint8_t colours[256][3];
    bool true_colour;
    uint64_t colour_count;
    bool whole;  // a PCX file as a finished save leaves it
};

// ---------------------------------------------------------------- module state

static FILE* pcx_file = nullptr;  // the file pcx_load reads
static uint64_t pcx_files_opened = 0;  // what pcx_load_count tells
static PcxLoadSetup pcx_setup = {};  // as the host set it; nothing to adapt until then
// What the host says once a run, however often the sheet is loaded.
static bool pcx_grid_noted = false;
static bool pcx_panel_noted = false;

// ---------------------------------------------------------------- reading

// A sheet may be a PNG: its signature says so, and no PCX file starts with
// it.
static bool pcx_file_is_png(FILE* file)
{
    uint8_t signature[PCX_PNG_SIGNATURE_SIZE];
    return std::fread(signature, 1, sizeof signature, file) == sizeof signature && pcx_png_signature(signature);
}

static int pcx_read_png(PcxLoading* sheet, PcxRefusal* why)
{
    PcxPngSheet png;
    if (pcx_png_read(pcx_file, &png, why) != 0) return -1;
    sheet->image = png.image;
    std::memcpy(sheet->colours, png.colours, sizeof sheet->colours);
    sheet->true_colour = png.true_colour;
    sheet->colour_count = png.colour_count;
    return 0;
}

static int pcx_read_pcx(PcxLoading* sheet, PcxRefusal* why)
{
    uint8_t file_palette[PALETTE_SIZE];
    if (pcx_read_file(pcx_file, &sheet->image, &sheet->whole, file_palette, why) != 0) return -1;
    std::memcpy(sheet->colours, file_palette, sizeof sheet->colours);
    return 0;
}

// Reads the file by the reader its signature picks. The PNG reader refuses
// a file cut short anywhere, so a PNG that loads is whole.
static int pcx_read_sheet(const char* path, PcxLoading* sheet, PcxRefusal* why)
{
    std::memset(sheet, 0, sizeof *sheet);
    sheet->whole = true;
    if (path == nullptr) return -1;
    std::string reason;
    pcx_file = regular_file_stream(path, reason);
    if (pcx_file == nullptr) return pcx_refuse(why, PCX_REFUSED_UNOPENED, 0, 0, 0, 0, reason.c_str());
    ++pcx_files_opened;
    // The readers read in blocks of their own: stdio's would be a copy more.
    std::setvbuf(pcx_file, nullptr, _IONBF, 0);
    const int result = pcx_file_is_png(pcx_file) ? pcx_read_png(sheet, why) : pcx_read_pcx(sheet, why);
    std::fclose(pcx_file);
    pcx_file = nullptr;
    return result;
}

// ---------------------------------------------------------------- the rules for the program's picture

// A true-colour sheet's colours go to the entries after those the program
// draws with; entry 0 stays the background of a program that draws with
// none.
static int32_t pcx_first_colour_entry() { return pcx_setup.drawn.count > 0 ? pcx_setup.drawn.count : 1; }

static uint64_t pcx_colour_room() { return uint64_t(256 - pcx_first_colour_entry()); }

static bool pcx_colours_fit(uint64_t count, PcxRefusal* why)
{
    return count <= pcx_colour_room() ||
           pcx_refused(why, PCX_REFUSED_COLOURS, count, pcx_colour_room(), uint64_t(pcx_setup.drawn.count));
}

// Whether an indexed sheet's indexes move out of the entries the program
// draws with.
static bool pcx_indexes_move() { return pcx_setup.drawn.count > 0 && pcx_setup.panel_colours; }

static bool pcx_grid_wanted() { return pcx_setup.grid.width != 0 && pcx_setup.tiles.count != 0; }

static bool pcx_grid_fits(int64_t width, int64_t height, PcxRefusal* why)
{
    const PcxGrid* grid = &pcx_setup.grid;
    return !pcx_grid_wanted() || pcx_grid_starts_inside(grid, width, height) ||
           pcx_refused(why, PCX_REFUSED_GRID_OUTSIDE, uint64_t(width), uint64_t(height), uint64_t(grid->x),
                       uint64_t(grid->y));
}

// ---------------------------------------------------------------- making it the program's picture

static void pcx_note(const char* path, const std::string& text)
{
    if (pcx_setup.report.note != nullptr) pcx_setup.report.note((std::string(path) + ": " + text).c_str());
}

// A true-colour sheet's colours in the entries after those the program
// draws with, which get its own colours.
static int pcx_place_colours(PcxLoading* sheet, PcxRefusal* why)
{
    if (!pcx_colours_fit(sheet->colour_count, why)) return -1;
    const int32_t first = pcx_first_colour_entry();
    uint8_t numbered[256][3];
    std::memcpy(numbered, sheet->colours, sizeof numbered);
    std::memset(sheet->colours, 0, sizeof sheet->colours);
    pcx_exact_place(numbered, int(sheet->colour_count), &sheet->image, first, sheet->colours);
    pcx_panel_give(&pcx_setup.drawn, &sheet->image.palette, sheet->colours);
    pcx_panel_give_spare(&pcx_setup.drawn, first + int32_t(sheet->colour_count), &sheet->image.palette, sheet->colours);
    return 0;
}

// An indexed sheet keeps its palette; with panel_colours its indexes make
// room for the program's colours, and without, the host says once that
// they paint the panel when they are not its own.
static int pcx_keep_indexes(const char* path, PcxLoading* sheet, PcxRefusal* why)
{
    if (pcx_setup.drawn.count == 0) return 0;
    if (pcx_indexes_move()) return pcx_panel_make_room(&pcx_setup.drawn, &sheet->image, sheet->colours, why);
    if (!pcx_panel_noted && pcx_panel_differs(&pcx_setup.drawn, &sheet->image.palette)) {
        pcx_panel_noted = true;
        const int32_t last = pcx_setup.drawn.count - 1;
        pcx_note(path, "the panel is drawn with this sheet's palette entries 0-" + std::to_string(last) +
                           ", which are not the panel's own colours; --panel-colours keeps entries 0-" +
                           std::to_string(last) + " for the panel");
    }
    return 0;
}

// The picture cut into the program's tiles by the grid; the host hears
// once what was found.
static int pcx_apply_grid(const char* path, PcxLoading* sheet, PcxRefusal* why)
{
    const PcxGrid* grid = &pcx_setup.grid;
    if (!pcx_grid_wanted()) return 0;
    const int64_t width = int64_t(sheet->image.header.xmax) - sheet->image.header.xmin + 1;
    const int64_t height = int64_t(sheet->image.header.ymax) - sheet->image.header.ymin + 1;
    if (!pcx_grid_fits(width, height, why)) return -1;
    PcxImage cut;
    PcxGridCells cells;
    if (pcx_grid_cut(&sheet->image, grid, &pcx_setup.tiles, &cut, &cells) != 0)
        return pcx_refuse(why, PCX_REFUSED_NO_MEMORY, uint64_t(pcx_setup.tiles.width), uint64_t(pcx_setup.tiles.height));
    pcx_free(&sheet->image);
    sheet->image = cut;
    if (!pcx_grid_noted) {
        pcx_grid_noted = true;
        pcx_note(path, pcx_grid_note(grid, &cells, pcx_setup.tiles.count));
    }
    return 0;
}

static int pcx_adapt(const char* path, PcxLoading* sheet, PcxRefusal* why)
{
    const int placed = sheet->true_colour ? pcx_place_colours(sheet, why) : pcx_keep_indexes(path, sheet, why);
    if (placed != 0) return -1;
    return pcx_apply_grid(path, sheet, why);
}

// ---------------------------------------------------------------- public operations

void pcx_load_setup(const PcxLoadSetup* setup)
{
    pcx_setup = *setup;
    pcx_grid_noted = false;
    pcx_panel_noted = false;
}

int pcx_load(const char* path, PcxImage* image)
{
    if (image == nullptr) return -1;
    image->pixels = nullptr;
    image->encoded = nullptr;
    PcxLoading sheet;
    PcxRefusal why = {};
    if (pcx_read_sheet(path, &sheet, &why) != 0 || pcx_adapt(path, &sheet, &why) != 0) {
        pcx_free(&sheet.image);
        if (path != nullptr && pcx_setup.report.refused != nullptr)
            pcx_setup.report.refused(pcx_refusal_text(path, &why).c_str());
        return -1;
    }
    *image = sheet.image;
    if (pcx_setup.report.colours != nullptr) pcx_setup.report.colours(&image->palette, sheet.colours);
    return 0;
}

uint64_t pcx_load_count() { return pcx_files_opened; }

int pcx_check_whole(const char* path)
{
    if (path == nullptr) return -1;
    std::string reason;
    FILE* file = regular_file_stream(path, reason);
    if (file == nullptr) return -1;
    // As pcx_read_sheet: the readers read in blocks of their own.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Wholeness alone: what the rules would say of the picture is no part
    // of it, so nothing is counted.
    PcxRowCheck check = {};
    const int read = pcx_file_is_png(file) ? pcx_png_check(file, &check) : pcx_check_file(file, &check);
    std::fclose(file);
    return read == 0 ? 0 : -1;
}

int pcx_picture_size(const char* path, int64_t* width, int64_t* height)
{
    PcxLoading sheet;
    const int loaded = pcx_read_sheet(path, &sheet, nullptr);
    if (loaded == 0) {
        *width = int64_t(sheet.image.header.xmax) - sheet.image.header.xmin + 1;
        *height = int64_t(sheet.image.header.ymax) - sheet.image.header.ymin + 1;
    }
    pcx_free(&sheet.image);
    return loaded;
}
