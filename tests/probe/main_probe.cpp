// ktv_probe: the probe behind the host options.
#include "host/host.h"
#include "tests/probe/probe.h"

int main(int argc, char** argv)
{
    // Its view for Shift+F12: the top of the middle, the key bar over the
    // background.
    return host_main(argc, argv,
                     HostProgram{.name = "probe", .arguments = "[text]", .entry = probe_main, .view = {96, 0, 64, 64}});
}
