// The display's costs headless: a bare retrace wait loop and a loop that
// presents a frame at every retrace, as the viewer's main loop does.
#include <benchmark/benchmark.h>

#include <cstring>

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

}  // namespace

BENCHMARK_MAIN();
