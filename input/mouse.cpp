// The mouse layer over the DOS mouse driver, int 33h. The function number
// goes in AX; everything in and out is a 16-bit register.
//
//   00h reset          out AX = FFFFh when a driver is installed
//   01h / 02h          show / hide the driver's cursor
//   03h position       out BX = buttons, CX = x, DX = y
//   04h set position   in CX = x, DX = y
//   05h / 06h          in BX = button; out AX = buttons, BX = presses /
//                      releases since the last call (then zeroed), CX, DX =
//                      where the last one happened
//   07h / 08h          in CX = minimum, DX = maximum of x / y
//   0Bh motion         out CX, DX = signed mickeys since the last call
//   0Fh mickey ratio   in CX = horizontal, DX = vertical mickeys per 8 pixels
//   21h soft reset
#include "input/mouse.h"

#include "platform/pc.h"

namespace {

constexpr uint8_t MOUSE_VECTOR = 0x33;

constexpr uint16_t MS_FN_RESET = 0x00;
constexpr uint16_t MS_FN_SHOW = 0x01;
constexpr uint16_t MS_FN_HIDE = 0x02;
constexpr uint16_t MS_FN_POSITION = 0x03;
constexpr uint16_t MS_FN_SET_POSITION = 0x04;
constexpr uint16_t MS_FN_PRESSES = 0x05;
constexpr uint16_t MS_FN_RELEASES = 0x06;
constexpr uint16_t MS_FN_X_RANGE = 0x07;
constexpr uint16_t MS_FN_Y_RANGE = 0x08;
constexpr uint16_t MS_FN_MOTION = 0x0B;
constexpr uint16_t MS_FN_RATIO = 0x0F;
constexpr uint16_t MS_FN_SOFT_RESET = 0x21;

constexpr uint16_t MS_DRIVER_PRESENT = 0xFFFF;
constexpr uint16_t MS_STATUS_LEFT = 0x01;
constexpr uint16_t MS_STATUS_RIGHT = 0x02;

// The driver counts 640 columns; mode 13h has 320.
constexpr int MS_X_MIN = 0;
constexpr int MS_X_MAX = 639;

PcRegs ms_call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    PcRegs regs;
    regs.ax = function;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    pc_interrupt(MOUSE_VECTOR, regs);
    return regs;
}

// The driver's words are signed; an odd x gives the even x below it.
int32_t signed_word(uint16_t v) { return int16_t(v); }
int32_t halved_x(uint16_t x) { return int16_t(x) >> 1; }

bool valid_button(int button) { return button >= 0 && button < MS_BUTTONS; }

}  // namespace

int32_t ms_present = 0;
int16_t ms_x = 0;
int16_t ms_y = 0;
uint8_t ms_left = 0;
uint8_t ms_right = 0;
int16_t ms_motion_x = 0;
int16_t ms_motion_y = 0;
MsButtonLog ms_button[MS_BUTTONS] = {};

uint8_t ms_reset()
{
    const PcRegs regs = ms_call(MS_FN_RESET);
    if (regs.ax != MS_DRIVER_PRESENT) return 1;
    ms_present = 1;
    return 0;
}

void ms_show() { ms_call(MS_FN_SHOW); }

void ms_hide() { ms_call(MS_FN_HIDE); }

void ms_poll()
{
    const PcRegs regs = ms_call(MS_FN_POSITION);
    ms_x = int16_t(halved_x(regs.cx));
    ms_y = int16_t(regs.dx);
    // The middle button (bit 2) is not kept.
    ms_left = (regs.bx & MS_STATUS_LEFT) != 0 ? 1 : 0;
    ms_right = (regs.bx & MS_STATUS_RIGHT) != 0 ? 1 : 0;
}

void ms_set_position(int x, int y) { ms_call(MS_FN_SET_POSITION, 0, uint16_t(x), uint16_t(y)); }

// A button other than 0 or 1 has no record to fill, so nothing is asked.
void ms_presses(int button)
{
    if (!valid_button(button)) return;
    const PcRegs regs = ms_call(MS_FN_PRESSES, uint16_t(button));
    MsButtonLog& log = ms_button[button];
    log.status = signed_word(regs.ax);
    log.presses = signed_word(regs.bx);
    log.press_x = halved_x(regs.cx);
    log.press_y = signed_word(regs.dx);
}

void ms_releases(int button)
{
    if (!valid_button(button)) return;
    const PcRegs regs = ms_call(MS_FN_RELEASES, uint16_t(button));
    MsButtonLog& log = ms_button[button];
    log.status = signed_word(regs.ax);
    log.releases = signed_word(regs.bx);
    log.release_x = halved_x(regs.cx);
    log.release_y = signed_word(regs.dx);
}

// The bounds asked for are not used: the halving elsewhere needs 0..639.
void ms_set_x_range(int, int) { ms_call(MS_FN_X_RANGE, 0, uint16_t(MS_X_MIN), uint16_t(MS_X_MAX)); }

void ms_set_y_range(int min, int max) { ms_call(MS_FN_Y_RANGE, 0, uint16_t(min), uint16_t(max)); }

void ms_motion()
{
    const PcRegs regs = ms_call(MS_FN_MOTION);
    ms_motion_x = int16_t(regs.cx);
    ms_motion_y = int16_t(regs.dx);
}

void ms_set_ratio(int h, int v) { ms_call(MS_FN_RATIO, 0, uint16_t(h), uint16_t(v)); }

void ms_soft_reset() { ms_call(MS_FN_SOFT_RESET); }
