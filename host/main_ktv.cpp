// ktv: the viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "pcx/pcx.h"
#include "viewer/animation.h"
#include "viewer/art.h"
#include "viewer/ktv.h"
#include "viewer/layout.h"
#include "viewer/sheet.h"

namespace {

// The panel is drawn with palette entries 0..31: its art in 0 and 16..31,
// the needle in 5..15.
constexpr int PANEL_ENTRIES = 32;
constexpr int QUADRANT_COLUMNS = 4;
constexpr int QUADRANT_ROWS = 3;
constexpr int TILES = 4 * QUADRANT_COLUMNS * QUADRANT_ROWS;
// The built-in panel's palette: the 768 bytes ending one byte before its
// array's length.
constexpr int PANEL_PALETTE_FROM_END = 769;

uint8_t panel_colours[256][3];
PcxTile tiles[TILES];

std::string ktv_sheet_path(const char* argument)
{
    char name[PICTURE_NAME_SIZE];
    return picture_name_for(argument, name, sizeof name) ? name : "";
}

bool ktv_sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

// The colours the panel's entries have in the built-in panel picture; the
// entries a true-colour sheet leaves free take the picture's too, so the
// quadrant's outline (255) shows as the panel's own.
PcxDrawnEntries panel_entries()
{
    const uint8_t* palette = panel_pcx + panel_pcx_length - PANEL_PALETTE_FROM_END;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) panel_colours[i][c] = palette[3 * i + c];
    return {PANEL_ENTRIES, panel_colours, panel_colours};
}

// The 48 tiles in the order a grid's cells go to them: quadrant 1's
// Q W E R, A S D F, Z X C V, then quadrants 2, 3 and 4, each where the
// sheet module takes it from.
PcxTiles sheet_tiles()
{
    int n = 0;
    for (const PanelPoint& origin : quadrant_origin)
        for (int row = 0; row < QUADRANT_ROWS; ++row)
            for (int column = 0; column < QUADRANT_COLUMNS; ++column)
                tiles[n++] = {int16_t(origin.x + column * TILE_SIZE), int16_t(origin.y + row * TILE_SIZE)};
    return {SHEET_WIDTH, SHEET_HEIGHT, tiles, TILES};
}

// The reload key, `; a playback takes only stop, Esc, Caps Lock and the
// speed keys, and drops it. One that loops would never end for the key to
// come again: stop ([), reload, and play (P) from its first entry again.
constexpr const char* RELOAD_KEYS[] = {"grave"};
constexpr const char* LOOPED_PLAYBACK_RELOAD_KEYS[] = {"lbracket", "grave", "p"};

std::span<const char* const> ktv_reload_keys()
{
    if (animation_mode() == MODE_PLAYING && looping == 1) return LOOPED_PLAYBACK_RELOAD_KEYS;
    return RELOAD_KEYS;
}

constexpr GifRegion TILE_VIEW_REGION = {TILE_VIEW.x0, TILE_VIEW.y0, TILE_VIEW.x1 - TILE_VIEW.x0 + 1,
                                        TILE_VIEW.y1 - TILE_VIEW.y0 + 1};

}  // namespace

int main(int argc, char** argv)
{
    HostProgram ktv{"ktv", "PCXFILE", ktv_main, ktv_sheet_path, "grave", pcx_load_count, ktv_sheet_whole};
    ktv.drawn = panel_entries();
    ktv.tiles = sheet_tiles();
    ktv.has_panel = true;
    ktv.reload_keys = ktv_reload_keys;
    ktv.view = TILE_VIEW_REGION;
    return host_main(argc, argv, ktv);
}
