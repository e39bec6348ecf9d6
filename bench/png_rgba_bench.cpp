// A 4096 x 4096 RGBA sheet, as a pixel-art editor exports it: loaded as ktv
// loads it (an exact palette after the panel's 32 entries, the colours
// looked up by a hash) against libpng alone decoding the same file to RGBA
// rows. Both are timed in the same run; the load must take at most 1.5
// times libpng's time, printed as a ratio with pass or fail (and a failing
// exit status).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pcx/pcx.h"

namespace {

constexpr int SIDE = 4096;
constexpr int TILE = 64;
constexpr double LIMIT = 1.5;
constexpr int ROUNDS = 5;

std::string bench_dir, sheet_path;

// Figures of 64 x 64 on a transparent background: an outlined body and a
// head, each figure in shades of its own among 200 colours, as a sheet of
// characters looks.
std::vector<uint8_t> draw_sheet()
{
    std::vector<uint8_t> rgba(size_t(SIDE) * SIDE * 4, 0);
    std::mt19937 random(3);
    auto colour = [](int n) { return std::array<uint8_t, 4>{uint8_t(n * 37), uint8_t(n * 91 + 7), uint8_t(n * 13), 255}; };
    auto fill = [&](int x0, int y0, int w, int h, int n) {
        const auto c = colour(n);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) std::copy(c.begin(), c.end(), rgba.begin() + (long(y) * SIDE + x) * 4);
    };
    for (int ty = 0; ty < SIDE; ty += TILE)
        for (int tx = 0; tx < SIDE; tx += TILE) {
            const int base = int(random() % 190);
            fill(tx + 14, ty + 20, 36, 40, base);
            fill(tx + 15, ty + 21, 34, 38, base + 1 + int(random() % 4));
            fill(tx + 22, ty + 4, 20, 16, base + 5 + int(random() % 5));
            for (int i = 0; i < 12; ++i) fill(tx + 16 + int(random() % 30), ty + 22 + int(random() % 34), 2, 2, base + 3);
        }
    return rgba;
}

bool write_sheet(const std::string& path, const std::vector<uint8_t>& rgba)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, SIDE, SIDE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < SIDE; ++y) png_write_row(png, rgba.data() + size_t(y) * SIDE * 4);
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// libpng alone: the file decoded to RGBA rows, one row buffer, as any
// reader that keeps no more than a row must.
bool libpng_decode(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(SIDE) * 4);
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        for (int y = 0; y < SIDE; ++y) png_read_row(png, row.data(), nullptr);
        png_read_end(png, nullptr);
        benchmark::DoNotOptimize(row.data());
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// ktv's load: its 32 panel entries drawn with, the sheet's colours after.
uint8_t panel[32][3];

void set_up_as_ktv()
{
    PcxLoadSetup setup = {};
    setup.drawn = {32, panel};
    pcx_load_setup(&setup);
}

bool sheet_load(const std::string& path)
{
    PcxImage image = {};
    const bool ok = pcx_load(path.c_str(), &image) == 0;
    benchmark::DoNotOptimize(image.pixels);
    pcx_free(&image);
    return ok;
}

double seconds_of(bool (*run)(const std::string&))
{
    const auto start = std::chrono::steady_clock::now();
    if (!run(sheet_path)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few rounds of each, taken in turn, so that both see the
// machine alike.
bool compare()
{
    double libpng = 1e9, load = 1e9;
    for (int i = 0; i < ROUNDS; ++i) {
        const double a = seconds_of(libpng_decode), b = seconds_of(sheet_load);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "png_rgba_bench: the sheet did not decode\n");
            return false;
        }
        libpng = std::min(libpng, a);
        load = std::min(load, b);
    }
    const double ratio = load / libpng;
    const bool pass = ratio <= LIMIT;
    std::printf("4096 x 4096 RGBA sheet: libpng alone %.1f ms, ktv's load %.1f ms: ratio %.2f (at most %.1f): %s\n",
                libpng * 1e3, load * 1e3, ratio, LIMIT, pass ? "pass" : "FAIL");
    return pass;
}

void report(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SIDE) * SIDE);
}

void BM_LibpngAlone(benchmark::State& state)
{
    for (auto _ : state)
        if (!libpng_decode(sheet_path)) state.SkipWithError("decode failed");
    report(state);
}

void BM_SheetLoad(benchmark::State& state)
{
    for (auto _ : state)
        if (!sheet_load(sheet_path)) state.SkipWithError("load failed");
    report(state);
}

BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    char pattern[] = "/tmp/png-rgba-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    bench_dir = pattern;
    sheet_path = bench_dir + "/sheet.png";
    set_up_as_ktv();
    int status = 1;
    if (write_sheet(sheet_path, draw_sheet())) {
        benchmark::RunSpecifiedBenchmarks();
        status = compare() ? 0 : 1;
    } else {
        std::fprintf(stderr, "png_rgba_bench: cannot write the sheet\n");
    }
    benchmark::Shutdown();
    std::remove(sheet_path.c_str());
    rmdir(bench_dir.c_str());
    return status;
}
