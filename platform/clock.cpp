// The retrace clock. The frame rate follows from the registers, as on the
// VGA: dot clock / (horizontal total in dots x vertical total in lines).
//
// Time moves in one of two ways. Paced (a window, --realtime), it is the
// wall clock, and a poll loop sleeps until the next edge. Unpaced, time
// stands still while the program computes and jumps to the next edge when
// the program polls, so every run with the same input gives the same frames.
// A poll loop is recognised as a status read following another status read
// with no other contact with the machine between them: only then can the
// program learn nothing new by reading again, so time may move on.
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
    double now = 0;         // seconds since power-on
    double next_edge = 0;   // when the next retrace edge comes
    bool in_retrace = false;
    uint64_t frame = 0;     // retraces begun
    uint64_t edges = 0;     // edges crossed, retrace starts and ends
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
    clock.now = std::max(clock.now, clock.next_edge);
    ++clock.edges;
    HostLink* link = host_link();
    if (!clock.in_retrace) {
        clock.in_retrace = true;
        ++clock.frame;
        clock.next_edge += clock.retrace_s;
        // Input due at this frame arrives before the program sees the edge.
        if (link != nullptr) link->retrace_start(clock.frame);
        irq_deliver();
    } else {
        clock.in_retrace = false;
        clock.next_edge += clock.frame_s - clock.retrace_s;
        if (link != nullptr) link->display_start(clock.frame);
    }
}

void advance_to(double t)
{
    while (clock.next_edge <= t) cross_edge();
    clock.now = std::max(clock.now, t);
}

// Follows the wall clock, but never past a retrace start: a retrace lasts a
// few lines, less than a sleeping thread's wake-up, and a program that polls
// for it must see it. A clock more than a frame behind (the program was busy,
// say loading a large sheet) takes the lost time as a pause rather than
// rushing through the missed frames.
void advance_paced()
{
    const double lag = wall_now() - clock.next_edge;
    if (lag > clock.frame_s)
        clock.origin += std::chrono::duration_cast<WallClock::duration>(
            std::chrono::duration<double>(lag));
    const double t = wall_now();
    while (clock.next_edge <= t) {
        const bool starts_retrace = !clock.in_retrace;
        cross_edge();
        if (starts_retrace) break;
    }
    clock.now = std::max(clock.now, t);
}

// Lets at least one edge pass, sleeping for it when paced (unless the
// program was slow and an edge went by already).
void run_to_next_edge()
{
    if (clock.paced) {
        const uint64_t edges_before = clock.edges;
        advance_paced();
        if (clock.edges != edges_before) return;
        sleep_until(clock.next_edge);
        cross_edge();
    } else {
        advance_to(clock.next_edge);
    }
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
    vram_direct = 0;
    if (polling) run_to_next_edge();
    else if (clock.paced) advance_paced();
    return clock.in_retrace ? STATUS_VERTICAL_RETRACE | STATUS_DISPLAY_DISABLED : 0;
}

void clock_wait_edge()
{
    clock_touch();
    run_to_next_edge();
}

uint64_t frame_count() { return clock.frame; }

double refresh_rate_hz()
{
    update_timing();
    return 1.0 / clock.frame_s;
}

}  // namespace pc
