// ktv: the viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "pcx/pcx.h"
#include "viewer/animation.h"
#include "viewer/ktv.h"
#include "viewer/layout.h"

namespace {

std::string ktv_sheet_path(const char* argument)
{
    char name[PICTURE_NAME_SIZE];
    return picture_name_for(argument, name, sizeof name) ? name : "";
}

bool ktv_sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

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
    return host_main(argc, argv,
                     HostProgram{"ktv", "PCXFILE", ktv_main, ktv_sheet_path, "grave", pcx_load_count, ktv_sheet_whole,
                                 ktv_reload_keys, TILE_VIEW_REGION});
}
