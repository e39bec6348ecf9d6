// How the programs drive the VGA, through its ports only: the register
// accesses the tests of the VGA repeat.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc.h"

namespace vga_ports {

constexpr uint16_t SEQ = 0x3C4;
constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t GC = 0x3CE;
constexpr uint16_t STATUS = 0x3DA;
constexpr uint8_t RETRACE = 0x08;

inline void set_mode(uint8_t mode)
{
    PcRegs regs;
    regs.ax = mode;  // AH = 00h
    pc_interrupt(0x10, regs);
}

inline uint8_t read_reg(uint16_t index_port, uint8_t index)
{
    port_out(index_port, index);
    return port_in(uint16_t(index_port + 1));
}

inline void write_reg(uint16_t index_port, uint8_t index, uint8_t value)
{
    port_out16(index_port, uint16_t(index | value << 8));
}

inline void set_chain4(bool on) { write_reg(SEQ, 0x04, on ? 0x0E : 0x06); }
inline void set_map_mask(uint8_t mask) { write_reg(SEQ, 0x02, mask); }
inline void set_read_plane(uint8_t plane) { write_reg(GC, 0x04, plane); }

// Lets the display reach the start of its next frame: the retrace under way,
// or else the next one, runs to its end. What a retrace start latches (the
// start address) is then what the monitor shows.
inline void run_to_display_start()
{
    while (!(port_in(STATUS) & RETRACE)) {
    }
    while (port_in(STATUS) & RETRACE) {
    }
}

inline void set_start(uint16_t offset)
{
    port_out(CRTC, 0x0C);
    port_out(CRTC + 1, uint8_t(offset >> 8));
    port_out(CRTC, 0x0D);
    port_out(CRTC + 1, uint8_t(offset));
}

// The unchained 320 x 240 mode, set up register by register in the order the
// display library's modex_set_mode does it, then showing `start`.
inline void set_unchained_mode(uint16_t start)
{
    set_mode(0x13);
    port_out16(SEQ, 0x0604);
    port_out16(SEQ, 0x0100);
    port_out(0x3C2, 0xE3);
    port_out16(SEQ, 0x0300);
    write_reg(CRTC, 0x11, read_reg(CRTC, 0x11) & 0x7F);
    for (uint16_t word : {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317})
        port_out16(CRTC, word);
    port_out16(SEQ, 0x0F02);
    for (uint32_t i = 0; i < 32768; ++i) vram_write16(2 * i, 0);
    set_start(start);
}

// The line compare in scan lines, with its bit 8 in 07h and bit 9 in 09h
// written by read-modify-write, as the split-screen routines do.
inline void set_line_compare(uint16_t v)
{
    write_reg(CRTC, 0x18, uint8_t(v));
    const uint8_t overflow = read_reg(CRTC, 0x07);
    port_out(CRTC + 1, uint8_t((overflow & ~0x10) | ((v >> 8) & 1) << 4));
    const uint8_t max_scan = read_reg(CRTC, 0x09);
    port_out(CRTC + 1, uint8_t((max_scan & ~0x40) | ((v >> 9) & 1) << 6));
}

// The split screen as modex_split sets it: line compare 2 x line - 1.
inline void set_split(int line) { set_line_compare(uint16_t((2 * line - 1) & 0x3FF)); }

// A mode 13h frame as a program draws it, and the frame copy vga_present
// makes of it: 8000 aligned 8-byte stores.
struct Mode13hFrame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64000);

    void present() const
    {
        for (uint32_t n = 0; n < 64000; n += 8) {
            uint64_t eight = 0;
            std::memcpy(&eight, bytes.data() + n, 8);
            vram_write64(n, eight);
        }
    }
    void paint(int x0, int y0, int width, int height, uint8_t colour)
    {
        for (int y = y0; y < y0 + height; ++y) std::memset(bytes.data() + y * 320 + x0, colour, size_t(width));
    }
};

}  // namespace vga_ports
