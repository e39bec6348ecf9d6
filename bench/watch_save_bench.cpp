// The largest sheet there is, 16384 x 16384, saved while --watch watches
// it, as a PCX file, an indexed PNG and an interlaced RGBA PNG. The watch
// link runs over a back end that does nothing else, called at every
// retrace start of a 70 Hz display while another thread writes the file in
// place, until the watch gives the reload key: the longest of those calls
// is how long the window would stand still, and the growth of the peak
// resident memory from the save's start to the key is what the check held.
// Each save runs in a process of its own, forked, so that no save finds
// memory another left behind. Printed against the targets, pass or fail
// (and a failing exit status): no retrace start over 4 ms, and no check
// over 4 MB, where a row of the RGBA sheet is 64 KB and its picture 256 MB
// of pixels (1 GB of RGBA).
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/watch.h"
#include "pcx/pcx.h"
#include "pcx/pcx_write.h"
#include "platform/machine.h"

namespace {

constexpr int SIDE = 16384;
constexpr int TILE = 64;
constexpr int COLOURS = 200;
constexpr double TARGET_RETRACE_MS = 4;
constexpr double TARGET_CHECK_MB = 4;
constexpr auto FRAME = std::chrono::nanoseconds(1000000000 / 70);
constexpr auto GIVE_UP = std::chrono::seconds(120);

using Clock = std::chrono::steady_clock;

// ---- the sheets

// A sheet of 64 x 64 figures on a background of 0: a body and a head, in
// shades of colours 1..200 that differ from tile to tile, as a sheet of
// characters looks.
uint8_t sheet_pixel(int x, int y)
{
    const int tx = x / TILE, ty = y / TILE, cx = x % TILE, cy = y % TILE;
    const int base = 1 + (tx * 7 + ty * 13) % (COLOURS - 8);
    if (cx >= 14 && cx < 50 && cy >= 20 && cy < 60) return uint8_t(base + (cx == 14 || cx == 49 ? 0 : 1 + (cy & 1)));
    if (cx >= 22 && cx < 42 && cy >= 4 && cy < 20) return uint8_t(base + 5);
    return 0;
}

std::array<uint8_t, 3> colour_of(int n) { return {uint8_t(n * 37), uint8_t(n * 91 + 7), uint8_t(n * 13)}; }

// The PCX file band after band of rows: its encoder codes row by row, so
// the bands' codes one after another are the picture's.
bool write_pcx(const std::string& path)
{
    constexpr int BAND = 256;
    PcxImage band = {};
    for (int i = 0; i <= COLOURS; ++i)
        for (int c = 0; c < 3; ++c) band.palette.rgb[3 * i + c] = uint8_t(colour_of(i)[size_t(c)] >> 2);
    band.header = pcx_header_for(SIDE, BAND, &band.palette);
    PcxHeader header = pcx_header_for(SIDE, SIDE, &band.palette);
    std::vector<uint8_t> pixels(size_t(SIDE) * BAND);
    band.pixels = pixels.data();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(&header, sizeof header, 1, file) == 1;
    for (int y0 = 0; ok && y0 < SIDE; y0 += BAND) {
        for (int y = 0; y < BAND; ++y)
            for (int x = 0; x < SIDE; ++x) pixels[size_t(y) * SIDE + size_t(x)] = sheet_pixel(x, y0 + y);
        ok = pcx_encode(&band) > 0 && std::fwrite(band.encoded, 1, band.encoded_size, file) == band.encoded_size;
    }
    band.pixels = nullptr;
    pcx_free(&band);
    uint8_t tail[1 + 768] = {0x0C};
    for (int i = 0; i <= COLOURS; ++i) std::memcpy(tail + 1 + 3 * i, colour_of(i).data(), 3);
    ok = ok && std::fwrite(tail, 1, sizeof tail, file) == sizeof tail;
    return file != nullptr && std::fclose(file) == 0 && ok;
}

// A PNG made row by row, as libpng asks for them: each pass of an
// interlaced one asks for every row again.
bool write_png(const std::string& path, bool rgba)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(SIDE) * (rgba ? 4 : 1));
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, SIDE, SIDE, 8, rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_PALETTE,
                     rgba ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> palette;
        for (int i = 0; i <= COLOURS; ++i) palette.push_back({colour_of(i)[0], colour_of(i)[1], colour_of(i)[2]});
        if (!rgba) png_set_PLTE(png, info, palette.data(), int(palette.size()));
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < SIDE; ++y) {
                for (int x = 0; x < SIDE; ++x) {
                    const uint8_t n = sheet_pixel(x, y);
                    if (!rgba) {
                        row[size_t(x)] = n;
                        continue;
                    }
                    std::memcpy(&row[size_t(x) * 4], colour_of(n).data(), 3);
                    row[size_t(x) * 4 + 3] = n == 0 ? 0 : 255;
                }
                png_write_row(png, row.data());
            }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// ---- one save under the watch, in a process of its own

// The back end of a window that has nothing else to do.
class StillDisplay final : public pc::HostLink {
public:
    void retrace_start(uint64_t) override {}
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t, bool) override {}
};

// Sees the reload key go to the machine.
class KeyWatcher final : public pc::InputObserver {
public:
    void keyboard_bytes(uint64_t, const uint8_t*, size_t) override { pressed = true; }
    void mouse_moved(uint64_t, int, int) override {}
    void mouse_button(uint64_t, int, bool) override {}
    bool pressed = false;
};

bool sheet_whole(const char* path) { return pcx_check_whole(path) == 0; }

// A line of /proc/self/status, in kB.
double status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr);
    return -1;
}

// The high-water mark of the resident memory set back to what is resident
// now.
bool reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The editor's save: the file written in place, truncated first, with the
// bytes the kernel copies, so the writer holds no buffer of its own.
bool save_in_place(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t copied = copy_file_range(in, nullptr, out, nullptr, size_t(4) << 20, 0);
        if (copied == 0) break;
        ok = copied > 0;
    }
    if (in >= 0) close(in);
    return out >= 0 && close(out) == 0 && ok;
}

struct SaveCost {
    bool keyed = false;  // the reload key came
    double longest_retrace_ms = 0;
    double check_mb = 0;
    double key_after_save_s = 0;
};

// The child's part: the watch over the still display, the save, and the
// retraces at 70 Hz until the key.
SaveCost save_under_watch(const std::string& source, const std::string& sheet)
{
    SaveCost cost;
    pc::machine_reset(pc::MachineConfig{});
    KeyWatcher key;
    pc::input_observe(&key);
    auto watch = std::make_unique<SheetWatch>(pcx_load_count, sheet_whole);
    std::string reason;
    if (!watch->start(sheet, reason)) {
        std::fprintf(stderr, "watch_save_bench: %s\n", reason.c_str());
        return cost;
    }
    auto link = watch_over(std::make_unique<StillDisplay>(), std::move(watch),
                           [] { return std::vector<Key>{*key_by_name("grave")}; }, "bench");
    if (!reset_peak()) return cost;
    const double resident_kb = status_kb("VmHWM:");
    std::atomic<bool> saved{false};
    Clock::time_point saved_at;
    std::thread editor([&] {
        save_in_place(source, sheet);
        saved_at = Clock::now();
        saved = true;
    });
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    for (uint64_t frame = 1; !key.pressed && Clock::now() - start < GIVE_UP; ++frame) {
        std::this_thread::sleep_until(next);
        next += FRAME;
        const Clock::time_point before = Clock::now();
        link->retrace_start(frame);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        cost.longest_retrace_ms = std::max(cost.longest_retrace_ms, ms);
        link->display_start(frame);
    }
    editor.join();
    cost.keyed = key.pressed && saved;
    cost.key_after_save_s = std::chrono::duration<double>(Clock::now() - saved_at).count();
    cost.check_mb = (status_kb("VmHWM:") - resident_kb) / 1024;
    pc::input_observe(nullptr);
    return cost;
}

SaveCost in_a_child(const std::string& source, const std::string& sheet)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        const SaveCost cost = save_under_watch(source, sheet);
        const bool sent = write(pipe_ends[1], &cost, sizeof cost) == ssize_t(sizeof cost);
        _exit(sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    SaveCost cost;
    const bool got = pid > 0 && read(pipe_ends[0], &cost, sizeof cost) == ssize_t(sizeof cost);
    close(pipe_ends[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return got ? cost : SaveCost{};
}

struct Sheet {
    const char* what;
    const char* name;
    std::function<bool(const std::string&)> write;
};

}  // namespace

int main()
{
    char dir_template[] = "/tmp/watch_save_bench.XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (dir == nullptr) {
        std::perror("watch_save_bench: mkdtemp");
        return 2;
    }
    const Sheet sheets[] = {
        {"PCX", "sheet.pcx", write_pcx},
        {"indexed PNG", "sheet.png", [](const std::string& path) { return write_png(path, false); }},
        {"interlaced RGBA PNG", "rgba.png", [](const std::string& path) { return write_png(path, true); }},
    };
    std::printf("A %d x %d sheet saved under --watch, each save in a process of its own;\n", SIDE, SIDE);
    std::printf("targets: no retrace start over %.0f ms, no check over %.0f MB\n", TARGET_RETRACE_MS, TARGET_CHECK_MB);
    std::printf("%-20s %10s %16s %12s %12s  %s\n", "sheet", "file", "longest retrace", "check peak", "key after", "verdict");
    int failed = 0;
    for (const Sheet& s : sheets) {
        const std::string source = std::string(dir) + "/source-" + s.name;
        const std::string folder = std::string(dir) + "/watched";
        mkdir(folder.c_str(), 0755);
        if (!s.write(source)) {
            std::printf("%-20s could not be written\n", s.what);
            ++failed;
            continue;
        }
        struct stat st = {};
        stat(source.c_str(), &st);
        const SaveCost cost = in_a_child(source, folder + "/" + s.name);
        const bool pass = cost.keyed && cost.longest_retrace_ms <= TARGET_RETRACE_MS &&
                          cost.check_mb <= TARGET_CHECK_MB;
        failed += !pass;
        std::printf("%-20s %7.1f MB %13.2f ms %9.2f MB %10.2f s  %s\n", s.what, double(st.st_size) / 1e6,
                    cost.longest_retrace_ms, cost.check_mb, cost.key_after_save_s,
                    !cost.keyed ? "FAIL (no key)" : pass ? "pass" : "FAIL");
        std::remove(source.c_str());
        std::remove((folder + "/" + s.name).c_str());
        rmdir(folder.c_str());
    }
    rmdir(dir);
    if (failed > 0) {
        std::printf("FAIL: %d save%s over the targets\n", failed, failed == 1 ? "" : "s");
        return 1;
    }
    std::printf("PASS: every save within the targets\n");
    return 0;
}
