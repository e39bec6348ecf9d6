// The video BIOS, int 10h: set mode (AH = 00h) for the two modes the
// programs use, get mode (AH = 0Fh), and the VGA's state at power-on.
//
//   AH = 00h  AL = mode, bit 7 set: keep video memory. 13h 320 x 200 x 256
//             chained; 03h 80 x 25 colour text. Loads the registers, the
//             default 256-colour palette and PEL mask FFh, clears memory,
//             switches the split screen off (line compare 3FFh). Other
//             modes are not fitted and leave the VGA as it is.
//   AH = 0Fh  AL = mode (bit 7 as it was set), AH = text columns, BH = page 0
#include <cstring>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/vga_regs.h"

namespace pc {
namespace {

constexpr uint8_t MODE_TEXT_80X25 = 0x03;
constexpr uint8_t MODE_320X200X256 = 0x13;
constexpr uint8_t MODE_KEEP_MEMORY = 0x80;

struct ModeRegs {
    uint8_t mode;
    bool graphics;
    uint8_t columns;
    uint8_t misc;
    uint8_t seq[SEQ_REGS];
    uint8_t crtc[CRTC_REGS];
    uint8_t gc[GC_REGS];
    uint8_t attr[ATTR_REGS];
};

// The register values of the standard VGA modes.
constexpr ModeRegs MODES[] = {
    {MODE_TEXT_80X25, false, 80, 0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
      0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {MODE_320X200X256, true, 40, 0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
      0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
};

// The default palette's 16 CGA colours are built from the IRGB bits: each of
// red, green, blue is 2/3 on, intensity adds 1/3 to all three, and colour 6
// is brown rather than dark yellow (its green at half).
constexpr uint8_t CGA_ON = 0x2A;
constexpr uint8_t CGA_INTENSE = 0x15;
constexpr uint8_t CGA_BROWN = 6;

// 16 greys, close to even steps of perceived brightness.
constexpr uint8_t GREY_RAMP[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// Then nine rings of 24 hues: three intensities, each at three saturations.
// A ring walks blue, magenta, red, yellow, green, cyan and back to blue in
// four steps per side, each component moving between the ring's low and high
// level through these five levels.
constexpr uint8_t RING_LEVELS[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};
constexpr int HUES_PER_RING = 24;
constexpr int FIRST_RING_ENTRY = 32;

uint8_t current_mode = MODE_TEXT_80X25;

void set_entry(int index, uint8_t r, uint8_t g, uint8_t b)
{
    vga.dac[index][0] = r;
    vga.dac[index][1] = g;
    vga.dac[index][2] = b;
}

void load_default_palette()
{
    for (int i = 0; i < 16; ++i) {
        const uint8_t intense = (i & 8) != 0 ? CGA_INTENSE : 0;
        const uint8_t r = uint8_t(((i & 4) != 0 ? CGA_ON : 0) + intense);
        uint8_t g = uint8_t(((i & 2) != 0 ? CGA_ON : 0) + intense);
        const uint8_t b = uint8_t(((i & 1) != 0 ? CGA_ON : 0) + intense);
        if (i == CGA_BROWN) g = CGA_INTENSE;
        set_entry(i, r, g, b);
    }
    for (int i = 0; i < 16; ++i) set_entry(16 + i, GREY_RAMP[i], GREY_RAMP[i], GREY_RAMP[i]);
    for (int ring = 0; ring < 9; ++ring) {
        const uint8_t* level = RING_LEVELS[ring];
        const uint8_t lo = level[0], hi = level[4];
        for (int hue = 0; hue < HUES_PER_RING; ++hue) {
            const int step = hue % 4;
            const uint8_t rising = level[step], falling = level[4 - step];
            uint8_t r = lo, g = lo, b = lo;
            switch (hue / 4) {
            case 0: r = rising; b = hi; break;   // blue to magenta
            case 1: r = hi; b = falling; break;  // magenta to red
            case 2: r = hi; g = rising; break;   // red to yellow
            case 3: r = falling; g = hi; break;  // yellow to green
            case 4: g = hi; b = rising; break;   // green to cyan
            default: g = falling; b = hi; break; // cyan to blue
            }
            set_entry(FIRST_RING_ENTRY + ring * HUES_PER_RING + hue, r, g, b);
        }
    }
    for (int i = FIRST_RING_ENTRY + 9 * HUES_PER_RING; i < 256; ++i) set_entry(i, 0, 0, 0);
}

const ModeRegs* find_mode(uint8_t mode)
{
    for (const ModeRegs& m : MODES)
        if (m.mode == mode) return &m;
    return nullptr;
}

// What the BIOS writes on a mode set, in the order it writes it.
void program_mode(const ModeRegs& m, bool clear_memory)
{
    // Stores the planes have not taken yet go in before the registers change.
    vram_copy_stale();
    std::memcpy(vga.seq, m.seq, sizeof vga.seq);
    vga.misc = m.misc;
    std::memcpy(vga.crtc, m.crtc, sizeof vga.crtc);
    std::memcpy(vga.gc, m.gc, sizeof vga.gc);
    std::memcpy(vga.attr, m.attr, sizeof vga.attr);
    // The palette address source back on: the attribute controller shows the picture.
    vga.attr_index = ATTR_PALETTE_SOURCE;
    vga.attr_expect_data = false;
    vga.pel_mask = 0xFF;
    load_default_palette();
    vga.dac_write_index = 0;
    vga.dac_write_component = 0;
    vga.dac_read_index = 0;
    vga.dac_read_component = 0;
    vga.dac_reading = false;
    if (clear_memory) std::memset(vga_memory.planes, 0, sizeof vga_memory.planes);
    vram_copy_stale();
    vga_mark_changed();
    clock_timing_changed();
}

}  // namespace

void bios_video_int10(PcRegs& regs)
{
    switch (regs.ah()) {
    case 0x00: {
        const uint8_t mode = regs.al() & uint8_t(~MODE_KEEP_MEMORY);
        const ModeRegs* m = find_mode(mode);
        if (m == nullptr) return;
        program_mode(*m, (regs.al() & MODE_KEEP_MEMORY) == 0);
        current_mode = regs.al();
        if (HostLink* link = host_link()) link->video_mode_set(mode, m->graphics);
        break;
    }
    case 0x0F: {
        const ModeRegs* m = find_mode(current_mode & uint8_t(~MODE_KEEP_MEMORY));
        regs.set_al(current_mode);
        regs.set_ah(m != nullptr ? m->columns : 80);
        regs.set_bh(0);
        break;
    }
    default: break;
    }
}

void vga_power_on()
{
    vga = VgaRegs{};
    program_mode(*find_mode(MODE_TEXT_80X25), true);
    current_mode = MODE_TEXT_80X25;
}

}  // namespace pc
