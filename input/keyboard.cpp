// The keyboard driver over the keyboard controller's data port, the
// interrupt controller and vector 9.
//
//   60h read   one scan code set 1 byte per IRQ 1: make codes below 80h,
//              break codes 80h and up (make + 80h), E0h prefixes the next
//   20h write  20h ends the interrupt; no further byte comes until it does
//
// The Pause key sends E1h 1Dh 45h E1h 9Dh C5h and no break of its own. We
// take the E1h bytes as breaks of 97 and the rest as Ctrl (29) and NumLock
// (69) going down and up, and recognise Pause afterwards from the ring.
#include "input/keyboard.h"

namespace {

constexpr uint16_t KBC_DATA = 0x60;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t KEYBOARD_VECTOR = 9;

constexpr uint8_t SCAN_PREFIX_E0 = 0xE0;
constexpr uint8_t SCAN_BREAK = 0x80;
constexpr uint8_t PREFIX_OFFSET = 128;

constexpr KeyCode KEY_CTRL = 29;
constexpr KeyCode KEY_NUMLOCK = 69;

constexpr uint8_t DOS_CONSOLE_READ = 0x08;

// Codes 256..511 stand for what key_alias says. A code outside 0..511 would
// reach beyond the alias table, so it resolves to 0, the key that no
// ordinary keystroke produces.
KeyCode resolve(int16_t code)
{
    if (code < 0 || code >= KEY_ALIASES) return 0;
    if (code >= KEY_CODES) return key_alias[code];
    return KeyCode(code);
}

}  // namespace

volatile uint8_t key_down[KEY_CODES];
volatile uint8_t key_released[KEY_CODES];
volatile uint8_t key_oneshot[KEY_CODES];
volatile uint8_t key_alias[KEY_ALIASES];
volatile uint8_t key_ring[KEY_RING_SIZE];
volatile uint8_t key_ring_pos = 0;
volatile uint8_t key_prefix = 0;
volatile uint8_t kbd_installed = 0;
PcHandler kbd_old_vector = nullptr;

void kbd_handler()
{
    const uint8_t b = port_in(KBC_DATA);
    // Ending the interrupt first lets the controller queue the next byte
    // while we decode this one.
    port_out(PIC_COMMAND, END_OF_INTERRUPT);

    if (b == SCAN_PREFIX_E0) {
        key_prefix = PREFIX_OFFSET;  // kept for the next byte
        return;
    }
    if (b >= SCAN_BREAK) {
        // E1h lands here too, as a break of 97.
        const KeyCode c = KeyCode(b - SCAN_BREAK + key_prefix);
        key_released[c] = 1;
        key_down[c] = 0;
    } else {
        const KeyCode c = KeyCode(b + key_prefix);
        // A key already down is being repeated: nothing changes. A dead
        // one-shot key (down cleared, not yet released) stays dead.
        if (key_down[c] == 0) {
            if (key_oneshot[c] == 0 || key_released[c] == 1) key_down[c] = 1;
            if (key_released[c] == 1) {
                key_released[c] = 0;
                key_ring[key_ring_pos] = c;
                key_ring_pos = uint8_t(key_ring_pos + 1);
                if (key_ring_pos == KEY_RING_SIZE) key_ring_pos = 0;
            }
        }
    }
    key_prefix = 0;
}

void kbd_install()
{
    if (kbd_installed == 1) return;
    for (int c = 0; c < KEY_CODES; ++c) {
        key_down[c] = 0;
        key_released[c] = 1;
        key_oneshot[c] = 0;
    }
    for (int c = 0; c < KEY_ALIASES; ++c) key_alias[c] = 0;
    for (int i = 0; i < KEY_RING_SIZE; ++i) key_ring[i] = 0;
    key_ring_pos = 0;
    kbd_old_vector = pc_get_vector(KEYBOARD_VECTOR);
    pc_set_vector(KEYBOARD_VECTOR, kbd_handler);
    kbd_installed = 1;
}

void kbd_remove()
{
    if (kbd_installed == 1) pc_set_vector(KEYBOARD_VECTOR, kbd_old_vector);
    kbd_installed = 0;
}

uint8_t kbd_key_down(int16_t code)
{
    const KeyCode c = resolve(code);
    if (c == KEY_PAUSE) return kbd_pause_down();
    return key_down[c];
}

void kbd_toggle_oneshot(int16_t code)
{
    const KeyCode c = resolve(code);
    key_oneshot[c] = uint8_t(1 - key_oneshot[c]);
}

void kbd_release_oneshots()
{
    // key_released stays 0, so a key still held is dead until its break.
    for (int c = 0; c < KEY_CODES; ++c)
        if (key_oneshot[c] == 1 && key_down[c] == 1) key_down[c] = 0;
}

// Without the handler nobody updates the tables, so this answers from them
// as they were left; the program only asks while the handler is installed.
uint8_t kbd_any_key()
{
    for (int c = 0; c < KEY_CODES; ++c)
        if (key_down[c] == 1) return 1;
    return 0;
}

int32_t kbd_wait_key()
{
    if (kbd_installed == 1) {
        // Only the handler can end this wait, and it runs when the machine
        // gets a point of contact: idle until the next retrace between looks.
        while (kbd_any_key() == 0) pc_idle();
        return 1;
    }
    PcRegs regs;
    regs.set_ah(DOS_CONSOLE_READ);
    pc_interrupt(0x21, regs);
    return regs.al();
}

void kbd_clear()
{
    for (int c = 0; c < KEY_CODES; ++c) key_down[c] = 0;
}

void kbd_reset()
{
    for (int c = 0; c < KEY_CODES; ++c) {
        key_down[c] = 0;
        key_released[c] = 1;
    }
}

const volatile uint8_t* kbd_key_buffer() { return key_ring; }

uint8_t kbd_pause_down()
{
    // One read of the position, so a press arriving meanwhile cannot pair
    // slots from before and after it.
    const int pos = key_ring_pos;
    const int i = (pos + KEY_RING_SIZE - 2) % KEY_RING_SIZE;
    const int j = (pos + KEY_RING_SIZE - 1) % KEY_RING_SIZE;
    if (key_ring[i] == KEY_CTRL && key_ring[j] == KEY_NUMLOCK && key_down[KEY_CTRL] == 0) return 1;
    return 0;
}

// The alias table holds 512 entries; a code beyond it has nowhere to go and
// is ignored.
void kbd_set_alias(int16_t code, uint8_t key)
{
    if (code < 0 || code >= KEY_ALIASES) return;
    key_alias[code] = key;
}
