// kinetta: the simple tile viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "pcx/pcx.h"
#include "simple/kinetta.h"

namespace {

std::string kinetta_sheet_path(const char* argument)
{
    char name[FILE_NAME_SIZE];
    return kinetta_file_name(argument, name, sizeof name) ? name : "";
}

bool kinetta_sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

// Where kinetta draws the tile a key picks: the top left corner.
constexpr GifRegion TILE_REGION = {0, 0, 64, 64};

}  // namespace

// ` reloads in every state; ~ is the same key with Shift.
int main(int argc, char** argv)
{
    return host_main(argc, argv,
                     HostProgram{"kinetta", "PCXFILE", kinetta_main, kinetta_sheet_path, "grave", pcx_load_count,
                                 kinetta_sheet_whole, nullptr, TILE_REGION});
}
