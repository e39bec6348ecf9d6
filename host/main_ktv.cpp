// ktv: the viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "pcx/pcx.h"
#include "viewer/ktv.h"

namespace {

std::string ktv_sheet_path(const char* argument)
{
    char name[PICTURE_NAME_SIZE];
    return picture_name_for(argument, name, sizeof name) ? name : "";
}

bool ktv_sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    return host_main(argc, argv,
                     HostProgram{"ktv", "PCXFILE", ktv_main, ktv_sheet_path, "grave", pcx_load_count, ktv_sheet_whole});
}
