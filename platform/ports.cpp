// The I/O port table: every port a device answers, with its read and write
// handler named after the port. Unknown ports read FFh and ignore writes,
// as an empty ISA bus does.
#include <array>

#include "platform/devices.h"

namespace pc {
namespace {

constexpr PortHandler PORTS[] = {
    {PORT_PIC_COMMAND, read_p20, write_p20},
    {PORT_PIC_MASK, read_p21, write_p21},
    {PORT_KBC_DATA, read_p60, nullptr},
    {PORT_KBC_STATUS, read_p64, write_p64},
    {PORT_ATTR, nullptr, write_p3c0},
    {PORT_ATTR_READ, read_p3c1, nullptr},
    {PORT_MISC_WRITE, nullptr, write_p3c2},
    {PORT_SEQ_INDEX, read_p3c4, write_p3c4},
    {PORT_SEQ_DATA, read_p3c5, write_p3c5},
    {PORT_PEL_MASK, read_p3c6, write_p3c6},
    {PORT_DAC_READ_INDEX, read_p3c7, write_p3c7},
    {PORT_DAC_WRITE_INDEX, read_p3c8, write_p3c8},
    {PORT_DAC_DATA, read_p3c9, write_p3c9},
    {PORT_MISC_READ, read_p3cc, nullptr},
    {PORT_GC_INDEX, read_p3ce, write_p3ce},
    {PORT_GC_DATA, read_p3cf, write_p3cf},
    {PORT_CRTC_INDEX, read_p3d4, write_p3d4},
    {PORT_CRTC_DATA, read_p3d5, write_p3d5},
    {PORT_INPUT_STATUS_1, read_p3da, nullptr},
};

const PortHandler* find_port(uint16_t port)
{
    for (const PortHandler& handler : PORTS)
        if (handler.port == port) return &handler;
    return nullptr;
}

}  // namespace
}  // namespace pc

uint8_t port_in(uint16_t port)
{
    pc::irq_deliver();
    // Only a run of status reads is a poll loop; anything else breaks it.
    if (port != pc::PORT_INPUT_STATUS_1) pc::clock_touch();
    const pc::PortHandler* handler = pc::find_port(port);
    if (handler == nullptr || handler->read == nullptr) return 0xFF;
    return handler->read(port);
}

void port_out(uint16_t port, uint8_t value)
{
    pc::clock_touch();
    const pc::PortHandler* handler = pc::find_port(port);
    if (handler != nullptr && handler->write != nullptr) handler->write(port, value);
}

void port_out16(uint16_t port, uint16_t value)
{
    port_out(port, uint8_t(value));
    port_out(uint16_t(port + 1), uint8_t(value >> 8));
}
