// The retrace clock as a program sees it through input status 1: the frame
// rate the registers give, poll loops that never spin, the host's edges in
// order, and time that moves only while the program polls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "vga_ports.h"

namespace {

using namespace vga_ports;

int status_reads = 0;

uint8_t read_status()
{
    ++status_reads;
    return port_in(STATUS);
}

// The display library's two-loop wait: let a retrace in progress end, then
// wait for the next one to begin.
void wait_retrace()
{
    while (read_status() & RETRACE) {
    }
    while (!(read_status() & RETRACE)) {
    }
}

class EdgeRecorder : public pc::HostLink {
public:
    std::vector<std::string> edges;
    void retrace_start(uint64_t frame) override { edges.push_back("retrace " + std::to_string(frame)); }
    void display_start(uint64_t frame) override { edges.push_back("display " + std::to_string(frame)); }
    void video_mode_set(uint8_t, bool) override {}
};

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        status_reads = 0;
    }
    void TearDown() override { pc::host_attach(nullptr); }
};

TEST_F(ClockTest, TheRefreshRateFollowsTheMode)
{
    set_mode(0x13);
    EXPECT_NEAR(pc::refresh_rate_hz(), 70.086, 0.005);
    set_unchained_mode(80);
    EXPECT_NEAR(pc::refresh_rate_hz(), 59.71, 0.005);
    set_mode(0x13);
    EXPECT_NEAR(pc::refresh_rate_hz(), 70.086, 0.005);
}

TEST_F(ClockTest, EveryWaitIsOneRetraceForAHandfulOfReads)
{
    for (bool unchained : {false, true}) {
        SCOPED_TRACE(unchained ? "unchained" : "mode 13h");
        if (unchained) set_unchained_mode(80);
        else set_mode(0x13);
        const uint64_t first = pc::frame_count();
        status_reads = 0;
        for (int i = 0; i < 1000; ++i) wait_retrace();
        EXPECT_EQ(pc::frame_count(), first + 1000);
        EXPECT_LE(status_reads, 3 * 1000);
    }
}

TEST_F(ClockTest, TheHostSeesRetraceAndDisplayStartAlternateInOrder)
{
    EdgeRecorder recorder;
    pc::host_attach(&recorder);
    set_mode(0x13);
    for (int i = 0; i < 4; ++i) wait_retrace();
    EXPECT_EQ(recorder.edges, (std::vector<std::string>{"retrace 1", "display 1", "retrace 2", "display 2",
                                                         "retrace 3", "display 3", "retrace 4"}));
}

TEST_F(ClockTest, AWaitStartedDuringARetraceLetsItEndFirst)
{
    EdgeRecorder recorder;
    pc::host_attach(&recorder);
    set_mode(0x13);
    wait_retrace();
    port_out(0x3C8, 0);  // the program does something else
    ASSERT_NE(read_status() & RETRACE, 0);  // still in retrace 1
    recorder.edges.clear();
    wait_retrace();
    EXPECT_EQ(pc::frame_count(), 2u);
    EXPECT_EQ(recorder.edges, (std::vector<std::string>{"display 1", "retrace 2"}));
}

TEST_F(ClockTest, AFrameIsShownOnceItsRetraceHasEnded)
{
    set_mode(0x13);
    EXPECT_EQ(pc::frames_shown(), 0u);
    for (uint64_t frame = 1; frame <= 3; ++frame) {
        port_out(0x3C8, 0);  // the program does something else between its waits
        wait_retrace();
        EXPECT_EQ(pc::frame_count(), frame);
        EXPECT_EQ(pc::frames_shown(), frame - 1);
        port_out(0x3C8, 0);
        while (read_status() & RETRACE) {
        }
        EXPECT_EQ(pc::frames_shown(), frame);
    }
}

TEST_F(ClockTest, OtherContactBetweenStatusReadsDoesNotMoveTime)
{
    set_mode(0x13);
    const std::function<void()> contacts[] = {
        [] { port_out(0x3C8, 0); },
        [] { port_in(0x3C9); },
        [] { port_out16(SEQ, 0x0F02); },
        [] { vram_read(0); },
        [] { vram_write(0, 1); },
        [] { vram_write64(8, 1); },
        [] { interrupts_disable(); interrupts_enable(); },
    };
    for (size_t i = 0; i < std::size(contacts); ++i) {
        SCOPED_TRACE("contact " + std::to_string(i));
        contacts[i]();  // not a second read right after the last case's
        const uint64_t before = pc::frame_count();
        const uint8_t status = port_in(STATUS);
        for (int n = 0; n < 1000; ++n) {
            contacts[i]();
            EXPECT_EQ(port_in(STATUS), status);
        }
        EXPECT_EQ(pc::frame_count(), before);
    }
}

// The frame after each of a program's waits for the retrace, its passes
// before them taking the times given, in frames of mode 13h: slept, when
// the clock is paced by the wall clock; no time at all, unpaced.
std::vector<uint64_t> frames_seen(bool paced, const std::vector<double>& pass_frames)
{
    pc::MachineConfig config;
    config.paced = paced;
    pc::machine_reset(config);
    set_mode(0x13);
    std::vector<uint64_t> seen;
    for (const double pass : pass_frames) {
        if (paced) std::this_thread::sleep_for(std::chrono::duration<double>(pass / pc::refresh_rate_hz()));
        wait_retrace();
        seen.push_back(pc::frame_count());
    }
    return seen;
}

// The wall clock says when a frame comes, never which: a window's run gives
// the frames a headless one gives, so its session replays headless. A start
// slower than a frame (a window opening), passes of most of a frame, of
// just over a frame and of several frames each still take one frame.
TEST_F(ClockTest, PacedByTheWallClockAProgramSeesTheFramesItSeesUnpaced)
{
    const std::vector<double> passes = {3, 0, 0.1, 0.9, 1.002, 0, 1.5, 4, 0.5, 0, 0};
    const std::vector<uint64_t> unpaced = frames_seen(false, passes);
    EXPECT_EQ(unpaced.front(), 1u);
    EXPECT_EQ(frames_seen(true, passes), unpaced);
}

TEST_F(ClockTest, PacedFramesComeNoSoonerThanTheirTime)
{
    pc::MachineConfig config;
    config.paced = true;
    pc::machine_reset(config);
    set_mode(0x13);
    wait_retrace();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) wait_retrace();
    const double took_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took_s, 9.5 / 70.086);
}

}  // namespace
