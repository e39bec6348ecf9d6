// The help screen: what every key and button does, and how to record and
// play an animation.
#pragma once

#include "tools/art_canvas.h"

Canvas help_draw();
