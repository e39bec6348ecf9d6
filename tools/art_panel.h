// The control panel: every place the viewer uses, at the coordinates the
// viewer uses them, and the decoration around them.
#pragma once

#include <string_view>

#include "tools/art_canvas.h"

// The panel's buttons as the viewer hit-tests them, with the label each
// one carries.
struct PanelButton {
    Rect rect;
    std::string_view label;
};
extern const PanelButton PANEL_BUTTONS[];
extern const int PANEL_BUTTON_COUNT;

// The dial's black disc: wide enough for the needle at every speed, clear
// of the plus, minus and reset buttons beside it.
constexpr double DIAL_RADIUS = 11.5;

Canvas panel_draw();

// True when the needle, at every speed the viewer allows, lies wholly on
// the dial's colour 0 of a drawn panel. The generator refuses a panel
// that fails this.
bool panel_dial_holds_needle(const Canvas& panel);
