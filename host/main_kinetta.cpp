// kinetta: the simple tile viewer over the emulated PC, behind the host options.
#include "host/host.h"
#include "simple/kinetta.h"

int main(int argc, char** argv)
{
    return host_main(argc, argv, HostProgram{"kinetta", "PCXFILE", kinetta_main});
}
