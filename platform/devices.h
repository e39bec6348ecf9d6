// What the devices of the emulated PC offer each other: port handlers, the
// software interrupt services, interrupt delivery and the retrace clock.
// Internal to platform/ (and its tests).
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace pc {

// ---- port numbers
constexpr uint16_t PORT_PIC_COMMAND = 0x20;
constexpr uint16_t PORT_PIC_MASK = 0x21;
constexpr uint16_t PORT_KBC_DATA = 0x60;
constexpr uint16_t PORT_KBC_STATUS = 0x64;
constexpr uint16_t PORT_ATTR = 0x3C0;
constexpr uint16_t PORT_ATTR_READ = 0x3C1;
constexpr uint16_t PORT_MISC_WRITE = 0x3C2;
constexpr uint16_t PORT_SEQ_INDEX = 0x3C4;
constexpr uint16_t PORT_SEQ_DATA = 0x3C5;
constexpr uint16_t PORT_PEL_MASK = 0x3C6;
constexpr uint16_t PORT_DAC_READ_INDEX = 0x3C7;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_MISC_READ = 0x3CC;
constexpr uint16_t PORT_GC_INDEX = 0x3CE;
constexpr uint16_t PORT_GC_DATA = 0x3CF;
constexpr uint16_t PORT_CRTC_INDEX = 0x3D4;
constexpr uint16_t PORT_CRTC_DATA = 0x3D5;
constexpr uint16_t PORT_INPUT_STATUS_1 = 0x3DA;

// ---- port handlers, one table in ports.cpp
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
struct PortHandler {
    uint16_t port;
    PortReader read;    // nullptr: reads float high (FFh)
    PortWriter write;   // nullptr: writes are ignored
};

// VGA (vga_*.cpp)
uint8_t read_p3c1(uint16_t); void write_p3c0(uint16_t, uint8_t);
void write_p3c2(uint16_t, uint8_t); uint8_t read_p3cc(uint16_t);
uint8_t read_p3c4(uint16_t); void write_p3c4(uint16_t, uint8_t);
uint8_t read_p3c5(uint16_t); void write_p3c5(uint16_t, uint8_t);
uint8_t read_p3c6(uint16_t); void write_p3c6(uint16_t, uint8_t);
uint8_t read_p3c7(uint16_t); void write_p3c7(uint16_t, uint8_t);
uint8_t read_p3c8(uint16_t); void write_p3c8(uint16_t, uint8_t);
uint8_t read_p3c9(uint16_t); void write_p3c9(uint16_t, uint8_t);
uint8_t read_p3ce(uint16_t); void write_p3ce(uint16_t, uint8_t);
uint8_t read_p3cf(uint16_t); void write_p3cf(uint16_t, uint8_t);
uint8_t read_p3d4(uint16_t); void write_p3d4(uint16_t, uint8_t);
uint8_t read_p3d5(uint16_t); void write_p3d5(uint16_t, uint8_t);
uint8_t read_p3da(uint16_t);
// keyboard controller and interrupt controller (kbc.cpp, pic.cpp)
uint8_t read_p60(uint16_t); uint8_t read_p64(uint16_t);
void write_p64(uint16_t, uint8_t);
uint8_t read_p20(uint16_t); void write_p20(uint16_t, uint8_t);
uint8_t read_p21(uint16_t); void write_p21(uint16_t, uint8_t);
// The keyboard controller as the interrupt controller sees it (kbc.cpp):
// a byte waits in the queue (IRQ 1 requested); the next one is moved into
// the output buffer as its IRQ is acknowledged (false when none waits).
bool kbc_pending();
bool kbc_take_next();
// The BIOS key buffer as DOS reads it (bios_keyboard.cpp): takes the oldest
// entry, scan code in the high byte, ASCII in the low; false when empty.
bool bios_key_read(uint16_t& key);

// ---- software interrupt services, dispatched by pc_interrupt (interrupts.cpp)
void bios_video_int10(PcRegs& regs);      // bios_video.cpp
void bios_equipment_int11(PcRegs& regs);  // bios_keyboard.cpp
void dos_int21(PcRegs& regs);             // dos.cpp
void mouse_int33(PcRegs& regs);           // mouse.cpp

// ---- interrupt delivery (pic.cpp)
// A point of contact: delivers what the keyboard controller holds, one byte
// per IRQ 1, while interrupts are enabled and no IRQ is in service.
void irq_deliver();
bool interrupts_enabled();
// The CPU's interrupt flag as the interrupt gate sets it, without delivery.
void set_interrupt_flag(bool enabled);

// ---- the retrace clock (clock.cpp)
// Bit 3 of input status 1 at this moment; a read that follows another read
// of the port with nothing in between is a poll loop and waits for the edge.
uint8_t clock_input_status();
// Lets time run to the next retrace edge (console reads, pc_idle).
void clock_wait_edge();
// Any platform access other than a status read breaks a poll loop.
extern bool clock_status_polled;
inline void clock_touch() { clock_status_polled = false; }
// The mode's timing changed (mode set, misc output, CRTC, sequencer clocking).
void clock_timing_changed();

// The display timing as the registers set it (vga_crtc.cpp): the dot clock
// chosen by the miscellaneous output, the character width from the
// sequencer's clocking mode, and the CRTC's totals and retrace lines.
struct VgaTiming {
    double dot_clock_hz;   // 25.175 MHz or 28.322 MHz
    int dots_per_char;     // 8 or 9
    int htotal_chars;      // register 00h + 5
    int vtotal_lines;      // register 06h with its overflow bits, + 2
    int vretrace_start;    // scan line where vertical retrace begins
    int vretrace_lines;    // its length in scan lines (1..16)
};
VgaTiming vga_timing();
// A vertical retrace begins: the CRTC loads the start address the next frame
// is scanned from (vga_crtc.cpp).
void vga_latch_start_address();

// ---- device power-on, called by machine_reset in this order
void vga_power_on();
void clock_power_on(bool paced);
void pic_power_on();
void kbc_power_on();
void bios_keyboard_power_on();  // installs the BIOS handler on vector 9
void dos_power_on();
void mouse_power_on(bool installed);

// The host link as attached (may be nullptr).
class HostLink;
HostLink* host_link();
// The observer of the machine's input (may be nullptr).
class InputObserver;
InputObserver* input_observer();

// ---- video memory state shared by vram.cpp, scanout.cpp and the BIOS
struct VgaMemory {
    // Four 64 KB planes interleaved: plane offset k of plane p at 4k + p.
    uint8_t planes[4 * 65536];
    bool changed;       // since the last picture_changed()
    uint64_t changes;   // every change counted, for picture_changes()
    // The chained offsets the changes since the last picture_changes() may
    // have touched, [touched_low, touched_end): all of memory for a change
    // of registers or of a kind not followed, none for the colours alone.
    uint32_t touched_low, touched_end;
    // While a recorder watches (picture_watch), the chained bytes side by
    // side as the planes hold them, so that the scan reads a row of mode 13h
    // in one piece and a frame copy writes one run of memory, not a cell in
    // every line of planes. Stale after any write but a wide chained one,
    // and made again from the planes when next asked.
    alignas(64) uint8_t chained[65536];
    bool chained_current;
    // The wide chained stores of a watched frame copy go into the copy
    // alone; the planes take them only when something else needs them
    // (vram_planes_catch_up), which in a recording of a program that
    // presents frame after frame is when the recording ends.
    bool planes_behind;
};
extern VgaMemory vga_memory;
// What the changes between two answers of picture_changes() touched, the
// last few of them, for picture_rows_changed.
struct PictureChangeSpan {
    uint64_t from, to;   // changes counted after `from`, up to `to`
    uint32_t low, end;   // chained offsets, as touched_low and touched_end
};
constexpr int PICTURE_SPANS = 8;
struct PictureSpans {
    PictureChangeSpan span[PICTURE_SPANS];
    int count;  // spans kept, the newest at (next - 1)
    int next;
};
extern PictureSpans picture_spans;

// Set while an aligned wide store may skip the full path: chain-4 on, all
// four planes enabled and a poll loop already broken. VRAM_STORE once the
// picture is marked changed: a store goes straight into the planes; while
// watched with the copy current, VRAM_WATCHED: into the copy where it
// changes it (vram_watched_low and _end), counted as one change when the
// run of stores ends; once a run has changed much, VRAM_WATCHED_MANY: the
// same, with all of memory taken as touched and each change no longer
// told apart. Whatever ends one (a status read, picture_changed,
// picture_changes, a sequencer write, a mode set, a write of another kind
// while watched) calls vram_direct_end; the next wide store then takes the
// full path, which sets it again.
constexpr uint8_t VRAM_STORE = 1;
constexpr uint8_t VRAM_WATCHED = 2;
constexpr uint8_t VRAM_WATCHED_MANY = 3;
extern uint8_t vram_direct;
// The chained offsets the stores of the watched run changed, [low, end);
// end 0 while none has.
extern uint32_t vram_watched_low, vram_watched_end;
extern uint32_t vram_watched_stores;  // the stores of the run that changed the copy, told apart
void vram_watched_run_end();
inline void vram_direct_end()
{
    if (vram_direct >= VRAM_WATCHED) vram_watched_run_end();
    vram_direct = 0;
}
// The chained offsets the changes after `since` (a count picture_changes()
// gave) touched, [low, end): false when they are not all known.
bool picture_touched(uint64_t since, uint32_t& low, uint32_t& end);
// The planes given what the watched stores put into the copy alone, before
// anything but those stores and the scan of the copy touches them.
void vram_planes_take_copy();
inline void vram_planes_catch_up()
{
    if (vga_memory.planes_behind) vram_planes_take_copy();
}
// The watchers' copy no longer holds what the planes do (a mode set's clear).
void vram_copy_stale();

}  // namespace pc
