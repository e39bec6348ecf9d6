// kinetta: the simple tile viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "pcx/pcx.h"
#include "simple/kinetta.h"

namespace {

constexpr int TILE = 64;
constexpr int COLUMNS = 4;
constexpr int TILES = 16;
constexpr int SHEET_SIDE = COLUMNS * TILE;  // the rows it takes are 256 pixels apart

PcxTile tiles[TILES];

std::string kinetta_sheet_path(const char* argument)
{
    char name[FILE_NAME_SIZE];
    return kinetta_file_name(argument, name, sizeof name) ? name : "";
}

bool kinetta_sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

// Its 16 tiles as its keys lay them out: 1 2 3 4, Q W E R, A S D F,
// Z X C V, a row of the sheet each.
PcxTiles sheet_tiles()
{
    for (int n = 0; n < TILES; ++n) tiles[n] = {int16_t(n % COLUMNS * TILE), int16_t(n / COLUMNS * TILE)};
    return {SHEET_SIDE, SHEET_SIDE, tiles, TILES};
}

// Where kinetta draws the tile a key picks: the top left corner.
constexpr GifRegion TILE_REGION = {0, 0, TILE, TILE};

}  // namespace

// ` reloads in every state; ~ is the same key with Shift. It draws with no
// palette entry of its own: a sheet's colours may take every entry but the
// background.
int main(int argc, char** argv)
{
    HostProgram kinetta{"kinetta", "PCXFILE", kinetta_main, kinetta_sheet_path, "grave", pcx_load_count,
                        kinetta_sheet_whole};
    kinetta.tiles = sheet_tiles();
    kinetta.view = TILE_REGION;
    return host_main(argc, argv, kinetta);
}
