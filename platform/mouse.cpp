// The mouse driver (int 33h), polled: the programs ask it where the pointer
// is and what the buttons did since they last asked. It keeps the pointer in
// its own coordinates, which for the 256-colour mode run 0..639 across (two
// per screen pixel) and 0..199 down.
//
//   AX  in                          out
//   00h reset                       AX = FFFFh (installed), BX = buttons
//   01h show / 02h hide cursor
//   03h                             BX = buttons down, CX = x, DX = y
//   04h CX = x, DX = y              (clamped to the ranges)
//   05h BX = button                 AX = buttons down, BX = presses since the
//                                   last 05h for it (then 0), CX, DX = where
//                                   the last press was
//   06h BX = button                 the same for releases
//   07h CX, DX = x range            (either order; the pointer is clamped)
//   08h CX, DX = y range
//   0Bh                             CX, DX = mickeys moved since the last 0Bh
//   0Fh CX, DX = mickeys per 8 pixels, horizontally and vertically
//   21h software reset              AX = FFFFh, BX = buttons
//
// Buttons: 0 left, 1 right, 2 middle; the status word has bit n for button
// n. Without a mouse (--no-mouse) there is no driver: 00h answers AX = 0 and
// nothing else does anything.
//
// The host pointer is absolute, so the driver follows it rather than adding
// up motion; the mickey counters are what that motion would have sent.
#include <algorithm>
#include <initializer_list>

#include "platform/devices.h"
#include "platform/machine.h"

namespace pc {
namespace {

constexpr uint16_t DRIVER_INSTALLED = 0xFFFF;
constexpr uint16_t BUTTONS_REPORTED = 2;
constexpr int BUTTONS = 3;
constexpr int DEFAULT_X_MAX = 639;
constexpr int DEFAULT_Y_MAX = 199;
constexpr int DEFAULT_MICKEYS_X = 8;   // per 8 pixels
constexpr int DEFAULT_MICKEYS_Y = 16;
constexpr int PIXELS_PER_RATIO = 8;
constexpr int HOST_X_SCALE = 2;        // driver units per screen pixel across

enum Function : uint16_t {
    RESET = 0x00, SHOW_CURSOR = 0x01, HIDE_CURSOR = 0x02, GET_POSITION = 0x03,
    SET_POSITION = 0x04, PRESS_DATA = 0x05, RELEASE_DATA = 0x06, X_RANGE = 0x07,
    Y_RANGE = 0x08, MOTION = 0x0B, MICKEY_RATIO = 0x0F, SOFTWARE_RESET = 0x21,
};

struct EdgeLog {
    uint16_t count = 0;
    int x = 0, y = 0;
};

struct Axis {
    int pos = 0, min = 0, max = 0;
    int ratio = 0;          // mickeys per 8 pixels
    uint16_t mickeys = 0;   // signed 16-bit, wrapping as the driver's does
    int remainder = 0;      // eighths of a mickey not yet counted
    int host = 0;           // where the host pointer last was, in driver units
};

struct MouseState {
    bool installed = false;
    Axis x, y;
    uint16_t buttons = 0;  // status word
    EdgeLog presses[BUTTONS], releases[BUTTONS];
    int show_count = -1;   // the cursor shows at 0
};

MouseState mouse;

void clamp(Axis& axis) { axis.pos = std::clamp(axis.pos, axis.min, axis.max); }

void set_range(Axis& axis, int16_t a, int16_t b)
{
    axis.min = std::min<int>(a, b);
    axis.max = std::max<int>(a, b);
    clamp(axis);
}

// The driver's state after 00h or 21h. The host pointer stays where it is
// and the buttons stay as they are held: those are the hardware's.
void driver_reset()
{
    for (Axis* axis : {&mouse.x, &mouse.y}) {
        axis->min = 0;
        axis->mickeys = 0;
        axis->remainder = 0;
    }
    mouse.x.max = DEFAULT_X_MAX;
    mouse.y.max = DEFAULT_Y_MAX;
    mouse.x.pos = (DEFAULT_X_MAX + 1) / 2;
    mouse.y.pos = (DEFAULT_Y_MAX + 1) / 2;
    mouse.x.ratio = DEFAULT_MICKEYS_X;
    mouse.y.ratio = DEFAULT_MICKEYS_Y;
    for (int b = 0; b < BUTTONS; ++b) mouse.presses[b] = mouse.releases[b] = EdgeLog{};
    mouse.show_count = -1;
}

// Counts the motion a move of `pixels` would have sent, keeping the eighths
// so that slow motion adds up.
void add_motion(Axis& axis, int pixels)
{
    const int eighths = pixels * axis.ratio + axis.remainder;
    const int whole = eighths / PIXELS_PER_RATIO;
    axis.remainder = eighths - whole * PIXELS_PER_RATIO;
    axis.mickeys = uint16_t(axis.mickeys + whole);
}

void follow_host(Axis& axis, int host_pos)
{
    add_motion(axis, host_pos - axis.host);
    axis.host = host_pos;
    axis.pos = host_pos;
    clamp(axis);
}

void edge_data(PcRegs& regs, EdgeLog* logs)
{
    regs.ax = mouse.buttons;
    if (regs.bx >= BUTTONS) {
        regs.bx = regs.cx = regs.dx = 0;
        return;
    }
    EdgeLog& log = logs[regs.bx];
    regs.bx = log.count;
    regs.cx = uint16_t(log.x);
    regs.dx = uint16_t(log.y);
    log.count = 0;
}

void answer_reset(PcRegs& regs)
{
    driver_reset();
    regs.ax = DRIVER_INSTALLED;
    regs.bx = BUTTONS_REPORTED;
}

}  // namespace

void mouse_power_on(bool installed)
{
    mouse = MouseState{};
    mouse.installed = installed;
    driver_reset();
    mouse.x.host = mouse.x.pos;
    mouse.y.host = mouse.y.pos;
}

void mouse_host_move(int screen_x, int screen_y)
{
    if (!mouse.installed) return;
    if (InputObserver* observer = input_observer()) observer->mouse_moved(frame_count(), screen_x, screen_y);
    follow_host(mouse.x, screen_x * HOST_X_SCALE);
    follow_host(mouse.y, screen_y);
}

void mouse_host_button(int button, bool down)
{
    if (!mouse.installed || button < 0 || button >= BUTTONS) return;
    const uint16_t bit = uint16_t(1u << button);
    if (bool(mouse.buttons & bit) == down) return;
    if (InputObserver* observer = input_observer()) observer->mouse_button(frame_count(), button, down);
    mouse.buttons = down ? uint16_t(mouse.buttons | bit) : uint16_t(mouse.buttons & ~bit);
    EdgeLog& log = down ? mouse.presses[button] : mouse.releases[button];
    ++log.count;
    log.x = mouse.x.pos;
    log.y = mouse.y.pos;
}

void mouse_int33(PcRegs& regs)
{
    if (!mouse.installed) {
        if (regs.ax == RESET) regs.ax = 0;
        return;
    }
    switch (regs.ax) {
    case RESET:
    case SOFTWARE_RESET: answer_reset(regs); break;
    case SHOW_CURSOR: mouse.show_count = std::min(mouse.show_count + 1, 0); break;
    case HIDE_CURSOR: --mouse.show_count; break;
    case GET_POSITION:
        regs.bx = mouse.buttons;
        regs.cx = uint16_t(mouse.x.pos);
        regs.dx = uint16_t(mouse.y.pos);
        break;
    case SET_POSITION:
        mouse.x.pos = int16_t(regs.cx);
        mouse.y.pos = int16_t(regs.dx);
        clamp(mouse.x);
        clamp(mouse.y);
        break;
    case PRESS_DATA: edge_data(regs, mouse.presses); break;
    case RELEASE_DATA: edge_data(regs, mouse.releases); break;
    case X_RANGE: set_range(mouse.x, int16_t(regs.cx), int16_t(regs.dx)); break;
    case Y_RANGE: set_range(mouse.y, int16_t(regs.cx), int16_t(regs.dx)); break;
    case MOTION:
        regs.cx = mouse.x.mickeys;
        regs.dx = mouse.y.mickeys;
        mouse.x.mickeys = mouse.y.mickeys = 0;
        break;
    case MICKEY_RATIO:
        // A ratio of zero or less would stop all motion; the driver keeps
        // the one it had.
        if (int16_t(regs.cx) > 0) mouse.x.ratio = int16_t(regs.cx);
        if (int16_t(regs.dx) > 0) mouse.y.ratio = int16_t(regs.dx);
        break;
    default: break;
    }
}

}  // namespace pc
