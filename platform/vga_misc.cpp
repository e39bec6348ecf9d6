// The VGA's external registers and its attribute controller.
//
//   3C2h write / 3CCh read  misc output: bit 0 colour I/O at 3Dxh, bit 1 video RAM on,
//                           bits 2-3 dot clock (00b 25.175 MHz, 01b 28.322 MHz),
//                           bits 6-7 sync polarities (the number of scan lines)
//   3C0h                    attribute controller: index and data alternate, a
//                           flip-flop telling which; index bits 0-4 the register,
//                           bit 5 palette address source (0 blanks the screen)
//   3C1h read               the attribute register the index names
//   3DAh read               input status 1: bit 3 vertical retrace, bit 0 display
//                           disabled; every read sets the flip-flop back to index
//
// Attribute registers: 00h-0Fh palette, 10h mode control (bit 6: 8-bit pixels),
// 11h overscan, 12h colour plane enable, 13h horizontal panning, 14h colour select.
// The CRTC and input status answer at the colour addresses 3Dxh only, which
// is where every mode this machine sets puts them.
#include "platform/devices.h"
#include "platform/vga_regs.h"

namespace pc {

VgaRegs vga = {};

void write_p3c2(uint16_t, uint8_t value)
{
    vga.misc = value;
    vga_mark_changed();
    clock_timing_changed();  // the dot clock is chosen here
}

uint8_t read_p3cc(uint16_t) { return vga.misc; }

void write_p3c0(uint16_t, uint8_t value)
{
    if (!vga.attr_expect_data) {
        vga.attr_index = value & (ATTR_INDEX_MASK | ATTR_PALETTE_SOURCE);
    } else {
        const uint8_t index = vga.attr_index & ATTR_INDEX_MASK;
        if (index < ATTR_REGS) vga.attr[index] = value;
    }
    vga.attr_expect_data = !vga.attr_expect_data;
    vga_mark_changed();
}

uint8_t read_p3c1(uint16_t)
{
    const uint8_t index = vga.attr_index & ATTR_INDEX_MASK;
    return index < ATTR_REGS ? vga.attr[index] : 0xFF;
}

uint8_t read_p3da(uint16_t)
{
    vga.attr_expect_data = false;
    return clock_input_status();
}

}  // namespace pc
