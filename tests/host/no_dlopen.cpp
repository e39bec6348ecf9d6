// Preloaded into a program under test: no library can be opened at run
// time, as on a machine without SDL.
extern "C" void* dlopen(const char*, int) { return nullptr; }
extern "C" char* dlerror() { return const_cast<char*>("no library here"); }
