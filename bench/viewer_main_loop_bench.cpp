// ktv's main loop headless: the frames per second of a whole run on the demo
// sheet, from the panel's fade-in to Esc, with the pointer drawn every frame.
#include <benchmark/benchmark.h>

#include "bench/ktv_runs.h"

namespace {

void BM_MainLoop(benchmark::State& state)
{
    bench::KeySchedule keys;
    bench::tap(keys, uint64_t(state.range(0)), bench::ESC);
    bench::run_ktv(state, keys);
}
BENCHMARK(BM_MainLoop)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
