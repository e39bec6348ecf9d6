// The probe, written as a DOS program of its time would be: a keyboard
// handler on vector 9 keeping a table of keys down, the mouse driver polled
// once a pass, and every pass a whole frame drawn from that state and
// presented at the next retrace. What the screen shows is the input it saw.
#include "tests/probe/probe.h"

#include <cstdio>
#include <cstring>

#include "platform/pc.h"
#include "vga/vga.h"

namespace {

constexpr uint16_t KBC_DATA = 0x60;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_SPACE = 0x39;
constexpr uint8_t SCAN_LEFT_SHIFT = 0x2A;
constexpr uint8_t SCAN_RIGHT_SHIFT = 0x36;
constexpr uint8_t SCAN_PREFIX_E0 = 0xE0;

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;

// The picture's colours, from the BIOS's default palette.
constexpr uint8_t COLOUR_BACKGROUND = 1;  // blue
constexpr uint8_t COLOUR_KEY_UP = 2;      // green
constexpr uint8_t COLOUR_KEY_DOWN = 4;    // red
constexpr uint8_t COLOUR_BUTTON_UP = 7;   // grey
constexpr uint8_t COLOUR_BUTTON_DOWN = 14; // yellow
constexpr uint8_t COLOUR_POINTER = 15;    // white
constexpr uint8_t COLOUR_BIT_OFF = 0;

constexpr uint8_t COLOUR_PRESS = 14;     // yellow
constexpr int BAR_H = 10;
constexpr int SQUARE = 10;
constexpr int COUNTER_Y = 12;
constexpr int COUNTER_BITS = 16;
constexpr int LAMP_X = 0, LAMP_Y = 190;
constexpr int OTHER_LAMP_X = 310, OTHER_LAMP_Y = 190;  // any other key down
// One mark for each press of Space the loop has seen, left to right.
constexpr int PRESS_Y = 20, PRESS_MARK = 8, PRESS_STEP = 10, PRESS_MARKS = 32;

volatile uint8_t key_down[128];
PcHandler bios_keyboard_handler = nullptr;

// IRQ 1: one scan code byte. Makes set the key, breaks clear it; the E0h
// and E1h prefixes carry no key themselves.
void keyboard_handler()
{
    const uint8_t code = port_in(KBC_DATA);
    if (code < SCAN_PREFIX_E0) key_down[code & 0x7F] = (code & 0x80) ? 0 : 1;
    port_out(PIC_COMMAND, END_OF_INTERRUPT);
}

struct MouseState {
    int x = 0, y = 0;
    bool left = false;
};

void mouse_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0)
{
    PcRegs regs;
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    pc_interrupt(0x33, regs);
}

// The driver counts 640 columns in mode 13h; the screen has 320.
void mouse_setup()
{
    mouse_call(0x00);
    mouse_call(0x07, 0, 639);
    mouse_call(0x08, 0, 199);
}

MouseState mouse_read()
{
    PcRegs regs;
    regs.ax = 0x03;
    pc_interrupt(0x33, regs);
    MouseState m;
    m.x = regs.cx / 2;
    m.y = regs.dx;
    m.left = (regs.bx & 1) != 0;
    return m;
}

void fill_rect(int x, int y, int w, int h, uint8_t colour)
{
    for (int row = y; row < y + h; ++row) {
        if (row < 0 || row >= SCREEN_H) continue;
        for (int col = x; col < x + w; ++col)
            if (col >= 0 && col < SCREEN_W) back_buffer[row * SCREEN_W + col] = colour;
    }
}

// The pass counter as a row of pixels, so no two frames are alike.
void draw_counter(uint32_t pass)
{
    for (int bit = 0; bit < COUNTER_BITS; ++bit)
        back_buffer[COUNTER_Y * SCREEN_W + bit] = (pass >> bit) & 1 ? COLOUR_POINTER : COLOUR_BIT_OFF;
}

void draw_presses(int presses)
{
    for (int i = 0; i < presses && i < PRESS_MARKS; ++i)
        fill_rect(i * PRESS_STEP, PRESS_Y, PRESS_MARK, PRESS_MARK, COLOUR_PRESS);
}

// Whether a key the probe has no use for is down: a key the host keeps
// to itself (F12 and Shift+F12, Enter of Alt+Enter) must never light it.
// Shift, held with F12, is the program's and left out.
bool other_key_down()
{
    for (int code = 0; code < 128; ++code)
        if (code != SCAN_ESC && code != SCAN_SPACE && code != SCAN_LEFT_SHIFT && code != SCAN_RIGHT_SHIFT &&
            key_down[code])
            return true;
    return false;
}

void draw_frame(const MouseState& mouse, uint32_t pass, int presses)
{
    std::memset(back_buffer, COLOUR_BACKGROUND, SCREEN_W * SCREEN_H);
    fill_rect(0, 0, SCREEN_W, BAR_H, key_down[SCAN_SPACE] ? COLOUR_KEY_DOWN : COLOUR_KEY_UP);
    fill_rect(LAMP_X, LAMP_Y, SQUARE, SQUARE, mouse.left ? COLOUR_BUTTON_DOWN : COLOUR_BUTTON_UP);
    fill_rect(OTHER_LAMP_X, OTHER_LAMP_Y, SQUARE, SQUARE, other_key_down() ? COLOUR_KEY_DOWN : COLOUR_BUTTON_UP);
    draw_counter(pass);
    draw_presses(presses);
    fill_rect(mouse.x, mouse.y, SQUARE, SQUARE, COLOUR_POINTER);
}

int run_graphics()
{
    vga_has_fpu();
    vga_set_mode(0x13);
    if (back_buffer_alloc(SCREEN_H) == nullptr) {
        vga_set_mode(0x03);
        std::printf("probe: out of memory\n");
        return 1;
    }
    bios_keyboard_handler = pc_get_vector(9);
    pc_set_vector(9, keyboard_handler);
    mouse_setup();
    // A press is counted when the loop finds the key down after it last
    // found it up: a tap that comes and goes between two looks is missed,
    // as by any program that polls its key table once a frame.
    int presses = 0;
    bool space_was_down = false;
    for (uint32_t pass = 0; !key_down[SCAN_ESC]; ++pass) {
        const bool space_down = key_down[SCAN_SPACE] != 0;
        if (space_down && !space_was_down) ++presses;
        space_was_down = space_down;
        draw_frame(mouse_read(), pass, presses);
        vga_present(back_buffer);
    }
    pc_set_vector(9, bios_keyboard_handler);
    back_buffer_free();
    vga_set_mode(0x03);
    std::printf("probe: done\n");
    return 0;
}

// DOS 08h: console read without echo, through the BIOS keyboard handler.
int read_key()
{
    PcRegs regs;
    regs.ax = 0x0800;
    pc_interrupt(0x21, regs);
    return regs.al();
}

int run_text()
{
    const int a = read_key();
    const int b = read_key();
    const int c = read_key();
    std::printf("probe: read %d %d %d\n", a, b, c);
    return 0;
}

}  // namespace

int probe_main(int argc, char** argv)
{
    if (argc == 1) return run_graphics();
    if (argc == 2 && std::strcmp(argv[1], "text") == 0) return run_text();
    std::printf("usage: probe [text]\n");
    return 1;
}
