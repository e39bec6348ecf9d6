// The Mode X pixel library over the VGA's ports, the video memory window
// and the video BIOS.
#include "simple/pixels.h"

#include "platform/pc.h"

namespace {

constexpr uint16_t SEQUENCER = 0x3C4;
constexpr uint16_t MISC_OUTPUT = 0x3C2;
constexpr uint16_t GRAPHICS = 0x3CE;
constexpr uint16_t CRTC = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;

constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_VRETRACE_END = 0x11;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t PROTECT_00_07 = 0x80;
constexpr uint8_t OVERFLOW_LC8 = 0x10;
constexpr uint8_t MAX_SCAN_LC9 = 0x40;

constexpr uint8_t ALL_PLANES = 0x0F;
constexpr uint32_t PAGE_BYTES = 19200;      // 320 x 240 / 4 planes
constexpr uint32_t VIDEO_MEMORY_WORDS = 32768;  // 64 KB in every plane
constexpr int PALETTE_BYTES = 768;
constexpr uint8_t COUNT_BYTE = 0xC0;
constexpr uint8_t COUNT_MASK = 0x3F;

}  // namespace

uint8_t mx_bytes_per_row = 80;
uint32_t mx_page_offset = 0;

const uint16_t mx_mode_table[MX_MODE_TABLE_WORDS] = {
    10,      // mode 0, 320 x 240
    0x0D06,  // vertical total
    0x3E07,  // overflow
    0x4109,  // maximum scan line: each row scanned twice
    0xEA10,  // vertical retrace start
    0xAC11,  // vertical retrace end, registers 00h-07h protected again
    0xDF12,  // vertical display end: 480 scan lines
    0x0014,  // underline location: doubleword addressing off
    0xE715,  // start vertical blanking
    0x0616,  // end vertical blanking
    0xE317,  // mode control: byte addressing
};

namespace {

// A register that is written without being read first gets its index and
// value in one 16-bit write to the index port.
void write_register(uint16_t index_port, uint8_t index, uint8_t value)
{
    port_out16(index_port, uint16_t(index | value << 8));
}

void select_write_plane(int32_t column)
{
    write_register(SEQUENCER, SEQ_MAP_MASK, uint8_t(1 << (column & 3)));
}

uint32_t pixel_address(int32_t row, int32_t column)
{
    const uint16_t part = uint16_t((uint32_t(row) & 0xFF) * mx_bytes_per_row + (uint16_t(column) >> 2));
    return mx_page_offset + part;
}

// The entry for `mode`, walked to by the counts before it; nullptr when the
// walk would leave the table.
const uint16_t* find_mode(int32_t mode)
{
    if (mode < 0) return nullptr;
    int at = 0;
    for (int32_t skipped = 0; skipped < mode; ++skipped) {
        if (at >= MX_MODE_TABLE_WORDS) return nullptr;
        at += 1 + mx_mode_table[at];
    }
    if (at >= MX_MODE_TABLE_WORDS || at + mx_mode_table[at] >= MX_MODE_TABLE_WORDS) return nullptr;
    return mx_mode_table + at;
}

void wait_retrace_start()
{
    while (!(port_in(INPUT_STATUS_1) & VERTICAL_RETRACE)) {
    }
}

void wait_retrace_end()
{
    while (port_in(INPUT_STATUS_1) & VERTICAL_RETRACE) {
    }
}

// Sets or clears `bit` of a CRT controller register, leaving its others.
void update_crtc_bit(uint8_t index, uint8_t bit, bool on)
{
    port_out(CRTC, index);
    const uint8_t value = port_in(CRTC_DATA);
    port_out(CRTC_DATA, on ? uint8_t(value | bit) : uint8_t(value & ~bit));
}

}  // namespace

void mx_set_mode(int32_t mode)
{
    const uint16_t* entry = find_mode(mode);
    if (entry == nullptr) return;
    PcRegs regs;
    regs.ax = 0x0013;  // AH = 00h: set video mode 13h
    pc_interrupt(0x10, regs);
    write_register(SEQUENCER, SEQ_MEMORY_MODE, 0x06);  // chain-4 and odd/even off
    write_register(SEQUENCER, SEQ_RESET, 0x01);        // synchronous reset
    port_out(MISC_OUTPUT, 0xE3);                       // 25 MHz, the sync of 480 lines
    write_register(SEQUENCER, SEQ_RESET, 0x03);        // running again
    port_out(CRTC, CRTC_VRETRACE_END);
    port_out(CRTC_DATA, uint8_t(port_in(CRTC_DATA) & ~PROTECT_00_07));
    for (uint16_t i = 1; i <= entry[0]; ++i) port_out16(CRTC, entry[i]);
    write_register(SEQUENCER, SEQ_MAP_MASK, ALL_PLANES);
    for (uint32_t i = 0; i < VIDEO_MEMORY_WORDS; ++i) vram_write16(2 * i, 0);
}

void mx_put_pixel(int32_t row, int32_t column, int32_t colour)
{
    select_write_plane(column);
    vram_write(pixel_address(row, column), uint8_t(colour));
}

int32_t mx_get_pixel(int32_t row, int32_t column)
{
    write_register(GRAPHICS, GC_READ_MAP_SELECT, uint8_t(column & 3));
    return vram_read(pixel_address(row, column));
}

void mx_clear(int32_t colour)
{
    write_register(SEQUENCER, SEQ_MAP_MASK, ALL_PLANES);
    vram_fill(mx_page_offset, uint8_t(colour), PAGE_BYTES);
}

// A count of 0 would be 65536 writes to a loop counted down in 16 bits; a
// line of no pixels is what a caller asking for 0 means.
void mx_vertical_line(int32_t row, int32_t column, int32_t colour, int32_t count)
{
    select_write_plane(column);
    const uint32_t address = pixel_address(row, column);
    const uint32_t high = address & ~0xFFFFu;
    uint16_t low = uint16_t(address);
    for (uint16_t n = uint16_t(count); n > 0; --n) {
        vram_write(high | low, uint8_t(colour));
        low = uint16_t(low + mx_bytes_per_row);
    }
}

// The index goes out with interrupts on; the 768 data bytes follow as one
// burst that nothing may interrupt.
void mx_set_palette(const uint8_t* source)
{
    port_out(DAC_WRITE_INDEX, 0);
    interrupts_disable();
    for (int i = 0; i < PALETTE_BYTES; ++i) port_out(DAC_DATA, source[i]);
    interrupts_enable();
}

// On the VGA each read is followed by a short jump to give the DAC time;
// the emulated DAC answers at once.
void mx_get_palette(uint8_t* destination)
{
    port_out(DAC_READ_INDEX, 0);
    interrupts_disable();
    for (int i = 0; i < PALETTE_BYTES; ++i) destination[i] = port_in(DAC_DATA);
    interrupts_enable();
}

// After a whole retrace has passed, the new start is taken at the next frame
// rather than halfway through one.
void mx_set_display_start(int32_t offset)
{
    wait_retrace_start();
    wait_retrace_end();
    interrupts_disable();
    write_register(CRTC, CRTC_START_HIGH, uint8_t(offset >> 8));
    write_register(CRTC, CRTC_START_LOW, uint8_t(offset));
    interrupts_enable();
}

void mx_set_split_screen(int32_t line)
{
    wait_retrace_end();
    wait_retrace_start();
    interrupts_disable();
    write_register(CRTC, CRTC_LINE_COMPARE, uint8_t(line));
    update_crtc_bit(CRTC_OVERFLOW, OVERFLOW_LC8, (line & 0x100) != 0);
    update_crtc_bit(CRTC_MAX_SCAN_LINE, MAX_SCAN_LC9, (line & 0x200) != 0);
    interrupts_enable();
}

// The end offset is inclusive. Unlike the picture decoder, a count of 0
// writes nothing. The bounds on both sides keep malformed data inside the
// caller's buffers.
void mx_rle_decode(const uint8_t* src, uint8_t* dst, int32_t length, uint32_t dst_size)
{
    uint32_t written = 0;
    for (int64_t at = 0; at <= length; ++at) {
        const uint8_t b = src[at];
        if (b < COUNT_BYTE) {
            if (written == dst_size) return;
            dst[written++] = b;
            continue;
        }
        if (at + 1 > length) return;
        const uint8_t value = src[++at];
        for (int n = b & COUNT_MASK; n > 0; --n) {
            if (written == dst_size) return;
            dst[written++] = value;
        }
    }
}
