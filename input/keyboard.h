// The keyboard driver: our own handler on IRQ 1 decodes every scan code byte
// into a KeyCode and keeps the tables the program polls: which keys are down,
// which have been let go since their last fresh press, which are one-shot,
// and a ring of the last 16 fresh presses.
//
// A one-shot key counts as down from its press until kbd_release_oneshots,
// and then not again until it has been released and pressed anew: the
// keyboard's automatic repeat never brings it back.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// A key number 0..255: the scan code set 1 make code, plus 128 after the E0h
// prefix (the separate Home key, E0h 47h, is 199). 255 stands for the Pause
// key; codes 256..511 are aliases resolved through key_alias.
using KeyCode = uint8_t;

constexpr int KEY_CODES = 256;
constexpr int KEY_ALIASES = 512;
constexpr int KEY_RING_SIZE = 16;
constexpr KeyCode KEY_PAUSE = 255;

// The driver's state, indexed by KeyCode. The handler writes these between
// any two of the program's instructions, so every entry is volatile: one
// byte, read or written in one access.
extern volatile uint8_t key_down[KEY_CODES];      // 1 while the key counts as down
extern volatile uint8_t key_released[KEY_CODES];  // 1 once let go since its last fresh press
extern volatile uint8_t key_oneshot[KEY_CODES];   // 1 for keys registered as one-shot
extern volatile uint8_t key_alias[KEY_ALIASES];   // for 256..511: the KeyCode it stands for
extern volatile uint8_t key_ring[KEY_RING_SIZE];  // KeyCodes of the last 16 fresh presses
extern volatile uint8_t key_ring_pos;             // slot the next fresh press fills, 0..15
extern volatile uint8_t key_prefix;               // 128 for the one byte after E0h, else 0
extern volatile uint8_t kbd_installed;            // 1 while kbd_handler sits on vector 9
extern PcHandler kbd_old_vector;                  // vector 9 as found at install

// IRQ 1 entry: reads one byte from port 60h, ends the interrupt and decodes
// it into the tables. The previous handler is never called.
void kbd_handler();

// Called once at start-up: resets every table (one-shot flags and aliases
// too) and puts kbd_handler on vector 9. Does nothing when installed.
void kbd_install();

// Called before exit: puts the saved vector 9 back if installed. The tables
// stay as they are.
void kbd_remove();

// Whether the key counts as down; aliases resolved, 255 asks the Pause test.
// Nothing is consumed.
uint8_t kbd_key_down(int16_t code);

// Flips the key's one-shot flag (aliases resolved). Register keys after
// kbd_install, which clears the flags.
void kbd_toggle_oneshot(int16_t code);

// Called after every command: clears key_down of each one-shot key, which
// then stays dead until its break code comes.
void kbd_release_oneshots();

// Whether any entry of key_down is 1.
uint8_t kbd_any_key();

// With the handler: waits until some key is down and returns 1. Without it:
// reads one character from the console (DOS 08h) and returns its code.
int32_t kbd_wait_key();

// Every entry of key_down to 0; a held normal key comes back with its next
// repeat, a held one-shot key does not.
void kbd_clear();

// Every key up and released; one-shot flags, aliases and the ring stay.
void kbd_reset();

// The 16 ring slots; slot (key_ring_pos - 1) mod 16 is the newest press.
const volatile uint8_t* kbd_key_buffer();

// The Pause test: the two newest fresh presses were Ctrl (29) then NumLock
// (69), and Ctrl is up again.
uint8_t kbd_pause_down();

// Makes alias code (256..511) stand for key.
void kbd_set_alias(int16_t code, uint8_t key);
