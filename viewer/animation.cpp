// Sequences are keys, not time: recording stores the quadrant and tile keys
// as they come, and playback feeds them back through select_key, each tile
// staying for the same number of frames.
#include "viewer/animation.h"

#include <cmath>

#include "input/keyboard.h"
#include "sprites/line.h"
#include "vga/vga.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
#include "viewer/panel.h"
#include "viewer/sheet.h"

uint8_t sequence[SEQUENCE_SIZE] = {};
int32_t sequence_pos = 0;
int32_t speed = 10;
int32_t looping = 0;

namespace {

constexpr int32_t MIN_SPEED = 1;
constexpr int32_t MAX_SPEED = 70;
constexpr int32_t START_SPEED = 10;
// Entry 1023 stays free for the 0 that ends the sequence.
constexpr int32_t SEQUENCE_FULL = SEQUENCE_SIZE - 1;
constexpr double NEEDLE_LENGTH = 10.0;

// Kept for animation_mode alone: the loops themselves know where they are.
int32_t current_mode = MODE_IDLE;

// Slower speeds draw the needle in darker colours: 15 down to 5.
uint8_t needle_colour() { return uint8_t(15 - speed / 7); }

// A speed key: the needle moves, and its button shows pressed for one frame
// with the needle already in its new place.
void change_speed(int32_t new_speed, const PanelRect& button)
{
    draw_needle(0);
    speed = new_speed;
    toggle_button(button);
    draw_needle(needle_colour());
    present_frame();
    toggle_button(button);
}

// A looped sequence of quadrant keys alone would go round without ever
// showing a frame, and so without ever reading the key that stops it.
bool has_tile_entry()
{
    for (int i = 1; i < SEQUENCE_SIZE && sequence[i] != 0; ++i)
        if (!is_quadrant_key(sequence[i])) return true;
    return false;
}

}  // namespace

void record_sequence()
{
    current_mode = MODE_RECORDING;
    toggle_button(RECORD_BUTTON);
    present_frame();
    sequence[0] = uint8_t(KEY_QUADRANT_1 + current_quadrant);
    sequence_pos = 1;
    int32_t key = hit_test();
    while (key != KEY_STOP) {
        if (key == KEY_QUIT || sequence_pos >= SEQUENCE_FULL) break;
        if (is_quadrant_key(key) || is_tile_key(key)) {
            sequence[sequence_pos] = uint8_t(key);
            sequence_pos += 1;
            select_key(key);
        }
        kbd_release_oneshots();
        draw_thumbnail();
        present_frame();
        key = hit_test();
    }
    sequence[sequence_pos] = 0;
    if (sequence_pos == SEQUENCE_FULL) flash_button(STOP_BUTTON);
    toggle_button(RECORD_BUTTON);
    flash_button(STOP_BUTTON);
    kbd_release_oneshots();
    current_mode = MODE_IDLE;
}

void play_sequence()
{
    current_mode = MODE_PLAYING;
    toggle_button(PLAY_BUTTON);
    present_frame();
    sequence_pos = 0;
    int32_t countdown = 0;
    int32_t key = 0;
    const bool may_wrap = has_tile_entry();
    if (sequence[1] != 0) {
        while (sequence[sequence_pos] != 0 && key != KEY_STOP && key != KEY_QUIT) {
            key = hit_test();
            kbd_release_oneshots();
            if (key == KEY_LOOP) toggle_loop();
            speed_dial(key);
            if (countdown > 0) {
                present_frame();
                countdown -= 1;
                continue;
            }
            const int32_t entry = sequence[sequence_pos];
            select_key(entry);
            if (!is_quadrant_key(entry)) {
                draw_thumbnail();
                present_frame();
                countdown = speed;
            }
            sequence_pos += 1;
            if (sequence[sequence_pos] == 0 && looping == 1 && may_wrap) sequence_pos = 0;
        }
    }
    toggle_button(PLAY_BUTTON);
    flash_button(STOP_BUTTON);
    kbd_release_oneshots();
    current_mode = MODE_IDLE;
}

int32_t animation_mode() { return current_mode; }

void toggle_loop()
{
    toggle_button(LOOP_BUTTON);
    looping = 1 - looping;
}

void speed_dial(int32_t key)
{
    switch (key) {
    case KEY_FASTER: change_speed(speed > MIN_SPEED ? speed - 1 : speed, PLUS_BUTTON); break;
    case KEY_SLOWER: change_speed(speed < MAX_SPEED ? speed + 1 : speed, MINUS_BUTTON); break;
    case KEY_SPEED_RESET: change_speed(START_SPEED, SPEED_RESET_BUTTON); break;
    default: draw_needle(needle_colour()); break;
    }
}

void draw_needle(uint8_t colour)
{
    // Slightly less than two pi: at the slowest speed the needle stops just
    // short of a full turn, one pixel left of straight down.
    const double a = speed * 6.283184 / 70.0;
    const int32_t x2 = int32_t(std::sin(a) * NEEDLE_LENGTH + DIAL_X);
    const int32_t y2 = int32_t(std::cos(a) * NEEDLE_LENGTH + DIAL_Y);
    draw_line(DIAL_X, DIAL_Y, x2, y2, colour, back_buffer);
}
