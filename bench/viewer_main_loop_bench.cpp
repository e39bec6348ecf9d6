// ktv's main loop headless: the frames per second of a whole run on the demo
// sheet, from the panel's fade-in to Esc, with the pointer drawn every frame.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/machine.h"
#include "viewer/ktv.h"

namespace {

// Presses Esc once the run has shown its frames; the program then quits.
class EscAtFrame : public pc::HostLink {
public:
    explicit EscAtFrame(uint64_t frame) : esc_frame_(frame) {}
    void retrace_start(uint64_t frame) override
    {
        static const uint8_t esc_make = 0x01;
        if (frame == esc_frame_) pc::kbc_push(&esc_make, 1);
        frames_ = frame;
    }
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t, bool) override {}
    uint64_t frames() const { return frames_; }

private:
    uint64_t esc_frame_;
    uint64_t frames_ = 0;
};

void BM_MainLoop(benchmark::State& state)
{
    const std::string sheet = std::string(KTV_SOURCE_DIR) + "/examples/demo.pcx";
    std::string arg0 = "ktv";
    std::string arg1 = sheet;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // The about text would drown the report: send the program's output away.
    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(null_out, STDOUT_FILENO);
    uint64_t frames = 0;
    for (auto _ : state) {
        pc::machine_reset(pc::MachineConfig{});
        EscAtFrame link(uint64_t(state.range(0)));
        pc::host_attach(&link);
        if (ktv_main(2, argv) != 0) state.SkipWithError("ktv did not quit cleanly");
        pc::host_attach(nullptr);
        frames += link.frames();
    }
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    close(null_out);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
// One run a process: the program decodes its built-in font sheet in place,
// as it does once per start.
BENCHMARK(BM_MainLoop)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
