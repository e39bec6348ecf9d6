// The frame the user sees: back_buffer with the software pointer over it.
#pragma once

#include "sprites/sprite.h"
#include "viewer/layout.h"

// Shows back_buffer at the next retrace, with the pointer drawn over it when
// a mouse is present; back_buffer is left without the pointer.
void present_frame();

// Takes the pointer image from the panel's top-left corner into the sprite
// and blanks that corner of back_buffer to colour 0.
void grab_cursor_image(Sprite* sprite);

// Shows the button pressed for one frame; back_buffer is unchanged after.
void flash_button(int x0, int y0, int x1, int y1);
void flash_button(const PanelRect& button);

// Hides the driver's pointer and sets the ranges and speed the panel expects.
void setup_mouse();
