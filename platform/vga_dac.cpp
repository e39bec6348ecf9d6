// The VGA DAC: 256 colours of three six-bit components, and the PEL mask.
//
//   3C6h PEL mask     ANDed with every pixel before the colour lookup
//   3C7h write        read index; a read gives the DAC state (00h writing, 03h reading)
//   3C8h write        write index; a read gives it back
//   3C9h data         writes fill red, green, blue of the write index, reads
//                     give them from the read index; after the third byte the
//                     index moves to the next entry, so 3k bytes cover k entries
//
// Each index has its own component counter, and writing an index starts its
// counter at red again. Only the low six bits of a value are kept.
#include "platform/devices.h"
#include "platform/vga_regs.h"

namespace pc {

uint8_t read_p3c6(uint16_t) { return vga.pel_mask; }

void write_p3c6(uint16_t, uint8_t value)
{
    vga.pel_mask = value;
    vga_mark_colours_changed();
}

uint8_t read_p3c7(uint16_t) { return vga.dac_reading ? DAC_STATE_READING : DAC_STATE_WRITING; }

void write_p3c7(uint16_t, uint8_t value)
{
    vga.dac_read_index = value;
    vga.dac_read_component = 0;
    vga.dac_reading = true;
}

uint8_t read_p3c8(uint16_t) { return vga.dac_write_index; }

void write_p3c8(uint16_t, uint8_t value)
{
    vga.dac_write_index = value;
    vga.dac_write_component = 0;
    vga.dac_reading = false;
}

uint8_t read_p3c9(uint16_t)
{
    const uint8_t value = vga.dac[vga.dac_read_index][vga.dac_read_component];
    if (++vga.dac_read_component == 3) {
        vga.dac_read_component = 0;
        ++vga.dac_read_index;  // wraps from FFh to 00h, as the 8-bit index does
    }
    return value;
}

void write_p3c9(uint16_t, uint8_t value)
{
    vga.dac[vga.dac_write_index][vga.dac_write_component] = value & DAC_VALUE_MASK;
    if (++vga.dac_write_component == 3) {
        vga.dac_write_component = 0;
        ++vga.dac_write_index;
    }
    vga_mark_colours_changed();
}

}  // namespace pc
