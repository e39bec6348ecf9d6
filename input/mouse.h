// The mouse layer: one DOS mouse driver call (int 33h) per operation, with
// what the driver returns kept in the variables below. The driver's
// horizontal range is always 0..639, twice the width of mode 13h, and every
// x kept here is the driver's x halved, so it counts screen pixels.
#pragma once

#include <cstdint>

// What the driver accumulated for one button between two of our calls.
struct MsButtonLog {
    int32_t status;     // driver's button status at the call: bit 0 left, 1 right, 2 middle
    int32_t presses;    // presses since the previous ms_presses for this button
    int32_t releases;   // releases since the previous ms_releases for this button
    int32_t press_x;    // where the last press was, halved
    int32_t press_y;
    int32_t release_x;  // where the last release was, halved
    int32_t release_y;
};

constexpr int MS_BUTTONS = 2;

extern int32_t ms_present;      // 1 once ms_reset found a driver; never cleared
extern int16_t ms_x;            // pointer x at the last ms_poll, 0..319
extern int16_t ms_y;            // pointer y at the last ms_poll, as the driver gives it
extern uint8_t ms_left;         // left button down at the last ms_poll
extern uint8_t ms_right;        // right button down at the last ms_poll
extern int16_t ms_motion_x;     // mickeys of the last ms_motion
extern int16_t ms_motion_y;
extern MsButtonLog ms_button[MS_BUTTONS];  // 0 left, 1 right

// Called once at start-up: driver function 00h. 0 and ms_present = 1 when a
// driver answers, 1 when there is none.
uint8_t ms_reset();

// 01h: the driver shows its own cursor.
void ms_show();

// 02h: the driver's cursor goes away (we draw our own).
void ms_hide();

// Called once per frame: 03h into ms_x, ms_y, ms_left and ms_right.
void ms_poll();

// 04h: moves the pointer to (x, y) in driver coordinates (x is not doubled).
void ms_set_position(int x, int y);

// 05h for button 0 or 1: its status, press count and last press position.
void ms_presses(int button);

// 06h for button 0 or 1: its status, release count and last release position.
void ms_releases(int button);

// 07h with 0..639 whatever is asked: the halving of x depends on that range.
void ms_set_x_range(int min, int max);

// 08h with the bounds as given.
void ms_set_y_range(int min, int max);

// 0Bh: the mickeys counted since the last call into ms_motion_x and ms_motion_y.
void ms_motion();

// 0Fh: h horizontal and v vertical mickeys per 8 pixels.
void ms_set_ratio(int h, int v);

// 21h: the driver's software reset; its answer is not looked at.
void ms_soft_reset();
