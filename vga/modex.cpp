// Mode X page flipping and the split screen, over the VGA's ports and the
// video memory window.
#include "vga/modex.h"

#include <cstring>

#include "platform/pc.h"
#include "vga/vga.h"

namespace {

constexpr uint16_t SEQUENCER = 0x3C4;
constexpr uint16_t MISC_OUTPUT = 0x3C2;
constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;

constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t ALL_PLANES = 0x0F;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_VRETRACE_END = 0x11;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t PROTECT_00_07 = 0x80;
constexpr uint8_t OVERFLOW_LC8 = 0x10;
constexpr uint8_t MAX_SCAN_LC9 = 0x40;

constexpr uint32_t VIDEO_MEMORY_WORDS = 32768;  // 64 KB in every plane
constexpr uint32_t PAGE_BYTES = 19200;           // a plane's share of 320 x 240
constexpr uint32_t GROUP_BYTES = 8;

// The CRT controller words of the 320 x 240 timing, index in the low byte,
// value in the high byte, in write order. Register 13h keeps the 28h of
// mode 13h: with byte addressing, rows of 80 bytes in every plane.
constexpr uint16_t UNCHAINED_CRTC[] = {
    0x0D06,  // vertical total, with the overflow bits 20Dh
    0x3E07,  // overflow: line compare bit 8 set
    0x4109,  // maximum scan line: each row scanned twice, line compare bit 9 set
    0xEA10,  // vertical retrace start: scan line 490
    0xAC11,  // vertical retrace end, registers 00h-07h protected again
    0xDF12,  // vertical display end: 480 scan lines, 240 rows
    0x0014,  // underline location: doubleword addressing off
    0xE715,  // start vertical blanking
    0x0616,  // end vertical blanking
    0xE317,  // mode control: byte addressing
};

// A sequencer register set without being read first: index and value in
// one 16-bit write.
void write_sequencer(uint8_t index, uint8_t value)
{
    port_out16(SEQUENCER, uint16_t(index | value << 8));
}

// A CRT controller register set or read-modify-written through separate byte
// writes to the index and the data port, as the start and split writes are.
void write_crtc(uint8_t index, uint8_t value)
{
    port_out(CRTC, index);
    port_out(CRTC_DATA, value);
}

void update_crtc_bit(uint8_t index, uint8_t bit, bool on)
{
    port_out(CRTC, index);
    const uint8_t value = port_in(CRTC_DATA);
    port_out(CRTC_DATA, on ? uint8_t(value | bit) : uint8_t(value & ~bit));
}

// Plane p of the picture is every fourth byte from p; it goes out 8 bytes a
// store, low byte first.
void copy_plane(const uint8_t* picture, int plane, uint32_t page)
{
    for (uint32_t k = 0; k < PAGE_BYTES; k += GROUP_BYTES) {
        uint8_t group[GROUP_BYTES];
        for (uint32_t i = 0; i < GROUP_BYTES; ++i) group[i] = picture[4 * (k + i) + uint32_t(plane)];
        uint64_t value;
        std::memcpy(&value, group, sizeof value);
        vram_write64(page + k, value);
    }
}

}  // namespace

void modex_set_mode()
{
    vga_set_mode(0x13);
    write_sequencer(SEQ_MEMORY_MODE, 0x06);  // chain-4 and odd/even off
    write_sequencer(SEQ_RESET, 0x01);        // synchronous reset
    port_out(MISC_OUTPUT, 0xE3);             // 25 MHz dot clock, the sync of 480 lines
    write_sequencer(SEQ_RESET, 0x03);        // the sequencer runs again
    port_out(CRTC, CRTC_VRETRACE_END);
    port_out(CRTC_DATA, uint8_t(port_in(CRTC_DATA) & ~PROTECT_00_07));
    for (uint16_t word : UNCHAINED_CRTC) port_out16(CRTC, word);
    write_sequencer(SEQ_MAP_MASK, ALL_PLANES);
    for (uint32_t i = 0; i < VIDEO_MEMORY_WORDS; ++i) vram_write16(2 * i, 0);
    modex_set_start(uint16_t(page_offset[visible_page]));
}

// Interrupts are kept out between an index and its data, so that no handler
// moves the index in between.
void modex_set_start(uint16_t offset)
{
    while (port_in(INPUT_STATUS_1) & VERTICAL_RETRACE) {
    }
    interrupts_disable();
    write_crtc(CRTC_START_HIGH, uint8_t(offset >> 8));
    write_crtc(CRTC_START_LOW, uint8_t(offset));
    interrupts_enable();
}

void modex_flip()
{
    modex_set_start(uint16_t(page_offset[hidden_page]));
    const int32_t shown = hidden_page;
    hidden_page = visible_page;
    visible_page = shown;
}

// The map mask is set once a plane, and the page drawn is never the one
// shown: a picture never appears half-drawn.
void modex_show(const uint8_t* picture)
{
    while (!(port_in(INPUT_STATUS_1) & VERTICAL_RETRACE)) {
    }
    const uint32_t page = uint32_t(page_offset[hidden_page]);
    for (int plane = 0; plane < 4; ++plane) {
        write_sequencer(SEQ_MAP_MASK, uint8_t(1 << plane));
        copy_plane(picture, plane, page);
    }
    modex_flip();
}

// With two scan lines a row, the scan line after 2 x line - 1 is the top of
// row line; line 0 gives FFFFh, whose ten bits 3FFh are past every line.
void modex_split(int32_t line)
{
    const uint16_t v = uint16_t(2 * line - 1);
    vga_wait_retrace();
    interrupts_disable();
    write_crtc(CRTC_LINE_COMPARE, uint8_t(v));
    update_crtc_bit(CRTC_OVERFLOW, OVERFLOW_LC8, (v & 0x100) != 0);
    update_crtc_bit(CRTC_MAX_SCAN_LINE, MAX_SCAN_LC9, (v & 0x200) != 0);
    interrupts_enable();
}
