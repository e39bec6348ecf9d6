// The emulated PC as the programs see it: the hardware-shaped calls, and
// nothing else of the machine. Program code talks to the VGA, the BIOS, DOS,
// the keyboard controller and the mouse driver only through these.
#pragma once

#include <cstddef>
#include <cstdint>

// x86 register record for software interrupts, with the 8-bit halves of the
// four general registers reachable by name.
struct PcRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t cflag = 0;

    uint8_t al() const { return uint8_t(ax); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
};

// An interrupt handler as the extender lets a protected-mode program install
// one: entered with interrupts disabled, returns with iret.
using PcHandler = void (*)();

// `in al, dx`: reads one byte from an I/O port. A point of contact: pending
// hardware interrupts may be delivered before the read.
uint8_t port_in(uint16_t port);

// `out dx, al`: writes one byte to an I/O port.
void port_out(uint16_t port, uint8_t value);

// `out dx, ax`: the low byte goes to `port`, the high byte to `port + 1`;
// the display code uses it to set an index register and its data at once.
void port_out16(uint16_t port, uint16_t value);

// `cli`: no hardware interrupt is delivered until interrupts_enable.
void interrupts_disable();

// `sti`: a point of contact; an interrupt that waited is delivered here.
void interrupts_enable();

// `int n` through the extender: 10h video BIOS, 11h equipment list,
// 21h DOS (08h console read), 33h mouse driver. A point of contact.
void pc_interrupt(uint8_t vector, PcRegs& regs);

// DOS 35h through the extender: the protected-mode handler of a vector.
PcHandler pc_get_vector(uint8_t vector);

// DOS 25h through the extender: installs a protected-mode handler.
void pc_set_vector(uint8_t vector, PcHandler handler);

// The video memory window at A0000h (64 KB). Offsets wrap inside the window.
// Writes pass through the sequencer's map mask and chain-4 addressing;
// reads come from the plane the read map select names (or the chain-4 plane).
uint8_t vram_read(uint32_t offset);
void vram_write(uint32_t offset, uint8_t value);
void vram_write16(uint32_t offset, uint16_t value);   // `mov [a], ax`
void vram_write32(uint32_t offset, uint32_t value);   // `mov [a], eax`
void vram_write64(uint32_t offset, uint64_t value);   // `fistp qword [a]`

// `rep movsb/movsd` into video memory: the same bytes as `count` single
// writes from offset on, done in one go.
void vram_write_block(uint32_t offset, const void* src, size_t count);

// `rep stosb` into video memory.
void vram_fill(uint32_t offset, uint8_t value, size_t count);

// `rep movsb` out of video memory.
void vram_read_block(uint32_t offset, void* dst, size_t count);

// A point of contact for code that waits on memory an interrupt handler
// writes (a loop over the key tables): lets the next retrace come, so the
// handler gets its chance, and never spins.
void pc_idle();
