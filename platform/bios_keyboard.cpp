// The BIOS's keyboard side: the IRQ 1 handler that sits on vector 9 from
// power-on until a program replaces it, the key buffer it fills for DOS, and
// the equipment list (int 11h).
//
// The handler is written as the BIOS's is: one scan code set 1 byte from port
// 60h per interrupt, end of interrupt to port 20h. It keeps the shift state
// (both Shifts, both Ctrls, both Alts, Caps Lock, Num Lock, Scroll Lock), the
// E0h prefix of the grey keys, and the E1h prefix of Pause, and turns each
// make code into a key buffer entry: scan code in the high byte, ASCII in
// the low byte, ASCII 0 for keys that have none (the "extended" keys DOS
// hands out as 0 followed by the scan code).
//
//   priority of the shift keys: Alt, then Ctrl, then Shift
//   Caps Lock   letters only; with Shift it gives lower case
//   Num Lock    keypad digits and '.'; Shift reverses it for the moment;
//               off at power-on
//   grey keys   (E0h) cursor block always gives cursor keys, grey / and
//               Enter give '/' and 13
//   Alt + keypad digits compose a character, entered when Alt goes up
//
// The codes beyond the plain ASCII (Shift+Tab 0F00h, F11 8500h, Alt+1
// 7800h, Ctrl+Left 7300h ...) are the enhanced keyboard BIOS's, as DOS
// programs of the time saw them through the console read.
#include <array>

#include "platform/devices.h"
#include "platform/machine.h"

namespace pc {
namespace {

constexpr uint8_t KEYBOARD_VECTOR = 9;
constexpr uint8_t PIC_EOI = 0x20;
constexpr int KEY_BUFFER_SIZE = 16;

constexpr uint8_t PREFIX_GREY = 0xE0;
constexpr uint8_t PREFIX_PAUSE = 0xE1;
constexpr int PAUSE_BYTES_AFTER_PREFIX = 2;  // E1 1D 45, then E1 9D C5
constexpr uint8_t BREAK_BIT = 0x80;

constexpr uint8_t SC_LCTRL = 0x1D;
constexpr uint8_t SC_LSHIFT = 0x2A;
constexpr uint8_t SC_RSHIFT = 0x36;
constexpr uint8_t SC_LALT = 0x38;
constexpr uint8_t SC_CAPS_LOCK = 0x3A;
constexpr uint8_t SC_NUM_LOCK = 0x45;
constexpr uint8_t SC_SCROLL_LOCK = 0x46;
constexpr uint8_t SC_KEYPAD_FIRST = 0x47;
constexpr uint8_t SC_KEYPAD_LAST = 0x53;
constexpr uint8_t SC_ENTER = 0x1C;
constexpr uint8_t SC_SLASH = 0x35;
constexpr uint8_t SC_LAST = 0x58;  // F12

// Equipment word (int 11h).
constexpr uint16_t EQUIP_FLOPPY = 0x0001;
constexpr uint16_t EQUIP_FPU = 0x0002;
constexpr uint16_t EQUIP_VIDEO_80X25_COLOUR = 0x0020;  // bits 5-4 = 10b

// Shift keys held, one bit per physical key.
enum ShiftBit : uint8_t {
    LSHIFT = 0x01, RSHIFT = 0x02, LCTRL = 0x04, RCTRL = 0x08, LALT = 0x10, RALT = 0x20,
};
constexpr uint8_t ANY_SHIFT = LSHIFT | RSHIFT;
constexpr uint8_t ANY_CTRL = LCTRL | RCTRL;
constexpr uint8_t ANY_ALT = LALT | RALT;

constexpr uint16_t NONE = 0;  // no entry; no real entry is 0000h

constexpr uint16_t key(uint8_t scan, uint8_t ascii) { return uint16_t(scan << 8 | ascii); }
constexpr uint16_t ext(uint8_t scan) { return key(scan, 0); }

// One key of the main block and the function keys: the entry it gives alone,
// with Shift, with Ctrl and with Alt.
struct KeyRow {
    uint8_t scan = 0;
    uint16_t normal = NONE, shift = NONE, ctrl = NONE, alt = NONE;
    bool letter = false;  // Caps Lock applies
};

constexpr KeyRow chars(uint8_t scan, char normal, char shifted, uint16_t ctrl, uint16_t alt)
{
    return {scan, key(scan, uint8_t(normal)), key(scan, uint8_t(shifted)), ctrl, alt, false};
}

constexpr KeyRow letter(uint8_t scan, char lower)
{
    return {scan, key(scan, uint8_t(lower)), key(scan, uint8_t(lower - 'a' + 'A')),
            key(scan, uint8_t(lower - 'a' + 1)), ext(scan), true};
}

constexpr KeyRow words(uint8_t scan, uint16_t normal, uint16_t shift, uint16_t ctrl, uint16_t alt)
{
    return {scan, normal, shift, ctrl, alt, false};
}

constexpr KeyRow function_key(uint8_t scan, uint8_t shift_scan, uint8_t ctrl_scan, uint8_t alt_scan)
{
    return words(scan, ext(scan), ext(shift_scan), ext(ctrl_scan), ext(alt_scan));
}

// The US layout by physical key.
constexpr KeyRow MAIN_KEYS[] = {
    words(0x01, key(0x01, 27), key(0x01, 27), key(0x01, 27), ext(0x01)),  // Esc
    chars(0x02, '1', '!', NONE, ext(0x78)),
    chars(0x03, '2', '@', ext(0x03), ext(0x79)),  // Ctrl+2 is NUL
    chars(0x04, '3', '#', NONE, ext(0x7A)),
    chars(0x05, '4', '$', NONE, ext(0x7B)),
    chars(0x06, '5', '%', NONE, ext(0x7C)),
    chars(0x07, '6', '^', key(0x07, 0x1E), ext(0x7D)),
    chars(0x08, '7', '&', NONE, ext(0x7E)),
    chars(0x09, '8', '*', NONE, ext(0x7F)),
    chars(0x0A, '9', '(', NONE, ext(0x80)),
    chars(0x0B, '0', ')', NONE, ext(0x81)),
    chars(0x0C, '-', '_', key(0x0C, 0x1F), ext(0x82)),
    chars(0x0D, '=', '+', NONE, ext(0x83)),
    words(0x0E, key(0x0E, 8), key(0x0E, 8), key(0x0E, 0x7F), ext(0x0E)),  // Backspace
    words(0x0F, key(0x0F, 9), ext(0x0F), ext(0x94), ext(0xA5)),           // Tab
    letter(0x10, 'q'), letter(0x11, 'w'), letter(0x12, 'e'), letter(0x13, 'r'),
    letter(0x14, 't'), letter(0x15, 'y'), letter(0x16, 'u'), letter(0x17, 'i'),
    letter(0x18, 'o'), letter(0x19, 'p'),
    chars(0x1A, '[', '{', key(0x1A, 0x1B), ext(0x1A)),
    chars(0x1B, ']', '}', key(0x1B, 0x1D), ext(0x1B)),
    words(0x1C, key(0x1C, 13), key(0x1C, 13), key(0x1C, 10), ext(0x1C)),  // Enter
    letter(0x1E, 'a'), letter(0x1F, 's'), letter(0x20, 'd'), letter(0x21, 'f'),
    letter(0x22, 'g'), letter(0x23, 'h'), letter(0x24, 'j'), letter(0x25, 'k'),
    letter(0x26, 'l'),
    chars(0x27, ';', ':', NONE, ext(0x27)),
    chars(0x28, '\'', '"', NONE, ext(0x28)),
    chars(0x29, '`', '~', NONE, ext(0x29)),
    chars(0x2B, '\\', '|', key(0x2B, 0x1C), ext(0x2B)),
    letter(0x2C, 'z'), letter(0x2D, 'x'), letter(0x2E, 'c'), letter(0x2F, 'v'),
    letter(0x30, 'b'), letter(0x31, 'n'), letter(0x32, 'm'),
    chars(0x33, ',', '<', NONE, ext(0x33)),
    chars(0x34, '.', '>', NONE, ext(0x34)),
    chars(0x35, '/', '?', NONE, ext(0x35)),
    chars(0x37, '*', '*', ext(0x96), ext(0x37)),  // keypad *
    chars(0x39, ' ', ' ', key(0x39, ' '), key(0x39, ' ')),
    function_key(0x3B, 0x54, 0x5E, 0x68), function_key(0x3C, 0x55, 0x5F, 0x69),
    function_key(0x3D, 0x56, 0x60, 0x6A), function_key(0x3E, 0x57, 0x61, 0x6B),
    function_key(0x3F, 0x58, 0x62, 0x6C), function_key(0x40, 0x59, 0x63, 0x6D),
    function_key(0x41, 0x5A, 0x64, 0x6E), function_key(0x42, 0x5B, 0x65, 0x6F),
    function_key(0x43, 0x5C, 0x66, 0x70), function_key(0x44, 0x5D, 0x67, 0x71),
    words(0x57, ext(0x85), ext(0x87), ext(0x89), ext(0x8B)),  // F11
    words(0x58, ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)),  // F12
};

constexpr std::array<KeyRow, SC_LAST + 1> index_by_scan()
{
    std::array<KeyRow, SC_LAST + 1> table{};
    for (const KeyRow& row : MAIN_KEYS) table[row.scan] = row;
    return table;
}
constexpr std::array<KeyRow, SC_LAST + 1> KEYS = index_by_scan();

// The keypad, 47h..53h, and the grey cursor block that shares its codes
// behind E0h: the character with Num Lock, the cursor key without it, the
// Ctrl entry, Alt on the keypad (digits compose instead) and Alt on the grey
// key. The grey block has no -, 5 or +.
struct PadRow {
    uint8_t scan;
    char digit;
    uint16_t cursor, ctrl, alt, grey_alt;
};

constexpr PadRow KEYPAD[] = {
    {0x47, '7', ext(0x47), ext(0x77), NONE, ext(0x97)},  // Home
    {0x48, '8', ext(0x48), ext(0x8D), NONE, ext(0x98)},  // Up
    {0x49, '9', ext(0x49), ext(0x84), NONE, ext(0x99)},  // PgUp
    {0x4A, '-', key(0x4A, '-'), ext(0x8E), ext(0x4A), NONE},
    {0x4B, '4', ext(0x4B), ext(0x73), NONE, ext(0x9B)},  // Left
    {0x4C, '5', NONE, ext(0x8F), NONE, NONE},
    {0x4D, '6', ext(0x4D), ext(0x74), NONE, ext(0x9D)},  // Right
    {0x4E, '+', key(0x4E, '+'), ext(0x90), ext(0x4E), NONE},
    {0x4F, '1', ext(0x4F), ext(0x75), NONE, ext(0x9F)},  // End
    {0x50, '2', ext(0x50), ext(0x91), NONE, ext(0xA0)},  // Down
    {0x51, '3', ext(0x51), ext(0x76), NONE, ext(0xA1)},  // PgDn
    {0x52, '0', ext(0x52), ext(0x92), NONE, ext(0xA2)},  // Ins
    {0x53, '.', ext(0x53), ext(0x93), NONE, ext(0xA3)},  // Del
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct KeyboardState {
    uint8_t held = 0;  // ShiftBit
    bool caps_lock = false, num_lock = false, scroll_lock = false;
    bool caps_down = false, num_down = false, scroll_down = false;  // no toggling on repeat
    bool grey = false;        // the last byte was E0h
    int pause_bytes = 0;      // bytes of the Pause sequence still to come
    bool composing = false;   // Alt + keypad digits entered
    uint8_t composed = 0;
    uint16_t buffer[KEY_BUFFER_SIZE] = {};
    int head = 0, count = 0;
};

KeyboardState kb;

void buffer_put(uint16_t entry)
{
    if (entry == NONE) return;
    if (kb.count == KEY_BUFFER_SIZE) return;  // full: the BIOS beeps and drops it
    kb.buffer[(kb.head + kb.count) % KEY_BUFFER_SIZE] = entry;
    ++kb.count;
}

uint16_t pick(uint16_t normal, uint16_t shift, uint16_t ctrl, uint16_t alt, bool shifted)
{
    if (kb.held & ANY_ALT) return alt;
    if (kb.held & ANY_CTRL) return ctrl;
    return shifted ? shift : normal;
}

void toggle_on_make(bool& lock, bool& down, bool released)
{
    if (!released && !down) lock = !lock;
    down = !released;
}

void set_held(uint8_t bit, bool released)
{
    kb.held = released ? uint8_t(kb.held & ~bit) : uint8_t(kb.held | bit);
}

// The composed character goes in when the last Alt comes up.
void alt_changed(uint8_t bit, bool released)
{
    set_held(bit, released);
    if (kb.held & ANY_ALT) return;
    if (kb.composing && kb.composed != 0) buffer_put(key(0, kb.composed));
    kb.composing = false;
    kb.composed = 0;
}

const PadRow& keypad_row(uint8_t code) { return KEYPAD[code - SC_KEYPAD_FIRST]; }

void keypad_make(uint8_t code)
{
    const PadRow& row = keypad_row(code);
    if ((kb.held & ANY_ALT) && is_digit(row.digit)) {
        kb.composing = true;
        kb.composed = uint8_t(kb.composed * 10 + (row.digit - '0'));
        return;
    }
    const bool numeric = kb.num_lock != bool(kb.held & ANY_SHIFT);
    const uint16_t plain = numeric ? key(code, uint8_t(row.digit)) : row.cursor;
    buffer_put(pick(plain, plain, row.ctrl, row.alt, false));
}

void grey_make(uint8_t code)
{
    if (code == SC_ENTER)
        buffer_put(pick(key(SC_ENTER, 13), key(SC_ENTER, 13), key(SC_ENTER, 10), ext(0xA6), false));
    else if (code == SC_SLASH)
        buffer_put(pick(key(SC_SLASH, '/'), key(SC_SLASH, '/'), ext(0x95), ext(0xA4), false));
    else if (code >= SC_KEYPAD_FIRST && code <= SC_KEYPAD_LAST) {
        const PadRow& row = keypad_row(code);
        buffer_put(pick(row.cursor, row.cursor, row.ctrl, row.grey_alt, false));
    }
    // Anything else behind E0h (Print Screen, Ctrl+Break, the fake shifts
    // around the grey keys) puts nothing in the buffer.
}

void main_make(uint8_t code)
{
    if (code > SC_LAST) return;
    const KeyRow& row = KEYS[code];
    const bool shifted = bool(kb.held & ANY_SHIFT) != (row.letter && kb.caps_lock);
    buffer_put(pick(row.normal, row.shift, row.ctrl, row.alt, shifted));
}

// E0h 2Ah / E0h 36h are the shifts the keyboard fakes around the grey keys
// and Print Screen; taking them for real ones would leave Shift stuck.
void grey_byte(uint8_t code, bool released)
{
    switch (code) {
    case SC_LCTRL: set_held(RCTRL, released); return;
    case SC_LALT: alt_changed(RALT, released); return;
    case SC_LSHIFT:
    case SC_RSHIFT: return;
    default:
        if (!released) grey_make(code);
        return;
    }
}

void plain_byte(uint8_t code, bool released)
{
    switch (code) {
    case SC_LSHIFT: set_held(LSHIFT, released); return;
    case SC_RSHIFT: set_held(RSHIFT, released); return;
    case SC_LCTRL: set_held(LCTRL, released); return;
    case SC_LALT: alt_changed(LALT, released); return;
    case SC_CAPS_LOCK: toggle_on_make(kb.caps_lock, kb.caps_down, released); return;
    case SC_NUM_LOCK: toggle_on_make(kb.num_lock, kb.num_down, released); return;
    case SC_SCROLL_LOCK: toggle_on_make(kb.scroll_lock, kb.scroll_down, released); return;
    default:
        if (released) return;
        if (code >= SC_KEYPAD_FIRST && code <= SC_KEYPAD_LAST) keypad_make(code);
        else main_make(code);
        return;
    }
}

void decode(uint8_t byte)
{
    // Pause sends E1h 1Dh 45h E1h 9Dh C5h: its Ctrl and Num Lock look-alikes
    // must neither move the shift state nor toggle Num Lock.
    if (byte == PREFIX_PAUSE) {
        kb.pause_bytes = PAUSE_BYTES_AFTER_PREFIX;
        kb.grey = false;
        return;
    }
    if (kb.pause_bytes > 0) {
        --kb.pause_bytes;
        return;
    }
    if (byte == PREFIX_GREY) {
        kb.grey = true;
        return;
    }
    const bool grey = kb.grey;
    kb.grey = false;
    const bool released = byte & BREAK_BIT;
    const uint8_t code = byte & uint8_t(~BREAK_BIT);
    if (grey) grey_byte(code, released);
    else plain_byte(code, released);
}

// Vector 9 at power-on: one byte per IRQ 1.
void bios_keyboard_handler()
{
    decode(port_in(PORT_KBC_DATA));
    port_out(PORT_PIC_COMMAND, PIC_EOI);
}

}  // namespace

void bios_keyboard_power_on()
{
    kb = KeyboardState{};
    pc_set_vector(KEYBOARD_VECTOR, bios_keyboard_handler);
}

bool bios_key_read(uint16_t& entry)
{
    if (kb.count == 0) return false;
    entry = kb.buffer[kb.head];
    kb.head = (kb.head + 1) % KEY_BUFFER_SIZE;
    --kb.count;
    return true;
}

// int 11h: one floppy drive, 80 x 25 colour video, and the co-processor the
// machine was built with.
void bios_equipment_int11(PcRegs& regs)
{
    regs.ax = uint16_t(EQUIP_FLOPPY | EQUIP_VIDEO_80X25_COLOUR |
                       (machine_config().fpu ? EQUIP_FPU : 0));
}

}  // namespace pc
