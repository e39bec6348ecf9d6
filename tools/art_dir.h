// The directory screen: a well for the names the viewer lists, its close
// button, and a well on the right for the message it writes there.
#pragma once

#include "tools/art_canvas.h"

constexpr Rect DIR_LIST_WELL = {59, 50, 107, 143};
constexpr Rect DIR_CLOSE_BUTTON = {110, 104, 129, 115};
constexpr int DIR_MESSAGE_X = 141;
constexpr int DIR_MESSAGE_Y = 49;
constexpr Rect DIR_MESSAGE_WELL = {137, 46, 263, 143};

Canvas dir_draw();
