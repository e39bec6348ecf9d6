// What the sanitizers need to know about this project, built into every
// program and test of a KTV_SANITIZE build, so that ctest, a test's child
// processes and a run by hand all get the same settings.
#include <dlfcn.h>

// The allocation-failure tests ask for more memory than there is and
// expect a null pointer back, as from any malloc. The test of a machine
// without SDL preloads a library of its own, which then comes before the
// sanitizer's runtime: it takes dlopen alone, nothing the runtime needs
// first.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1:verify_asan_link_order=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// The leak checker stays on for everything of ours. What it finds inside
// the system libraries a window brings in, ours neither to mend nor to
// free, is suppressed by library: D-Bus, which SDL asks about the desktop,
// and Mesa's software GL driver, whose start-up allocations outlive it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

// Libraries stay loaded once loaded. Mesa unloads its driver when SDL
// closes the display, and the leak checker, which looks only at exit,
// could then name no library for what the driver left: a leak of an
// unknown module, which no suppression by library can match.
extern "C" int dlclose(void*) { return 0; }
