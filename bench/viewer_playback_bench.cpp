// ktv's sequences headless: a recording that fills the sequence and its
// playback at the fastest speed, frames per second of the whole run; and
// the same run with the playback's tile view recorded into a GIF, against
// the run without, as a ratio of their times in one go.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ktv_runs.h"

namespace {

using bench::tap;

constexpr uint8_t EQUALS = 0x0D, P = 0x19, RBRACKET = 0x1B, V = 0x2F;
constexpr int PAIRS = 15;
constexpr double RECORDING_LIMIT = 4.0 / 3.0;  // at most a third more time

// Speed 1, 1022 tile keys one a frame and one more that the full buffer
// drops, the playback of all of them from `playback` on, then Esc.
bench::KeySchedule full_sequence(uint64_t* playback)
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
    if (playback != nullptr) *playback = frame;
    frame += 2 + 2 * 1022 + 10;
    tap(keys, frame, bench::ESC);
    return keys;
}

// Both runs a child each, in pairs, one straight after the other so that
// both meet the same load on the machine; the ratio is the median of the
// pairs', the times the fastest of each kind. Runs before anything runs
// ktv in this process: the children start from here.
void BM_RecordingThePlaybackAsGif(benchmark::State& state)
{
    uint64_t playback = 0;
    const bench::KeySchedule keys = full_sequence(&playback);
    const std::string path = "/tmp/ktv-bench-" + std::to_string(getpid()) + ".gif";
    double plain = 1e9, recording = 1e9;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; ++i) {
            const double p = bench::time_ktv_in_child([&] { return std::make_unique<bench::KeysAtFrames>(keys); });
            const double r = bench::time_ktv_in_child(
                [&] { return std::make_unique<bench::RecordingLink>(keys, path, GifRegion{62, 41, 64, 64}, 1, playback); });
            // A new file each time, as a recording mostly is: one put over
            // an old file makes the file system write it out at once.
            std::remove(path.c_str());
            if (p <= 0 || r <= 0) {
                state.SkipWithError("ktv did not quit cleanly");
                return;
            }
            plain = std::min(plain, p);
            recording = std::min(recording, r);
            ratios.push_back(r / p);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    if (ratio > RECORDING_LIMIT) {
        char why[160];
        std::snprintf(why, sizeof why, "recording costs more than a third more time: %.2f times (%.1f ms against %.1f ms)",
                      ratio, recording * 1000, plain * 1000);
        state.SkipWithError(why);
        return;
    }
    state.counters["plain_ms"] = plain * 1000;
    state.counters["recording_ms"] = recording * 1000;
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RecordingThePlaybackAsGif)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecordAndPlayFullSequence(benchmark::State& state) { bench::run_ktv(state, full_sequence(nullptr)); }
BENCHMARK(BM_RecordAndPlayFullSequence)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
