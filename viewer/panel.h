// The control panel's vocabulary: a click on a button, or else the most
// urgent watched key that is down, becomes one KeyCode command.
#pragma once

#include <cstdint>
#include <span>

#include "viewer/layout.h"

// One entry of the click table: a click inside the rectangle is the key.
struct ClickArea {
    PanelRect rect;
    int32_t key;
};

// The KeyCode of this pass's command, 0 when there is none.
int32_t hit_test();

// 1 when the directory screen's close button was clicked or Esc is down.
int32_t dir_close_test();

// The click table in the order clicks are tested, read-only.
std::span<const ClickArea> click_areas();
