// The display's costs headless: a bare retrace wait loop, a loop that
// presents a frame at every retrace, as the viewer's main loop does, and the
// two present paths against each other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "vga/vga.h"

namespace {

void power_on_in_mode_13h(bool fpu)
{
    pc::MachineConfig config;
    config.fpu = fpu;
    pc::machine_reset(config);
    vga_has_fpu();
    vga_set_mode(0x13);
}

void BM_WaitRetrace(benchmark::State& state)
{
    power_on_in_mode_13h(true);
    for (auto _ : state) vga_wait_retrace();
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["retraces/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitRetrace);

void BM_PresentEveryFrame(benchmark::State& state)
{
    power_on_in_mode_13h(state.range(0) != 0);
    back_buffer_alloc(200);
    for (int i = 0; i < 64000; ++i) back_buffer[i] = uint8_t(i * 7);
    for (auto _ : state) {
        back_buffer[state.iterations() % 64000] ^= 1;
        vga_present(back_buffer);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    back_buffer_free();
}
BENCHMARK(BM_PresentEveryFrame)->Arg(1)->Arg(0)->ArgName("fpu");

// Seconds for `frames` presents with the co-processor path on or off.
double time_presents(int32_t fpu, int frames)
{
    has_fpu = fpu;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        back_buffer[i % 64000] ^= 1;
        vga_present(back_buffer);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 8-byte moves against the 4-byte ones in short alternating rounds, so
// that both see the same load on a shared machine: "8-byte/4-byte" is the
// median of the rounds' speed ratios, above 1 when the co-processor path
// is the faster one.
void BM_PresentPaths(benchmark::State& state)
{
    constexpr int FRAMES_PER_ROUND = 200;
    power_on_in_mode_13h(true);
    back_buffer_alloc(200);
    for (int i = 0; i < 64000; ++i) back_buffer[i] = uint8_t(i * 7);
    std::vector<double> ratios;
    double fpu_s = 0, dword_s = 0;
    for (auto _ : state) {
        const double fpu = time_presents(1, FRAMES_PER_ROUND);
        const double dword = time_presents(0, FRAMES_PER_ROUND);
        fpu_s += fpu;
        dword_s += dword;
        ratios.push_back(dword / fpu);
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    const double frames = double(state.iterations()) * FRAMES_PER_ROUND;
    state.counters["8-byte frames/s"] = frames / fpu_s;
    state.counters["4-byte frames/s"] = frames / dword_s;
    state.counters["8-byte/4-byte"] = ratios[ratios.size() / 2];
    back_buffer_free();
}
BENCHMARK(BM_PresentPaths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
