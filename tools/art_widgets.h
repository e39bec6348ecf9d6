// The parts the three screens are built of: a chassis, raised buttons,
// sunken wells and small icons, all in shades of ramp 1.
//
// The viewer shows a pressed button by XOR 0Fh over its rectangle, which
// turns shade k of a ramp into shade 15 - k. So every button is drawn from
// shade pairs that trade places under it: the light edge and the dark
// edge, a light face against a dark one, dark letters against light ones.
// Pressed, a button's bevel is inverted, its face darkens and its label
// lights up.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/art_canvas.h"
#include "tools/art_palette.h"

namespace shade {
constexpr uint8_t CHASSIS = grey(7);        // the panel's body
constexpr uint8_t CHASSIS_LIGHT = grey(11);  // its lit edges
constexpr uint8_t CHASSIS_DARK = grey(3);    // its shadowed edges
constexpr uint8_t GROOVE = grey(2);          // the slot a button sits in
constexpr uint8_t BUTTON_LIGHT = grey(15);   // raised edge, top and left
constexpr uint8_t BUTTON_DARK = grey(0);     //   bottom and right: 15 - 15
constexpr uint8_t BUTTON_SOFT_LIGHT = grey(12);
constexpr uint8_t BUTTON_SOFT_DARK = grey(3);  // 15 - 12
constexpr uint8_t BUTTON_FACE = grey(10);      // pressed: grey(5)
constexpr uint8_t BUTTON_LABEL = grey(1);      // pressed: grey(14)
constexpr uint8_t WELL_DARK = grey(2);
constexpr uint8_t WELL_LIGHT = grey(12);
constexpr uint8_t ENGRAVED = grey(3);        // text cut into the chassis
constexpr uint8_t ENGRAVED_LIGHT = grey(10);  //   and its lit lower edge
}  // namespace shade

// Rect r grown by n pixels on every side.
Rect rect_grow(Rect r, int n);

// A raised plate: body colour with a lit top-left and shadowed bottom-right.
void plate_draw(Canvas& canvas, Rect r);

// A button filling r exactly, sitting in a one-pixel groove around r.
void button_draw(Canvas& canvas, Rect r);

// A button with a centred label.
void button_labelled(Canvas& canvas, Rect r, std::string_view label);

// A sunken well whose inside is r: a two-pixel frame around r, r filled.
void well_draw(Canvas& canvas, Rect r, uint8_t fill);

// Text cut into the chassis: dark letters with a light line under them.
void text_engraved(Canvas& canvas, std::string_view text, int x, int y);

// A small picture given as rows of characters, its top-left corner at
// (x, y): each character found in `inks` is painted in its colour, any
// other (a blank) leaves the pixel as it was.
struct IconInk {
    char symbol;
    uint8_t colour;
};
void icon_draw(Canvas& canvas, const char* const* rows, int row_count, int x, int y, const IconInk* inks,
               int ink_count);

// A screw head, three pixels across, for the chassis corners.
void screw_draw(Canvas& canvas, int x, int y);

// A key cap nine pixels high with its top-left corner at (x, y), sized to
// its label; returns its width.
int keycap_draw(Canvas& canvas, int x, int y, std::string_view label);

// A title bar across r: the name in double-size letters, a subtitle after.
void title_bar_draw(Canvas& canvas, Rect r, std::string_view name, std::string_view subtitle);
