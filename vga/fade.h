// Palette fades: every colour component moves from a start palette to a
// target over n steps, with an exact error accumulator so that the last step
// lands on the target whatever n is. A fade is started, then driven one step
// at a time by the caller (fade_step, between its own frames) or run to its
// end one step per vertical retrace (fade_run, and the blocking fades).
//
// "p, else current": the start palette p when given; with p null, the DAC's
// colours when no fade is active, else the colours the running fade has
// reached, so that a new fade carries on from there.
//
// The step count and the steps left are fade_steps and fade_remaining of the
// display library's state (vga/vga.h).
#pragma once

#include <cstdint>

#include "pcx/palette.h"
#include "vga/palette.h"

// The engine's state; each start overwrites all three. fade_palette is what
// goes to the DAC. Between steps every fade_error entry is below fade_steps.
extern Palette fade_palette;
extern int8_t fade_delta[PALETTE_SIZE];     // target minus start, per component
extern uint32_t fade_error[PALETTE_SIZE];   // accumulated remainder, per component

// Starts. Each sets fade_steps = fade_remaining = n and writes nothing to the
// DAC. A start while a fade is active replaces it. With n <= 0 the tables are
// prepared but no fade is active.
void fade_out_start(const Palette* p, int32_t n);          // p, else current -> black
void fade_to_white_start(const Palette* p, int32_t n);     // p, else current -> white
void fade_between_start(const Palette* p, const Palette* q, int32_t n);  // p, else current -> q
void fade_in_start(const Palette* p, int32_t n);           // black -> p
void fade_from_white_start(const Palette* p, int32_t n);   // white -> p
void fade_to_start(const Palette* p, int32_t n);           // the DAC as it is now -> p

// One step without waiting: entries 0..127 of the DAC when an odd number of
// steps is left after it, entries 128..255 when an even number, all 256 on
// the last step. Does nothing when no fade is active.
void fade_step();

// All the remaining steps, each after the start of a vertical retrace,
// writing the whole DAC each time. Returns at once when no fade is active.
void fade_run();

// 1 while a fade is active, else 0.
int32_t fade_active();

// Sets fade_steps. 0 done; 1 refused (a fade is active, or n is 0).
int32_t fade_set_steps(int32_t n);

// Blocking fades: the start of the same name, then fade_run.
void fade_out(const Palette* p, int32_t n);
void fade_to_white(const Palette* p, int32_t n);
void fade_in(const Palette* p, int32_t n);
void fade_from_white(const Palette* p, int32_t n);
void fade_between(const Palette* p, const Palette* q, int32_t n);
