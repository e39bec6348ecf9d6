// DOS as the programs use it through int 21h: the console read without echo
// (AH = 08h). Files, the directory and process exit are the C library's on
// the host, so nothing else of DOS is needed here.
//
//   08h  AL = the next character from the keyboard, waiting for one.
//        A key without ASCII (F1, the cursor keys, Alt+letter) comes as two
//        reads: 0, then its scan code.
#include "platform/devices.h"

namespace pc {
namespace {

constexpr uint8_t DOS_CONSOLE_READ = 0x08;

struct DosState {
    bool scan_pending = false;  // the second byte of an extended key
    uint8_t pending_scan = 0;
};

DosState dos;

// DOS waits with interrupts on, whatever the caller had, so the keyboard
// handler can fill the buffer; the caller's flag comes back with the iret.
uint16_t wait_for_key()
{
    const bool caller_flag = interrupts_enabled();
    set_interrupt_flag(true);
    uint16_t entry = 0;
    for (;;) {
        irq_deliver();
        if (bios_key_read(entry)) break;
        clock_wait_edge();
    }
    set_interrupt_flag(caller_flag);
    return entry;
}

void console_read(PcRegs& regs)
{
    if (dos.scan_pending) {
        dos.scan_pending = false;
        regs.set_al(dos.pending_scan);
        return;
    }
    const uint16_t entry = wait_for_key();
    const uint8_t ascii = uint8_t(entry);
    if (ascii == 0) {
        dos.scan_pending = true;
        dos.pending_scan = uint8_t(entry >> 8);
    }
    regs.set_al(ascii);
}

}  // namespace

void dos_power_on() { dos = DosState{}; }

void dos_int21(PcRegs& regs)
{
    if (regs.ah() == DOS_CONSOLE_READ) console_read(regs);
}

}  // namespace pc
