// The VGA graphics controller, index 3CEh, data 3CFh.
//
//   00h set/reset  01h enable set/reset  02h colour compare  03h rotate / function
//   04h read map select   bits 0-1: the plane a CPU read returns when chain-4 is off
//   05h mode              bits 0-1 write mode, bit 3 read mode, bit 6 256-colour shift
//   06h misc              bit 0 graphics (else alphanumeric), bits 2-3 memory map
//   07h colour don't care  08h bit mask
//
// The memory window stores the CPU's bytes as they come, which is write mode 0
// with set/reset off, no rotation and a full bit mask: how both BIOS modes
// leave the controller and how the programs use it. The other write modes,
// the latches and the colour compare are kept as registers only.
#include "platform/devices.h"
#include "platform/vga_regs.h"

namespace pc {
namespace {

constexpr uint8_t GC_INDEX_MASK = 0x0F;

}  // namespace

uint8_t read_p3ce(uint16_t) { return vga.gc_index; }

void write_p3ce(uint16_t, uint8_t value) { vga.gc_index = value & GC_INDEX_MASK; }

uint8_t read_p3cf(uint16_t)
{
    return vga.gc_index < GC_REGS ? vga.gc[vga.gc_index] : 0xFF;
}

void write_p3cf(uint16_t, uint8_t value)
{
    if (vga.gc_index >= GC_REGS) return;
    vga.gc[vga.gc_index] = value;
    vga_mark_changed();
}

}  // namespace pc
