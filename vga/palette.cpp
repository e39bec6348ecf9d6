// Palette access over the VGA's DAC ports.
#include "vga/palette.h"

#include <cstring>

#include "platform/pc.h"

namespace {

constexpr uint16_t PEL_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr int ENTRIES = 256;

}  // namespace

// An interrupt between the index and the three data bytes could move the
// DAC's index under us, so each entry goes out with interrupts off; they are
// let in between entries.
void vga_set_palette(const Palette* p)
{
    for (int i = 0; i < ENTRIES; ++i) {
        interrupts_disable();
        port_out(DAC_WRITE_INDEX, uint8_t(i));
        port_out(DAC_DATA, p->rgb[i * 3]);
        port_out(DAC_DATA, p->rgb[i * 3 + 1]);
        port_out(DAC_DATA, p->rgb[i * 3 + 2]);
        interrupts_enable();
    }
}

// The PEL mask is opened first, so that every DAC entry is the one a pixel
// value selects.
void vga_get_palette(Palette* p)
{
    port_out(PEL_MASK, 0xFF);
    for (int i = 0; i < ENTRIES; ++i) {
        interrupts_disable();
        port_out(DAC_READ_INDEX, uint8_t(i));
        p->rgb[i * 3] = port_in(DAC_DATA);
        p->rgb[i * 3 + 1] = port_in(DAC_DATA);
        p->rgb[i * 3 + 2] = port_in(DAC_DATA);
        interrupts_enable();
    }
}

void palette_copy(Palette* dst, const Palette* src)
{
    std::memmove(dst->rgb, src->rgb, PALETTE_SIZE);
}

void palette_fill(Palette* p, int32_t r, int32_t g, int32_t b)
{
    for (int i = 0; i < ENTRIES; ++i) {
        p->rgb[i * 3] = uint8_t(r);
        p->rgb[i * 3 + 1] = uint8_t(g);
        p->rgb[i * 3 + 2] = uint8_t(b);
    }
}

// Two bursts: the entries from first + shift to the end of the range go to
// the range's start, then the first shift entries after them. No interrupt
// masking and no retrace wait: a caller animating a ramp paces it itself.
void palette_rotate(const Palette* p, int32_t first, int32_t count, int32_t shift)
{
    if (first < 0 || count < 0 || first > ENTRIES - count) return;
    // A caller that keeps growing its shift need not wrap it: any shift
    // means the same rotation as its remainder by count.
    if (count > 0 && (shift < 0 || shift > count)) shift = (shift % count + count) % count;
    if (count == 0) shift = 0;

    port_out(DAC_WRITE_INDEX, uint8_t(first));
    const uint8_t* from = p->rgb + (first + shift) * 3;
    for (int k = 0; k < (count - shift) * 3; ++k) port_out(DAC_DATA, from[k]);

    port_out(DAC_WRITE_INDEX, uint8_t(first + count - shift));
    from = p->rgb + first * 3;
    for (int k = 0; k < shift * 3; ++k) port_out(DAC_DATA, from[k]);
}
