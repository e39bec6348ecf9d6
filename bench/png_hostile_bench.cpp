// What PNGs made to cost a reader far more than their size cost the sheet
// loader: the ordinary tests' table (tests/support/png_hostile.h) at the
// sizes the files were found at, each loaded by a fresh process of this
// program, so that its time from start to exit and its peak resident memory
// are the load's alone. The peak is the child's VmHWM, the high-water mark of
// its own program image: ru_maxrss would count the parent's memory too, which
// the child shares until its exec. Every PNG must end within 1 s and 300 MB; the
// largest picture the pixel limit lets through is shown beside them, as
// the cost of a sheet rather than of an attack.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "support/png_hostile.h"
#include "support/png_write.h"

extern char** environ;

namespace {

constexpr double BOUND_S = 1.0;
constexpr double BOUND_MB = 300;
constexpr int LOADED = 0;
constexpr int REFUSED = 1;

struct Cost {
    bool ran = false;
    int status = -1;  // LOADED or REFUSED
    double seconds = 0;
    double peak_mb = 0;
};

// The child's part: one load, its outcome as the exit status and its peak
// memory in kB on standard output.
int load_one(const char* path)
{
    PcxImage image = {};
    const int result = pcx_load(path, &image);
    pcx_free(&image);
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "VmHWM:", 6) == 0) std::fputs(line + 6, stdout);
        std::fclose(status);
    }
    return result == 0 ? LOADED : REFUSED;
}

Cost cost_of_loading(const std::string& path)
{
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {self.data(), const_cast<char*>("--load"), const_cast<char*>(path.c_str()), nullptr};
    Cost cost;
    int out[2];
    if (pipe(out) != 0) return cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string peak_kb;
    char block[256];
    for (ssize_t n = 0; spawned && (n = read(out[0], block, sizeof block)) > 0;) peak_kb.append(block, size_t(n));
    close(out[0]);
    int status = 0;
    if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.ran = true;
    cost.status = WEXITSTATUS(status);
    cost.peak_mb = std::strtod(peak_kb.c_str(), nullptr) / 1024;
    return cost;
}

// 16384 x 16384 zero pixels: a one-pixel file whose stream runs on for the
// other rows (a filter byte and 16384 pixels each, all zero), and whose
// header then says so.
std::string largest_picture()
{
    constexpr uint32_t SIDE = 16384;
    const std::string one_pixel = png_encode(png_plan_palette(1, 1, 8, 0, 0));
    return png_with_size(png_add_trailing_zeros(one_pixel, uint64_t(SIDE) * (SIDE + 1) - 2), SIDE, SIDE);
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// One line of the table; true when the file was read as it should be
// within the bounds.
bool report(const char* what, size_t bytes, const Cost& cost, int expected, bool judged)
{
    const bool right = cost.ran && cost.status == expected;
    const bool within = cost.seconds < BOUND_S && cost.peak_mb < BOUND_MB;
    const char* outcome = !cost.ran ? "crashed" : cost.status == LOADED ? "shown" : "refused";
    const char* verdict = !judged ? "(reference)" : !right ? "WRONG" : within ? "ok" : "OVER";
    std::printf("%9.2f MB %8.3f s %8.1f MB  %-8s %-11s %s\n", double(bytes) / 1e6, cost.seconds, cost.peak_mb, outcome,
                verdict, what);
    return !judged || (right && within);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return load_one(argv[2]);
    char dir_template[] = "/tmp/png_hostile_bench.XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) {
        std::perror("png_hostile_bench: mkdtemp");
        return 2;
    }
    std::printf("Hostile PNGs, each loaded by a process of its own; bounds %.0f s and %.0f MB\n", BOUND_S, BOUND_MB);
    std::printf("%12s %10s %11s  %-8s %-11s %s\n", "file", "time", "peak", "outcome", "verdict", "what");
    int failed = 0;
    int n = 0;
    for (const PngHostile& h : png_hostile_files(PNG_HOSTILE_FULL)) {
        const std::string path = std::string(dir) + "/" + std::to_string(n++) + ".png";
        write_bytes(path, h.bytes);
        if (!report(h.what.c_str(), h.bytes.size(), cost_of_loading(path), h.loads ? LOADED : REFUSED, true)) ++failed;
        std::remove(path.c_str());
    }
    const std::string path = std::string(dir) + "/largest.png";
    const std::string largest = largest_picture();
    write_bytes(path, largest);
    report("the largest picture taken, 16384 x 16384", largest.size(), cost_of_loading(path), LOADED, false);
    std::remove(path.c_str());
    rmdir(dir);
    if (failed > 0) {
        std::printf("FAIL: %d hostile PNG%s not read as it should be within %.0f s and %.0f MB\n", failed,
                    failed == 1 ? "" : "s", BOUND_S, BOUND_MB);
        return 1;
    }
    std::printf("PASS: every hostile PNG was read as it should be within %.0f s and %.0f MB\n", BOUND_S, BOUND_MB);
    return 0;
}
