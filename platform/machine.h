// The emulated PC as the host sees it: power-on, the host's link for the
// retrace edges and mode changes, input coming in and the picture going out.
// Only host/, the art tools and the platform's tests include this; program
// code never does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// How the machine is built at power-on.
struct MachineConfig {
    bool fpu = true;      // int 11h reports a co-processor (host --no-fpu clears it)
    bool mouse = true;    // int 33h answers (host --no-mouse clears it)
    bool paced = false;   // time follows the wall clock (window, --realtime)
};

// What the host must provide. The platform calls it on the program's thread,
// from inside the hardware-shaped calls.
class HostLink {
public:
    virtual ~HostLink() = default;
    // Start of vertical retrace number `frame` (1, 2, ...): pump host events and
    // queue the input due at this frame. Interrupts for it follow at once.
    virtual void retrace_start(uint64_t frame) = 0;
    // End of that retrace: frame `frame` begins to be displayed (shots, window).
    virtual void display_start(uint64_t frame) = 0;
    // The video BIOS set `mode`; `graphics` tells 13h from text mode 03h.
    virtual void video_mode_set(uint8_t mode, bool graphics) = 0;
};

// Powers the machine on in its initial state: BIOS keyboard handler on
// vector 9, text mode 03h, the clock at frame 0.
void machine_reset(const MachineConfig& config);
const MachineConfig& machine_config();

// The host attaches itself once; nullptr detaches (the clock then just runs).
void host_attach(HostLink* link);

// Scan code set 1 bytes from the keyboard, queued in the controller; each is
// delivered as one IRQ 1 at the next point of contact with interrupts on.
void kbc_push(const uint8_t* bytes, size_t count);

// The host pointer, absolutely, in screen pixels of the current mode: the
// driver sees (2x, y), clamped to its ranges.
void mouse_host_move(int screen_x, int screen_y);
// A host button edge: 0 left, 1 right, 2 middle.
void mouse_host_button(int button, bool down);

// Everything the machine takes in through the three calls above, told as it
// comes, whoever sends it (a back end, a script, --watch): the one place no
// input can pass unseen, for a host that keeps the run's input. `frame` is
// frame_count() then; hosts deliver input only at retrace starts, so it is
// the retrace that brought it. Input the machine does not take (the mouse
// without a driver, a button edge that changes nothing) is not told.
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void keyboard_bytes(uint64_t frame, const uint8_t* bytes, size_t count) = 0;
    virtual void mouse_moved(uint64_t frame, int screen_x, int screen_y) = 0;
    virtual void mouse_button(uint64_t frame, int button, bool down) = 0;
};

// One observer at a time; nullptr removes it. Power-on leaves it as it is.
void input_observe(InputObserver* observer);

// The largest picture the scan gives: the unchained mode's 320 x 240.
constexpr int SCAN_MAX_WIDTH_PX = 320;
constexpr int SCAN_MAX_HEIGHT_PX = 240;

// The picture as the monitor shows it, computed from video memory, the
// registers and the DAC.
struct ScanFrame {
    bool graphics = false;          // false in text mode: no picture
    int width = 0, height = 0;      // 320 x 200 or 320 x 240
    uint8_t pixels[SCAN_MAX_WIDTH_PX * SCAN_MAX_HEIGHT_PX] = {}; // colour indexes, row-major
    uint8_t palette[256][3] = {};   // six-bit DAC entries, index i showing DAC[i & PEL mask]
    uint8_t pel_mask = 0xFF;        // the PEL mask the palette was taken through
};
void scanout(ScanFrame& out);
// The same, but only the pixels of the window at (x, y), width x height
// screen pixels, are scanned (with the character clocks it touches); the
// rest of out.pixels is left as it was. For recordings of a part of the
// screen, which must not cost a whole frame's scan.
void scanout_window(ScanFrame& out, int x, int y, int width, int height);

// A six-bit DAC value as the eight-bit channel the host shows: the top two
// bits repeated below, so 0 stays black and 63 becomes full 255.
inline uint8_t dac_eight_bits(uint8_t six_bits)
{
    const unsigned v = six_bits & 0x3Fu;
    return uint8_t((v << 2) | (v >> 4));
}

// True when video memory, a register or the DAC changed since the last call;
// lets the window skip the scanout of an unchanged picture.
bool picture_changed();

// For a recorder, which looks at every frame: while one or more watch, a
// frame copy that stores what video memory holds already is no change, and
// picture_changes() counts the changes since power-on, so that a frame the
// program presented again as it was needs no scan. Watched, a frame copy
// compares each store with what is there and stores only a change, into a
// copy of its own; a run that nobody watches stores as ever.
void picture_watch(bool on);
uint64_t picture_changes();
// The rows of the picture the changes after `since` (a count
// picture_changes() gave) may have touched, [first, end): none (0, 0) when
// only colours changed, every row (0, SCAN_MAX_HEIGHT_PX) when that is not
// known. A recorder that keeps the rows it scanned need scan again only
// these.
void picture_rows_changed(uint64_t since, int& first, int& end);

// Retraces begun since power-on.
uint64_t frame_count();

// Frames whose display has begun: frame_count(), less the one whose retrace
// is in progress. The last frame a run showed.
uint64_t frames_shown();

// The current frame rate as the registers give it, in Hz.
double refresh_rate_hz();

}  // namespace pc
