// Palette fades over the DAC ports.
#include "vga/fade.h"

#include <cstring>

#include "platform/pc.h"
#include "vga/vga.h"

namespace {

constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr int HALF = PALETTE_SIZE / 2;  // entries 0..127, or 128..255
constexpr uint8_t BLACK = 0;
constexpr uint8_t WHITE = 63;

// "p, else current": the colours a fade that was given no palette starts
// from. A running fade's reached colours are already in fade_palette.
void take_start(const Palette* p)
{
    if (p != nullptr) palette_copy(&fade_palette, p);
    else if (fade_remaining == 0) vga_get_palette(&fade_palette);
}

// The common tail of every start. The target travels in fade_delta until
// the start colours are in fade_palette, then becomes the difference, taken
// in 8 bits and read as a signed byte.
void prepare(int32_t n)
{
    for (int k = 0; k < PALETTE_SIZE; ++k)
        fade_delta[k] = int8_t(uint8_t(uint8_t(fade_delta[k]) - fade_palette.rgb[k]));
    std::memset(fade_error, 0, sizeof fade_error);
    fade_steps = n;
    // A step count below 1 has no steps to take: prepared, but not active.
    fade_remaining = n > 0 ? n : 0;
}

void set_target(const Palette* q)
{
    std::memcpy(fade_delta, q->rgb, PALETTE_SIZE);
}

void set_target_all(uint8_t value)
{
    std::memset(fade_delta, value, PALETTE_SIZE);
}

// Each component moves |d| / N units a step, the remainder kept in its
// error until it makes up a whole unit: after s steps it has moved
// s x |d| / N units, rounded down, and after N steps exactly |d|.
void advance()
{
    const uint32_t n = uint32_t(fade_steps);
    for (int k = 0; k < PALETTE_SIZE; ++k) {
        const int d = fade_delta[k];
        if (d >= 0) {
            fade_error[k] += uint32_t(d);
            while (fade_error[k] >= n) {
                ++fade_palette.rgb[k];
                fade_error[k] -= n;
            }
        } else {
            fade_error[k] += uint32_t(-d);
            while (fade_error[k] >= n) {
                --fade_palette.rgb[k];
                fade_error[k] -= n;
            }
        }
    }
}

// Half the DAC as one burst of 384 data bytes, interrupts left on.
void send_half(int first_entry)
{
    port_out(DAC_WRITE_INDEX, uint8_t(first_entry));
    const uint8_t* from = fade_palette.rgb + first_entry * 3;
    for (int k = 0; k < HALF; ++k) port_out(DAC_DATA, from[k]);
}

}  // namespace

Palette fade_palette = {};
int8_t fade_delta[PALETTE_SIZE] = {};
uint32_t fade_error[PALETTE_SIZE] = {};

void fade_out_start(const Palette* p, int32_t n)
{
    set_target_all(BLACK);
    take_start(p);
    prepare(n);
}

void fade_to_white_start(const Palette* p, int32_t n)
{
    set_target_all(WHITE);
    take_start(p);
    prepare(n);
}

void fade_between_start(const Palette* p, const Palette* q, int32_t n)
{
    set_target(q);
    take_start(p);
    prepare(n);
}

void fade_in_start(const Palette* p, int32_t n)
{
    set_target(p);
    palette_fill(&fade_palette, BLACK, BLACK, BLACK);
    prepare(n);
}

void fade_from_white_start(const Palette* p, int32_t n)
{
    set_target(p);
    palette_fill(&fade_palette, WHITE, WHITE, WHITE);
    prepare(n);
}

// Always from the DAC, even during a fade: what is on the screen now.
void fade_to_start(const Palette* p, int32_t n)
{
    set_target(p);
    vga_get_palette(&fade_palette);
    prepare(n);
}

// The caller presents a frame between steps, so each step sends only half
// of the DAC; the two halves take turns and the last step sends all of it,
// leaving the DAC on the target.
void fade_step()
{
    if (fade_remaining == 0) return;
    advance();
    --fade_remaining;
    if (fade_remaining == 0) vga_set_palette(&fade_palette);
    else if (fade_remaining % 2 == 1) send_half(0);
    else send_half(128);
}

void fade_run()
{
    while (fade_remaining != 0) {
        advance();
        --fade_remaining;
        vga_wait_retrace();
        vga_set_palette(&fade_palette);
    }
}

int32_t fade_active()
{
    return fade_remaining != 0 ? 1 : 0;
}

int32_t fade_set_steps(int32_t n)
{
    if (fade_remaining != 0 || n == 0) return 1;
    fade_steps = n;
    return 0;
}

void fade_out(const Palette* p, int32_t n)
{
    fade_out_start(p, n);
    fade_run();
}

void fade_to_white(const Palette* p, int32_t n)
{
    fade_to_white_start(p, n);
    fade_run();
}

void fade_in(const Palette* p, int32_t n)
{
    fade_in_start(p, n);
    fade_run();
}

void fade_from_white(const Palette* p, int32_t n)
{
    fade_from_white_start(p, n);
    fade_run();
}

void fade_between(const Palette* p, const Palette* q, int32_t n)
{
    fade_between_start(p, q, n);
    fade_run();
}
