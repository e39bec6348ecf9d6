// The CPU side of interrupts: the interrupt flag, the protected-mode vector
// table as the extender keeps it, and the software interrupt services.
#include "platform/devices.h"

namespace pc {
namespace {

PcHandler vectors[256] = {};
bool interrupt_flag = true;

}  // namespace

bool interrupts_enabled() { return interrupt_flag; }

void set_interrupt_flag(bool enabled) { interrupt_flag = enabled; }

}  // namespace pc

void interrupts_disable()
{
    pc::clock_touch();
    pc::set_interrupt_flag(false);
}

void interrupts_enable()
{
    pc::clock_touch();
    pc::set_interrupt_flag(true);
    pc::irq_deliver();
}

PcHandler pc_get_vector(uint8_t vector) { return pc::vectors[vector]; }

void pc_set_vector(uint8_t vector, PcHandler handler) { pc::vectors[vector] = handler; }

void pc_interrupt(uint8_t vector, PcRegs& regs)
{
    pc::clock_touch();
    pc::irq_deliver();
    switch (vector) {
    case 0x10: pc::bios_video_int10(regs); break;
    case 0x11: pc::bios_equipment_int11(regs); break;
    case 0x21: pc::dos_int21(regs); break;
    case 0x33: pc::mouse_int33(regs); break;
    default:
        // A vector a program installed itself: called as `int n` would.
        if (pc::vectors[vector] != nullptr) pc::vectors[vector]();
        break;
    }
}

void pc_idle() { pc::clock_wait_edge(); }
