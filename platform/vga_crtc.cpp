// The VGA CRT controller, index 3D4h, data 3D5h, and the display timing it
// sets together with the misc output and the sequencer.
//
//   00h horizontal total (characters - 5)    01h horizontal display end (- 1)
//   06h vertical total, low 8 bits           07h overflow: bit 0 VT8, 1 VDE8, 2 VRS8,
//                                                4 LC8, 5 VT9, 6 VDE9, 7 VRS9
//   09h max scan line: bits 0-4 lines per row - 1, bit 6 LC9, bit 7 double scan
//   0Ch/0Dh start address high/low           10h vertical retrace start, low 8 bits
//   11h vertical retrace end: bits 0-3 the line it ends on (mod 16),
//       bit 7 write-protects 00h-07h (all but the line compare bit of 07h)
//   12h vertical display end, low 8 bits     13h offset: half the row pitch
//   14h underline: bit 6 doubleword mode     17h mode control: bit 6 byte mode
//   18h line compare, low 8 bits: the scan line after it restarts at address 0
// The start address is loaded as a vertical retrace begins; the line compare
// and the others act on the scan line being shown, so a frame sees them as
// they stand when it starts.
#include "platform/devices.h"
#include "platform/vga_regs.h"

namespace pc {
namespace {

constexpr uint8_t CRTC_INDEX_MASK = 0x1F;
constexpr double DOT_CLOCK_25_HZ = 25.175e6;
constexpr double DOT_CLOCK_28_HZ = 28.322e6;

// The registers that enter vga_timing().
bool is_timing_register(uint8_t index)
{
    return index == CRTC_HTOTAL || index == CRTC_VTOTAL || index == CRTC_OVERFLOW ||
           index == CRTC_VRETRACE_START || index == CRTC_VRETRACE_END;
}

}  // namespace

uint8_t read_p3d4(uint16_t) { return vga.crtc_index; }

void write_p3d4(uint16_t, uint8_t value) { vga.crtc_index = value & CRTC_INDEX_MASK; }

uint8_t read_p3d5(uint16_t)
{
    return vga.crtc_index < CRTC_REGS ? vga.crtc[vga.crtc_index] : 0xFF;
}

void write_p3d5(uint16_t, uint8_t value)
{
    const uint8_t index = vga.crtc_index;
    if (index >= CRTC_REGS) return;
    if (index <= CRTC_OVERFLOW && (vga.crtc[CRTC_VRETRACE_END] & VRETRACE_END_PROTECT) != 0) {
        // Protected: only the line compare's bit 8 gets through, so a split
        // screen can be moved without unlocking the timing.
        if (index != CRTC_OVERFLOW) return;
        value = uint8_t((vga.crtc[CRTC_OVERFLOW] & ~OVERFLOW_LC8) | (value & OVERFLOW_LC8));
    }
    vga.crtc[index] = value;
    vga_mark_changed();
    if (is_timing_register(index)) clock_timing_changed();
}

VgaTiming vga_timing()
{
    const uint8_t* crtc = vga.crtc;
    const uint8_t overflow = crtc[CRTC_OVERFLOW];
    VgaTiming t{};
    // Clock selects 2 and 3 are external clocks no card of ours fits; the
    // oscillator then is the 25 MHz one.
    const int clock_select = (vga.misc >> MISC_CLOCK_SHIFT) & MISC_CLOCK_MASK;
    t.dot_clock_hz = clock_select == 1 ? DOT_CLOCK_28_HZ : DOT_CLOCK_25_HZ;
    if ((vga.seq[SEQ_CLOCKING_MODE] & CLOCKING_HALF_DOT_CLOCK) != 0) t.dot_clock_hz /= 2;
    t.dots_per_char = (vga.seq[SEQ_CLOCKING_MODE] & CLOCKING_8_DOT) != 0 ? 8 : 9;
    t.htotal_chars = crtc[CRTC_HTOTAL] + 5;
    const int vtotal = crtc[CRTC_VTOTAL] | ((overflow & OVERFLOW_VT8) != 0 ? 0x100 : 0) |
                       ((overflow & OVERFLOW_VT9) != 0 ? 0x200 : 0);
    t.vtotal_lines = vtotal + 2;
    t.vretrace_start = crtc[CRTC_VRETRACE_START] | ((overflow & OVERFLOW_VRS8) != 0 ? 0x100 : 0) |
                       ((overflow & OVERFLOW_VRS9) != 0 ? 0x200 : 0);
    // The retrace ends when the low four bits of the line counter match 11h.
    const int length = ((crtc[CRTC_VRETRACE_END] & VRETRACE_END_MASK) - (t.vretrace_start & 0x0F)) & 0x0F;
    t.vretrace_lines = length == 0 ? 16 : length;
    return t;
}

// The address counter is loaded at the start of vertical retrace, not when
// the display starts: a start address written during a retrace is not shown
// in the frame that follows it, only in the one after. A program flipping
// pages at the wrong moment must see its flip come late here, as on the card.
void vga_latch_start_address()
{
    const uint16_t start = uint16_t(vga.crtc[CRTC_START_HIGH] << 8 | vga.crtc[CRTC_START_LOW]);
    if (start == vga.start_latched) return;
    vga.start_latched = start;
    // The register write marked the picture changed long ago, perhaps at a
    // frame whose scan did not show it yet.
    vga_mark_changed();
}

}  // namespace pc
