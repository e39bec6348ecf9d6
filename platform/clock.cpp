// The retrace clock. The frame rate follows from the registers, as on the
// VGA: dot clock / (horizontal total in dots x vertical total in lines).
//
// Time moves only while the program waits: an edge is crossed at a poll of
// the status (a status read following another status read with no other
// contact with the machine between them: only then can the program learn
// nothing new by reading again) and at a wait for the next edge (console
// reads, pc_idle), one edge each. So every run with the same input gives
// the same frames, whether it is paced or not. Unpaced, the edge comes at
// once. Paced (a window, --realtime), it comes no sooner than the wall
// clock says: the wait sleeps until then. The wall clock decides when an
// edge comes, never where in the program's run: a window's session replays
// headless frame for frame.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/devices.h"
#include "platform/machine.h"

namespace pc {

bool clock_status_polled = false;

namespace {

using WallClock = std::chrono::steady_clock;

constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;
constexpr uint8_t STATUS_DISPLAY_DISABLED = 0x01;
constexpr double FALLBACK_FRAME_S = 1.0 / 70.086;

struct ClockState {
    bool paced = false;
    WallClock::time_point origin;
    double next_edge = 0;   // when the next retrace edge comes, in seconds since power-on
    bool in_retrace = false;
    uint64_t frame = 0;     // retraces begun
    double frame_s = FALLBACK_FRAME_S;
    double retrace_s = FALLBACK_FRAME_S * 2 / 449;
    bool timing_stale = true;
};

ClockState clock;

void update_timing()
{
    if (!clock.timing_stale) return;
    clock.timing_stale = false;
    const VgaTiming t = vga_timing();
    const double line_s = double(t.htotal_chars) * t.dots_per_char / t.dot_clock_hz;
    const double frame_s = line_s * t.vtotal_lines;
    if (!(frame_s > 0) || t.vretrace_lines <= 0) {
        clock.frame_s = FALLBACK_FRAME_S;
        clock.retrace_s = FALLBACK_FRAME_S * 2 / 449;
        return;
    }
    clock.frame_s = frame_s;
    clock.retrace_s = line_s * std::min(t.vretrace_lines, t.vtotal_lines - 1);
}

double wall_now()
{
    return std::chrono::duration<double>(WallClock::now() - clock.origin).count();
}

void sleep_until(double t)
{
    const auto when = clock.origin + std::chrono::duration_cast<WallClock::duration>(
                                         std::chrono::duration<double>(t));
    std::this_thread::sleep_until(when);
}

void cross_edge()
{
    update_timing();
    HostLink* link = host_link();
    if (!clock.in_retrace) {
        clock.in_retrace = true;
        ++clock.frame;
        clock.next_edge += clock.retrace_s;
        vga_latch_start_address();
        // Input due at this frame arrives before the program sees the edge.
        if (link != nullptr) link->retrace_start(clock.frame);
        irq_deliver();
    } else {
        clock.in_retrace = false;
        clock.next_edge += clock.frame_s - clock.retrace_s;
        if (link != nullptr) link->display_start(clock.frame);
    }
}

// Paced: waits for the wall clock to reach the next edge. An edge the clock
// is late for comes at once, as the VGA's would to a program that polled
// late; a retrace that starts more than a frame late (the program was busy,
// say loading a large sheet) takes the lost time as a pause, so the frames
// after it come at their rate rather than rushing through the ones missed.
// Late display starts move nothing: a program computes in the display
// period, and a frame that took most of it is no pause.
void pace_next_edge()
{
    const double lag = wall_now() - clock.next_edge;
    if (lag < 0) {
        sleep_until(clock.next_edge);
        return;
    }
    if (!clock.in_retrace && lag > clock.frame_s)
        clock.origin += std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(lag));
}

// Lets exactly one edge pass.
void run_to_next_edge()
{
    if (clock.paced) pace_next_edge();
    cross_edge();
}

}  // namespace

void clock_power_on(bool paced)
{
    clock = ClockState{};
    clock.paced = paced;
    clock.origin = WallClock::now();
    clock_status_polled = false;
    update_timing();
    // Power-on happens at the top of the picture: a whole display period
    // passes before the first retrace.
    clock.next_edge = clock.frame_s - clock.retrace_s;
}

void clock_timing_changed() { clock.timing_stale = true; }

uint8_t clock_input_status()
{
    const bool polling = clock_status_polled;
    clock_status_polled = true;
    vram_direct_end();
    if (polling) run_to_next_edge();
    return clock.in_retrace ? STATUS_VERTICAL_RETRACE | STATUS_DISPLAY_DISABLED : 0;
}

void clock_wait_edge()
{
    clock_touch();
    run_to_next_edge();
}

uint64_t frame_count() { return clock.frame; }

uint64_t frames_shown() { return clock.in_retrace ? clock.frame - 1 : clock.frame; }

double refresh_rate_hz()
{
    update_timing();
    return 1.0 / clock.frame_s;
}

}  // namespace pc
