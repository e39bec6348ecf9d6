// The window's keyboard: SDL names a key by its place on a US keyboard,
// and that place is a key of the script's table (script/keys.h), which
// knows no SDL.
#pragma once

#include <SDL_scancode.h>

#include "script/keys.h"

// The key at an SDL scancode; nullptr for keys the PC keyboard has not.
const Key* sdl_key_by_scancode(SDL_Scancode scancode);
