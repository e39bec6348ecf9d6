// Recording a playback as a GIF, in one run: the 704 frames (10.045 s) of
// a looping Q W E R playback of the demo sheet at the initial speed,
// recorded whole and as the tile view, each at scale 2. Two figures a case,
// each printed with its target:
//   size   the file against gifsicle -O3 applied to that same file: what
//          the best optimiser leaves is the mark the writer is held to;
//   cost   the run with the recording against the same run without, in
//          processor time (the machine is shared: the time a run waits for
//          a processor is not its own), the median of back-to-back pairs, so
//          that a change of load between runs does not count either. Every
//          run is held to the processor the bench started on: on a shared
//          machine processors differ by half in speed from one moment to the
//          next, and two runs of a pair that land on different ones measure
//          the processors, not the recording (the same run twice then comes
//          out anywhere from 0.7 to 1.5). Each pair takes its two runs in
//          turn the other way round, so that going first or second does not
//          count.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/ktv_runs.h"

extern char** environ;

namespace {

using bench::tap;

constexpr uint8_t Q = 0x10, W = 0x11, E = 0x12, R = 0x13, P = 0x19, LBRACKET = 0x1A, RBRACKET = 0x1B,
                  CAPSLOCK = 0x3A;
constexpr uint64_t RECORD_FROM = 50;  // the playback's first tile
constexpr uint64_t RECORDED_FRAMES = 704;
constexpr int PAIRS = 41;
constexpr double SIZE_TARGET = 1.05;
constexpr double COST_TARGET = 1.33;

// Q W E R recorded, looping on, played from frame 49 on; Esc ends the
// playback once the recording is over and Esc again quits.
bench::KeySchedule looping_qwer()
{
    bench::KeySchedule keys;
    tap(keys, 30, RBRACKET);
    const uint8_t tiles[] = {Q, W, E, R};
    for (int i = 0; i < 4; ++i) tap(keys, 32 + 2 * uint64_t(i), tiles[i]);
    tap(keys, 42, LBRACKET);
    tap(keys, 46, CAPSLOCK);
    tap(keys, 48, P);
    tap(keys, RECORD_FROM + RECORDED_FRAMES + 6, bench::ESC);
    tap(keys, RECORD_FROM + RECORDED_FRAMES + 10, bench::ESC);
    return keys;
}

struct Case {
    const char* name;
    GifRegion region;
    int scale;
};

const Case CASES[] = {
    {"whole display", GifRegion{0, 0, 320, 200}, 2},
    {"tile view", GifRegion{62, 41, 64, 64}, 2},
};

long file_size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// gifsicle -O3 of `in` into `out`; false when gifsicle cannot be run or fails.
bool gifsicle_o3(const std::string& in, const std::string& out)
{
    std::vector<std::string> args = {"gifsicle", "-O3", in, "-o", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gifsicle", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Holds this process, and the runs it forks, to the processor it is on,
// for as long as it lives; the processors it had are given back after.
class HeldToOneProcessor {
public:
    HeldToOneProcessor()
    {
        held_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
        const int cpu = sched_getcpu();
        if (!held_ || cpu < 0) {
            held_ = false;
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        held_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~HeldToOneProcessor()
    {
        if (held_) sched_setaffinity(0, sizeof before_, &before_);
    }
    HeldToOneProcessor(const HeldToOneProcessor&) = delete;
    HeldToOneProcessor& operator=(const HeldToOneProcessor&) = delete;

private:
    cpu_set_t before_{};
    bool held_ = false;
};

double quartile(const std::vector<double>& sorted, int q) { return sorted[(sorted.size() - 1) * size_t(q) / 4]; }

bool report(const char* name, const char* what, double ratio, double target, const char* detail)
{
    const bool pass = ratio <= target;
    std::printf("%-14s %-5s %.3f (target at most %.2f) %s  %s\n", name, what, ratio, target, pass ? "pass" : "FAIL",
                detail);
    return pass;
}

void BM_RecordingALoopingPlayback(benchmark::State& state)
{
    const bench::KeySchedule keys = looping_qwer();
    // On tmpfs where there is one: the file system's own costs, a disk's
    // journal on a shared machine, are not the recording's.
    struct stat shm {};
    const std::string folder = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
    const std::string base = folder + "/ktv-recording-bench-" + std::to_string(getpid());
    constexpr size_t N = sizeof CASES / sizeof CASES[0];
    std::vector<double> ratios[N];
    double plain_fastest = 1e9;
    const HeldToOneProcessor held;
    for (auto _ : state) {
        for (int i = 0; i < PAIRS; ++i)
            for (size_t c = 0; c < N; ++c) {
                const std::string path = base + "-" + std::to_string(c) + ".gif";
                const auto run_plain = [&] {
                    return bench::time_ktv_in_child([&] { return std::make_unique<bench::KeysAtFrames>(keys); },
                                                    bench::RunClock::Processor);
                };
                const auto run_recording = [&] {
                    // A new file each time, as a recording mostly is.
                    std::remove(path.c_str());
                    return bench::time_ktv_in_child(
                        [&] {
                            return std::make_unique<bench::RecordingLink>(keys, path, CASES[c].region, CASES[c].scale,
                                                                          RECORD_FROM, RECORD_FROM + RECORDED_FRAMES);
                        },
                        bench::RunClock::Processor);
                };
                double plain = 0, recording = 0;
                if (i % 2 == 0) {
                    plain = run_plain();
                    recording = run_recording();
                } else {
                    recording = run_recording();
                    plain = run_plain();
                }
                if (plain <= 0 || recording <= 0) {
                    state.SkipWithError("ktv did not quit cleanly");
                    return;
                }
                ratios[c].push_back(recording / plain);
                plain_fastest = std::min(plain_fastest, plain);
            }
    }
    bool all_pass = true;
    for (size_t c = 0; c < N; ++c) {
        const std::string path = base + "-" + std::to_string(c) + ".gif";
        const std::string optimised = base + "-" + std::to_string(c) + "-O3.gif";
        const long size = file_size(path);
        char detail[200];
        if (size <= 0 || !gifsicle_o3(path, optimised)) {
            std::printf("%-14s size  cannot be measured: %s\n", CASES[c].name,
                        size <= 0 ? "no recording was written" : "gifsicle -O3 did not run (make deps installs it)");
            all_pass = false;
        } else {
            const long best = file_size(optimised);
            std::snprintf(detail, sizeof detail, "%ld bytes against gifsicle -O3's %ld", size, best);
            all_pass = report(CASES[c].name, "size", double(size) / double(best), SIZE_TARGET, detail) && all_pass;
            state.counters[std::string(c == 0 ? "whole" : "tile") + "_bytes"] = double(size);
        }
        std::vector<double>& r = ratios[c];
        std::sort(r.begin(), r.end());
        const double cost = quartile(r, 2);
        std::snprintf(detail, sizeof detail,
                      "the run with the recording against the run without (%.1f ms at best), median of %zu pairs, "
                      "quartiles %.3f to %.3f",
                      plain_fastest * 1000, r.size(), quartile(r, 1), quartile(r, 3));
        all_pass = report(CASES[c].name, "cost", cost, COST_TARGET, detail) && all_pass;
        state.counters[std::string(c == 0 ? "whole" : "tile") + "_cost"] = cost;
        std::remove(path.c_str());
        std::remove(optimised.c_str());
    }
    std::fflush(stdout);
    if (!all_pass) state.SkipWithError("a recording missed its target");
}
BENCHMARK(BM_RecordingALoopingPlayback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
