// Start-up, whole process, as a shell or a script sees it: from spawn to
// exit of `ktv --version` and of a headless run on the small sheet, beside
// /bin/true, a C program that does nothing. The counter is the median of
// many runs in milliseconds: on a shared machine only the median means much.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int RUNS = 300;

// Seconds from spawn to exit; -1 when the program could not be run or ended
// with another status than `status`.
double run_once(const std::vector<std::string>& args, int status)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int wait_status = 0;
    if (spawned == 0) waitpid(pid, &wait_status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || !WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != status) return -1;
    return seconds;
}

struct Program {
    const char* name;
    std::vector<std::string> args;
    int status;  // the exit status it ends with
};

const std::string SMALL_SHEET = std::string(KTV_SOURCE_DIR) + "/examples/small.pcx";

// A headless run without a script ends at its first frame, status 3.
const Program PROGRAMS[] = {
    {"true", {"/bin/true"}, 0},
    {"ktv --version", {KTV_BIN, "--version"}, 0},
    {"ktv --headless small.pcx", {KTV_BIN, "--headless", SMALL_SHEET}, 3},
};

double median_ms(std::vector<double> runs)
{
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2] * 1000;
}

// The programs take turns, so that a busy moment of the machine falls on
// all of them alike.
void BM_StartUp(benchmark::State& state)
{
    std::vector<std::vector<double>> runs(std::size(PROGRAMS));
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(PROGRAMS); ++i) {
            const double seconds = run_once(PROGRAMS[i].args, PROGRAMS[i].status);
            if (seconds < 0) {
                state.SkipWithError((std::string(PROGRAMS[i].name) + " did not run as expected").c_str());
                return;
            }
            runs[i].push_back(seconds);
        }
    }
    for (size_t i = 0; i < std::size(PROGRAMS); ++i)
        state.counters[std::string(PROGRAMS[i].name) + " ms"] = median_ms(runs[i]);
}
BENCHMARK(BM_StartUp)->Iterations(RUNS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
