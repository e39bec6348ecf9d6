// Power-on of the emulated PC and the host's attachment to it.
#include "platform/machine.h"

#include "platform/devices.h"

namespace pc {
namespace {

MachineConfig config;
// Neither pointer is owned or freed here: the host keeps the objects alive while attached. A reset
// leaves both as they are.
HostLink* link = nullptr;
InputObserver* observer = nullptr;

}  // namespace

void machine_reset(const MachineConfig& new_config)
{
    config = new_config;
    set_interrupt_flag(true);
    // Must precede bios_keyboard_power_on, which installs the handler on vector 9; clearing
    // afterwards would wipe it.
    for (int v = 0; v < 256; ++v) pc_set_vector(uint8_t(v), nullptr);
    vga_power_on();
    // Follows vga_power_on because the first retrace edge is timed from the mode registers that
    // loads.
    clock_power_on(config.paced);
    pic_power_on();
    kbc_power_on();
    bios_keyboard_power_on();
    dos_power_on();
    mouse_power_on(config.mouse);
}

const MachineConfig& machine_config() { return config; }

void host_attach(HostLink* new_link) { link = new_link; }

HostLink* host_link() { return link; }

void input_observe(InputObserver* new_observer) { observer = new_observer; }

InputObserver* input_observer() { return observer; }

}  // namespace pc
