// The VGA's registers, as the sequencer, CRT controller, graphics controller,
// attribute controller, DAC, the video memory window, the scanout and the
// video BIOS share them. Internal to platform/.
//
// Register reference (what this VGA decodes; the other bits are kept as written):
//   3C2h write / 3CCh read  misc output: bits 2-3 dot clock (0 25.175 MHz, 1 28.322 MHz)
//   3C4h/3C5h sequencer     00h reset, 01h clocking mode (bit 0 8-dot chars, bit 3 dot clock / 2),
//                           02h map mask (bit p enables plane p), 03h character map,
//                           04h memory mode (bit 3 chain-4)
//   3D4h/3D5h CRTC          00h horizontal total (- 5), 01h horizontal display end (- 1),
//                           06h vertical total, 07h overflow (bit 0 VT8, 1 VDE8, 2 VRS8,
//                           4 LC8, 5 VT9, 6 VDE9, 7 VRS9), 09h max scan line (bits 0-4
//                           lines per row - 1, bit 6 LC9, bit 7 double scan), 0Ch/0Dh start
//                           address, 10h vertical retrace start, 11h vertical retrace end
//                           (bits 0-3 end, bit 7 protects 00h-07h), 12h vertical display
//                           end, 13h offset, 14h underline (bit 6 doubleword), 17h mode
//                           control (bit 6 byte mode), 18h line compare
//   3CEh/3CFh graphics      04h read map select, 05h mode, 06h misc (bit 0 graphics)
//   3C0h/3C1h attribute     index and data share 3C0h, a flip-flop tells which comes next;
//                           a read of 3DAh sets it back to the index
//   3C6h PEL mask, 3C7h DAC read index (reads: DAC state), 3C8h write index, 3C9h data
#pragma once

#include <algorithm>

#include <cstdint>

#include "platform/devices.h"

namespace pc {

constexpr int SEQ_REGS = 0x05;
constexpr int CRTC_REGS = 0x19;
constexpr int GC_REGS = 0x09;
constexpr int ATTR_REGS = 0x15;

// sequencer
constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t CLOCKING_8_DOT = 0x01;
constexpr uint8_t CLOCKING_HALF_DOT_CLOCK = 0x08;
constexpr uint8_t MEMORY_MODE_CHAIN4 = 0x08;

// CRT controller
constexpr uint8_t CRTC_HTOTAL = 0x00;
constexpr uint8_t CRTC_HDISPLAY_END = 0x01;
constexpr uint8_t CRTC_VTOTAL = 0x06;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_VRETRACE_START = 0x10;
constexpr uint8_t CRTC_VRETRACE_END = 0x11;
constexpr uint8_t CRTC_VDISPLAY_END = 0x12;
constexpr uint8_t CRTC_OFFSET = 0x13;
constexpr uint8_t CRTC_UNDERLINE = 0x14;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t OVERFLOW_VT8 = 0x01;
constexpr uint8_t OVERFLOW_VDE8 = 0x02;
constexpr uint8_t OVERFLOW_VRS8 = 0x04;
constexpr uint8_t OVERFLOW_LC8 = 0x10;
constexpr uint8_t OVERFLOW_VT9 = 0x20;
constexpr uint8_t OVERFLOW_VDE9 = 0x40;
constexpr uint8_t OVERFLOW_VRS9 = 0x80;
constexpr uint8_t MAX_SCAN_LINES_MASK = 0x1F;
constexpr uint8_t MAX_SCAN_LC9 = 0x40;
constexpr uint8_t MAX_SCAN_DOUBLE = 0x80;
constexpr uint8_t VRETRACE_END_MASK = 0x0F;
constexpr uint8_t VRETRACE_END_PROTECT = 0x80;
constexpr uint8_t UNDERLINE_DOUBLEWORD = 0x40;
constexpr uint8_t MODE_CONTROL_BYTE = 0x40;

// graphics controller
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_MISC_GRAPHICS = 0x01;

// attribute controller
constexpr uint8_t ATTR_INDEX_MASK = 0x1F;
constexpr uint8_t ATTR_PALETTE_SOURCE = 0x20;

// miscellaneous output
constexpr uint8_t MISC_CLOCK_SHIFT = 2;
constexpr uint8_t MISC_CLOCK_MASK = 0x03;

// DAC state as 3C7h reads it
constexpr uint8_t DAC_STATE_WRITING = 0x00;
constexpr uint8_t DAC_STATE_READING = 0x03;
constexpr uint8_t DAC_VALUE_MASK = 0x3F;

struct VgaRegs {
    uint8_t misc;

    uint8_t seq_index;
    uint8_t seq[SEQ_REGS];

    uint8_t crtc_index;
    uint8_t crtc[CRTC_REGS];
    uint16_t start_latched;  // 0Ch/0Dh as the last retrace start found them

    uint8_t gc_index;
    uint8_t gc[GC_REGS];

    uint8_t attr_index;      // bits 0-4 index, bit 5 palette address source
    bool attr_expect_data;   // the flip-flop: false = the next 3C0h write is an index
    uint8_t attr[ATTR_REGS];

    uint8_t pel_mask;
    uint8_t dac[256][3];     // six-bit red, green, blue
    uint8_t dac_write_index;
    uint8_t dac_write_component;  // 0, 1, 2: which of red, green, blue comes next
    uint8_t dac_read_index;
    uint8_t dac_read_component;
    bool dac_reading;        // the read index was written last (DAC state)
};
extern VgaRegs vga;

// Something the monitor shows may have changed: the window's next scanout
// is worth doing, and a recorder's next look. The picture's colours alone,
// the video memory from chained offset `low` to `end` alone, or anything.
inline void vga_mark_colours_changed()
{
    vga_memory.changed = true;
    ++vga_memory.changes;
}

inline void vga_mark_memory_changed(uint32_t low, uint32_t end)
{
    vga_mark_colours_changed();
    vga_memory.touched_low = std::min(vga_memory.touched_low, low);
    vga_memory.touched_end = std::max(vga_memory.touched_end, end);
}

inline void vga_mark_changed() { vga_mark_memory_changed(0, 0x10000); }

}  // namespace pc
