// The panel's buttons by name, as the commands highlight and flash them.
// Each highlight covers exactly the button's click rectangle (panel.cpp
// holds those in the order clicks are tested).
#pragma once

#include "viewer/frame.h"
#include "viewer/sheet.h"

constexpr PanelRect PLAY_BUTTON = {63, 171, 92, 184};
constexpr PanelRect STOP_BUTTON = {95, 171, 124, 184};
constexpr PanelRect RECORD_BUTTON = {127, 171, 156, 184};
constexpr PanelRect LOOP_BUTTON = {22, 146, 43, 160};
constexpr PanelRect PLUS_BUTTON = {33, 115, 43, 123};
constexpr PanelRect MINUS_BUTTON = {33, 126, 43, 134};
constexpr PanelRect SPEED_RESET_BUTTON = {22, 137, 43, 143};
constexpr PanelRect RELOAD_BUTTON = {169, 171, 198, 184};
constexpr PanelRect QUIT_BUTTON = {201, 171, 230, 184};
constexpr PanelRect HELP_BUTTON = {233, 171, 262, 184};
constexpr PanelRect DIRECTORY_BUTTON = {22, 171, 43, 184};
constexpr PanelRect TITLE_BAR = {62, 13, 263, 30};

// The directory screen's close button.
constexpr PanelRect DIR_CLOSE_BUTTON = {110, 104, 129, 115};

// Highlights are an XOR, so one call sets a button and the next removes it.
inline void toggle_button(const PanelRect& r) { toggle_highlight(r.x0, r.y0, r.x1, r.y1); }

inline void flash_button(const PanelRect& r) { flash_button(r.x0, r.y0, r.x1, r.y1); }
