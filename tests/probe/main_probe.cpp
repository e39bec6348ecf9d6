// ktv_probe: the probe behind the host options.
#include "host/host.h"
#include "tests/probe/probe.h"

int main(int argc, char** argv)
{
    return host_main(argc, argv, HostProgram{"probe", "[text]", probe_main});
}
