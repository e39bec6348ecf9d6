// The help screen: what every key and button does, and how to record and
// play an animation.
#pragma once

#include <string_view>

#include "tools/art_canvas.h"

Canvas help_draw();

// What the help screen says a key does, in its capitals: keys as its key
// caps name them ("HOME", "+|-"); empty for a key it does not list.
std::string_view help_meaning(std::string_view keys);
