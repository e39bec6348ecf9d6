// The SDL2 library, loaded when the first window opens instead of when the
// process starts: a headless run, --help and --version never map SDL and
// the fifty-odd libraries it pulls in, which would be most of a short run's
// time. The window reaches SDL only through this table.
#pragma once

#include <SDL.h>

#include <string>

// The functions the window uses, by their names without "SDL_".
#define SDL_LIBRARY_FUNCTIONS(X)                                                                     \
    X(GetError) X(GetNumVideoDrivers) X(GetVideoDriver) X(SetHint) X(InitSubSystem) X(Quit)          \
    X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(ShowWindow) X(HideWindow)           \
    X(GetWindowSize) X(GetWindowFlags) X(SetWindowFullscreen) X(ShowCursor) X(CreateRenderer)        \
    X(DestroyRenderer) X(GetRendererOutputSize) X(SetRenderDrawColor) X(RenderClear) X(RenderCopy)   \
    X(RenderPresent) X(CreateTexture) X(DestroyTexture) X(LockTexture) X(UnlockTexture) X(PollEvent)        \
    X(ShowSimpleMessageBox)

struct SdlLibrary {
#define SDL_LIBRARY_POINTER(name) decltype(&SDL_##name) name = nullptr;
    SDL_LIBRARY_FUNCTIONS(SDL_LIBRARY_POINTER)
#undef SDL_LIBRARY_POINTER
};

// The library by its soname, as the distribution installs it.
inline constexpr const char* SDL_LIBRARY_FILE = "libSDL2-2.0.so.0";

// Loads `file` and fills `library` with its functions; the library stays
// loaded for the rest of the process. False, with the loader's reason in
// `error`, when the file or one of the functions cannot be found.
bool sdl_library_open(const char* file, SdlLibrary& library, std::string& error);
