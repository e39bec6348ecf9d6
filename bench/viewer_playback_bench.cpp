// ktv's sequences headless: a recording that fills the sequence and its
// playback at the fastest speed, frames per second of the whole run.
#include <benchmark/benchmark.h>

#include "bench/ktv_runs.h"

namespace {

using bench::tap;

constexpr uint8_t EQUALS = 0x0D, P = 0x19, RBRACKET = 0x1B, V = 0x2F;

// Speed 1, 1022 tile keys one a frame and one more that the full buffer
// drops, the playback of all of them, then Esc.
void BM_RecordAndPlayFullSequence(benchmark::State& state)
{
    const uint8_t tiles[] = {0x10, 0x11, 0x12, 0x13, 0x1E, 0x1F, 0x20, 0x21, 0x2C, 0x2D, 0x2E};
    bench::KeySchedule keys;
    uint64_t frame = 30;
    for (int i = 0; i < 9; ++i, frame += 2) tap(keys, frame, EQUALS);
    tap(keys, frame, RBRACKET);
    frame += 2;
    for (int i = 0; i < 1022; ++i, ++frame) tap(keys, frame, tiles[i % 11]);
    tap(keys, frame, V);
    frame += 6;
    tap(keys, frame, P);
    frame += 2 + 2 * 1022 + 10;
    tap(keys, frame, bench::ESC);
    bench::run_ktv(state, keys);
}
BENCHMARK(BM_RecordAndPlayFullSequence)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
