// The VGA sequencer, index 3C4h, data 3C5h.
//
//   00h reset             bits 0-1: 11b runs, anything else holds the sequencer
//   01h clocking mode     bit 0: 8-dot characters (else 9), bit 3: dot clock / 2
//   02h map mask          bit p: CPU writes reach plane p
//   03h character map     text fonts
//   04h memory mode       bit 1 extended memory, bit 2 odd/even off, bit 3 chain-4
//
// The index register is three bits wide, as on the chip; 05h-07h do not exist.
#include "platform/devices.h"
#include "platform/vga_regs.h"

namespace pc {
namespace {

constexpr uint8_t SEQ_INDEX_MASK = 0x07;

}  // namespace

uint8_t read_p3c4(uint16_t) { return vga.seq_index; }

void write_p3c4(uint16_t, uint8_t value) { vga.seq_index = value & SEQ_INDEX_MASK; }

uint8_t read_p3c5(uint16_t)
{
    return vga.seq_index < SEQ_REGS ? vga.seq[vga.seq_index] : 0xFF;
}

void write_p3c5(uint16_t, uint8_t value)
{
    if (vga.seq_index >= SEQ_REGS) return;
    vga.seq[vga.seq_index] = value;
    vram_direct_end();
    vga_mark_changed();
    // The character width enters the line length, hence the frame rate.
    if (vga.seq_index == SEQ_CLOCKING_MODE) clock_timing_changed();
}

}  // namespace pc
