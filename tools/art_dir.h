// The directory screen: a well for the names the viewer lists, its close
// button, and a well on the right for the message it writes there.
#pragma once

#include "tools/art_canvas.h"
#include "viewer/layout.h"

// The list well, the close button and the message's place are the viewer's;
// the well around the message is the picture's own.
constexpr Rect DIR_MESSAGE_WELL = {137, 46, 263, 143};

Canvas dir_draw();
