// Whole headless runs of ktv for the benchmarks: keys typed at given frames
// through the keyboard controller, the program's output sent away, and the
// frames per second of the run.
//
// ktv runs once a process (it decodes its built-in font sheet in place at
// start-up), so each benchmark of a whole run has a binary of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/screen_recorder.h"
#include "platform/machine.h"
#include "viewer/ktv.h"

namespace bench {

using KeySchedule = std::map<uint64_t, std::vector<uint8_t>>;

// Types scan codes at the frames given; the run's last key is Esc.
class KeysAtFrames : public pc::HostLink {
public:
    explicit KeysAtFrames(KeySchedule keys) : keys_(std::move(keys)) {}
    void retrace_start(uint64_t frame) override
    {
        if (auto k = keys_.find(frame); k != keys_.end()) pc::kbc_push(k->second.data(), k->second.size());
        frames_ = frame;
    }
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t, bool) override {}
    uint64_t frames() const { return frames_; }

private:
    KeySchedule keys_;
    uint64_t frames_ = 0;
};

// The keys, and a part of the display recorded from frame `from` on, as a
// script's `record PATH X Y W H SCALE` records it; the recording ends with
// frame `until` - 1, or when the run ends with `until` 0.
class RecordingLink : public KeysAtFrames {
public:
    RecordingLink(KeySchedule keys, std::string path, GifRegion region, int scale, uint64_t from, uint64_t until = 0)
        : KeysAtFrames(std::move(keys)),
          path_(std::move(path)),
          region_(region),
          scale_(scale),
          from_(from),
          until_(until),
          recorder_("ktv")
    {
    }
    void display_start(uint64_t frame) override
    {
        if (frame == from_) recorder_.start(path_, region_, scale_, "record", frame);
        if (frame == until_) recorder_.stop(frame);
        recorder_.frame_shown(frame);
    }

private:
    std::string path_;
    GifRegion region_;
    int scale_;
    uint64_t from_, until_;
    ScreenRecorder recorder_;
};

constexpr uint8_t ESC = 0x01;
constexpr uint8_t BREAK = 0x80;

// A key down at `frame` and up at the next.
inline void tap(KeySchedule& keys, uint64_t frame, uint8_t make)
{
    keys[frame].push_back(make);
    keys[frame + 1].push_back(uint8_t(make | BREAK));
}

inline std::string demo_sheet() { return std::string(KTV_SOURCE_DIR) + "/examples/demo.pcx"; }

inline void run_ktv(benchmark::State& state, const KeySchedule& keys)
{
    std::string arg0 = "ktv";
    std::string arg1 = demo_sheet();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    // The about text would drown the report: send the program's output away.
    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(null_out, STDOUT_FILENO);
    uint64_t frames = 0;
    for (auto _ : state) {
        pc::machine_reset(pc::MachineConfig{});
        KeysAtFrames link(keys);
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

// What a run's time is: the wall clock's, or the processor time the run
// took, which leaves out the time it waited for a processor on a busy
// machine.
enum class RunClock { Wall, Processor };

inline double clock_seconds(RunClock clock)
{
    if (clock == RunClock::Wall)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs ktv on the demo sheet in a child process, over the link `make_link`
// builds there, and returns the seconds from power-on to the link's end
// (what a link does when the run ends counts too); 0 when ktv did not quit
// cleanly. Comparisons of whole runs take a child a run, as ktv runs once a
// process: each child starts from this process's state.
inline double time_ktv_in_child(const std::function<std::unique_ptr<pc::HostLink>()>& make_link,
                                RunClock clock = RunClock::Wall)
{
    int result[2];
    if (pipe(result) != 0) return 0;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int null_out = open("/dev/null", O_WRONLY);
        dup2(null_out, STDOUT_FILENO);
        std::string arg0 = "ktv";
        std::string arg1 = demo_sheet();
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        const double start = clock_seconds(clock);
        pc::machine_reset(pc::MachineConfig{});
        std::unique_ptr<pc::HostLink> link = make_link();
        pc::host_attach(link.get());
        const int status = ktv_main(2, argv);
        pc::host_attach(nullptr);
        link.reset();
        double seconds = clock_seconds(clock) - start;
        if (status != 0) seconds = 0;
        const bool sent = write(result[1], &seconds, sizeof seconds) == ssize_t(sizeof seconds);
        _exit(sent ? 0 : 1);
    }
    close(result[1]);
    double seconds = 0;
    if (child < 0 || read(result[0], &seconds, sizeof seconds) != ssize_t(sizeof seconds)) seconds = 0;
    close(result[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return seconds;
}

}  // namespace bench
