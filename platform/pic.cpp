// The interrupt controller (8259A, master only) as far as the keyboard needs
// it: IRQ 1 from the keyboard controller, the mask, the in-service register
// and the end of interrupt.
//
//   20h write  OCW2: 20h non-specific EOI (ends the highest IRQ in service),
//                    60h + n specific EOI (ends IRQ n)
//              OCW3: 0Ah / 0Bh select the IRR / ISR for reads of 20h
//   20h read   the register OCW3 selected (IRR after power-on)
//   21h        interrupt mask register: bit n set masks IRQ n
//
// The initialisation words (ICW1..4) are not modelled: the BIOS set the
// controller up before any program ran, and no program here redoes it.
#include "platform/devices.h"

namespace pc {
namespace {

constexpr uint8_t IRQ_KEYBOARD = 1u << 1;
constexpr uint8_t KEYBOARD_VECTOR = 9;

// As the BIOS leaves it: timer, keyboard, cascade and floppy enabled.
constexpr uint8_t POWER_ON_MASK = 0xB8;

constexpr uint8_t OCW2_NON_SPECIFIC_EOI = 0x20;
constexpr uint8_t OCW2_SPECIFIC_EOI = 0x60;
constexpr uint8_t OCW_SELECT_MASK = 0x18;  // bits 4-3: 00 OCW2, 01 OCW3, 1x ICW1
constexpr uint8_t OCW3_TAG = 0x08;
constexpr uint8_t OCW3_READ_REGISTER = 0x03;
constexpr uint8_t OCW3_READ_IRR = 0x02;
constexpr uint8_t OCW3_READ_ISR = 0x03;

struct PicState {
    uint8_t mask = POWER_ON_MASK;
    uint8_t in_service = 0;
    bool read_isr = false;
    bool delivering = false;
};

PicState pic;

uint8_t requests() { return kbc_pending() ? IRQ_KEYBOARD : 0; }

// Only the lowest-numbered IRQ in service can be the one a handler ends.
void end_highest_in_service()
{
    for (int irq = 0; irq < 8; ++irq) {
        const uint8_t bit = uint8_t(1u << irq);
        if (pic.in_service & bit) {
            pic.in_service = uint8_t(pic.in_service & ~bit);
            return;
        }
    }
}

}  // namespace

// Called at every point of contact. A handler that re-enables interrupts and
// ends its IRQ early would nest on the machine; here the loop below takes the
// next byte when the handler returns, so handlers always run one at a time.
void irq_deliver()
{
    if (pic.delivering) return;
    pic.delivering = true;
    while (interrupts_enabled() && !(pic.mask & IRQ_KEYBOARD) && pic.in_service == 0 &&
           kbc_take_next()) {
        pic.in_service |= IRQ_KEYBOARD;
        set_interrupt_flag(false);  // the interrupt gate
        if (PcHandler handler = pc_get_vector(KEYBOARD_VECTOR)) handler();
        set_interrupt_flag(true);   // iret
    }
    pic.delivering = false;
}

void pic_power_on() { pic = PicState{}; }

uint8_t read_p20(uint16_t) { return pic.read_isr ? pic.in_service : requests(); }

void write_p20(uint16_t, uint8_t value)
{
    if ((value & OCW_SELECT_MASK) == OCW3_TAG) {
        const uint8_t select = value & OCW3_READ_REGISTER;
        if (select == OCW3_READ_IRR) pic.read_isr = false;
        if (select == OCW3_READ_ISR) pic.read_isr = true;
        return;
    }
    if ((value & OCW_SELECT_MASK) != 0) return;  // ICW1: not modelled
    if (value == OCW2_NON_SPECIFIC_EOI) end_highest_in_service();
    else if ((value & 0xF8) == OCW2_SPECIFIC_EOI)
        pic.in_service = uint8_t(pic.in_service & ~(1u << (value & 7)));
}

uint8_t read_p21(uint16_t) { return pic.mask; }

void write_p21(uint16_t, uint8_t value) { pic.mask = value; }

}  // namespace pc
