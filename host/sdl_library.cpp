// The SDL2 library at run time: see sdl_library.h.
#include "host/sdl_library.h"

#include <dlfcn.h>

// Loads a shared library and looks up the SDL functions in it, all or none: they gather in a local
// table, which is copied to the caller's only once each has been found.
bool sdl_library_open(const char* file, SdlLibrary& library, std::string& error)
{
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : std::string(file) + ": cannot be loaded";
        return false;
    }
    const char* missing = nullptr;
    auto find = [&](const char* name) {
        void* function = dlsym(handle, name);
        if (function == nullptr && missing == nullptr) missing = name;
        return function;
    };
    SdlLibrary loaded;
#define SDL_LIBRARY_RESOLVE(name) loaded.name = reinterpret_cast<decltype(loaded.name)>(find("SDL_" #name));
    SDL_LIBRARY_FUNCTIONS(SDL_LIBRARY_RESOLVE)
#undef SDL_LIBRARY_RESOLVE
    if (missing != nullptr) {
        // `missing` is the first name not found. Nothing keeps a pointer into the library, so it
        // can be closed.
        error = std::string(file) + ": no " + missing;
        dlclose(handle);
        return false;
    }
    library = loaded;
    return true;
}
