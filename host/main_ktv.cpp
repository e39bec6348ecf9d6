// ktv: the viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "viewer/ktv.h"

int main(int argc, char** argv)
{
    return host_main(argc, argv, HostProgram{"ktv", "PCXFILE", ktv_main});
}
