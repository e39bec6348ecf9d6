// Recorded sequences of tiles, their playback at the speed the dial shows,
// looping, and the speed dial with its needle.
#pragma once

#include <cstdint>

// Entry 0: the quadrant key current when recording began; then the recorded
// quadrant and tile keys in order, ended by 0. At most 1022 recorded keys.
constexpr int SEQUENCE_SIZE = 1024;
extern uint8_t sequence[SEQUENCE_SIZE];
// While recording the next free entry, while playing the entry played.
extern int32_t sequence_pos;
// The frames each tile stays beyond its first during playback, 1..70.
extern int32_t speed;
// 1: playback goes on from the start when it reaches the end.
extern int32_t looping;

// The viewer's three modes: the main loop (idle, its screens included),
// recording and playing.
constexpr int32_t MODE_IDLE = 0;
constexpr int32_t MODE_RECORDING = 1;
constexpr int32_t MODE_PLAYING = 2;

// The mode the viewer is in, for those outside who press its keys (the
// host's --watch): a key means something else in each.
int32_t animation_mode();

// The record command: its own loop until stop, Esc or a full buffer.
void record_sequence();

// The play command: its own loop until the sequence ends, stop or Esc.
void play_sequence();

// The loop command: flips looping and the loop button's highlight.
void toggle_loop();

// Every pass of the main loop and of playback, with that pass's command:
// the speed keys change the speed and flash their button; every key, none
// included, redraws the needle.
void speed_dial(int32_t key);

// The needle for the current speed, from the dial's centre.
void draw_needle(uint8_t colour);
