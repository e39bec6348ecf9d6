// PCX loading and encoding of 4096 x 4096 pictures, in pixels per second:
// sprite art (flat areas, few colours, long runs) and noise (random bytes:
// mostly single pixels, a quarter of them with a count byte).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_write.h"

namespace {

// The width and the height of both pictures; 4096 a side makes PIXELS 16,777,216, at one byte a
// pixel.
constexpr int SIDE = 4096;
constexpr size_t PIXELS = size_t(SIDE) * SIDE;

// Empty until make_pictures fills them from main; the benchmarks below hold pointers to them.
std::string bench_dir;
std::string sprite_path, noise_path;
std::vector<uint8_t> sprite_file, noise_file;  // the files' bytes plus one trailing byte

// There is no clipping: the caller keeps the rectangle inside the SIDE x SIDE buffer.
void fill_rect(uint8_t* pixels, int x0, int y0, int w, int h, uint8_t colour)
{
    for (int y = y0; y < y0 + h; ++y) std::memset(pixels + size_t(y) * SIDE + x0, colour, size_t(w));
}

// A sheet of 64 x 64 figures: background, an outlined body and a head in a
// handful of colours, as a sprite sheet looks.
void draw_sprite_art(uint8_t* pixels)
{
    // A fixed seed gives the same sheet at every run, so that figures from different runs compare.
    std::mt19937 random(1);
    std::memset(pixels, 0, PIXELS);
    for (int ty = 0; ty < SIDE; ty += 64)
        for (int tx = 0; tx < SIDE; tx += 64) {
            const uint8_t body = uint8_t(16 + random() % 8);
            const uint8_t outline = uint8_t(200 + random() % 4);
            // The body goes over the outline one pixel further in and two pixels smaller each way,
            // which leaves a one-pixel border. The head's rows 4 to 19 end right above the
            // outline's row 20. All three stay inside the 64 x 64 cell, so even the last cell, at
            // 4032, writes nothing past the buffer.
            fill_rect(pixels, tx + 14, ty + 20, 36, 40, outline);
            fill_rect(pixels, tx + 15, ty + 21, 34, 38, body);
            fill_rect(pixels, tx + 22, ty + 4, 20, 16, uint8_t(body + 8));
        }
}

void draw_noise(uint8_t* pixels)
{
    std::mt19937 random(2);
    for (size_t i = 0; i < PIXELS; ++i) pixels[i] = uint8_t(random());
}

// A file that cannot be opened gives just the added byte, which report's callers then count as a
// size of 0.
std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
    }
    bytes.push_back(0);
    return bytes;
}

bool make_picture(const std::string& path, void (*draw)(uint8_t*))
{
    PcxImage image = {};
    image.header.manufacturer = 10;
    image.header.version = 5;
    image.header.encoding = 1;
    image.header.bits_per_pixel = 8;
    // The maxima are inclusive: 4095 with a minimum left at 0 means 4096 columns.
    image.header.xmax = SIDE - 1;
    image.header.ymax = SIDE - 1;
    image.header.planes = 1;
    image.header.bytes_per_line = SIDE;
    for (int i = 0; i < PALETTE_SIZE; ++i) image.palette.rgb[i] = uint8_t(i & 63);
    image.pixels = static_cast<uint8_t*>(std::malloc(PIXELS));
    if (image.pixels == nullptr) return false;
    draw(image.pixels);
    // The pixels are freed whether or not the save worked.
    const bool saved = pcx_save(path.c_str(), &image) == 0;
    pcx_free(&image);
    return saved;
}

bool make_pictures()
{
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/pcx-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    bench_dir = pattern;
    // Both paths are set before anything is written, so that remove_pictures can delete a
    // half-made file after a failure.
    sprite_path = bench_dir + "/sprites.pcx";
    noise_path = bench_dir + "/noise.pcx";
    if (!make_picture(sprite_path, draw_sprite_art) || !make_picture(noise_path, draw_noise)) return false;
    sprite_file = file_bytes(sprite_path);
    noise_file = file_bytes(noise_path);
    return true;
}

void remove_pictures()
{
    std::remove(sprite_path.c_str());
    std::remove(noise_path.c_str());
    // rmdir takes only an empty directory, so the files go first.
    rmdir(bench_dir.c_str());
}

void report(benchmark::State& state, size_t encoded_bytes)
{
    // A pixel is one byte, so the bytes per second shown are pixels per second, whatever the
    // encoded size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXELS));
    state.counters["file_MB"] = double(encoded_bytes) / 1e6;
}

void BM_Load(benchmark::State& state, const std::string* path, const std::vector<uint8_t>* bytes)
{
    for (auto _ : state) {
        PcxImage image = {};
        if (pcx_load(path->c_str(), &image) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.pixels);
        // Freeing is inside the timed loop, so its cost is part of the load's.
        pcx_free(&image);
    }
    report(state, bytes->size() - 1);
}

// The path is unused but keeps the signature of BM_Load, so that the same captures serve all
// three.
void BM_DecodeMemory(benchmark::State& state, const std::string*, const std::vector<uint8_t>* bytes)
{
    for (auto _ : state) {
        PcxImage image = {};
        if (pcx_decode_memory(bytes->data(), uint32_t(bytes->size()), &image) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
        pcx_free(&image);
    }
    report(state, bytes->size() - 1);
}

void BM_Encode(benchmark::State& state, const std::string*, const std::vector<uint8_t>* bytes)
{
    PcxImage image = {};
    // Decoded once before the loop, so that only encoding is timed.
    if (pcx_decode_memory(bytes->data(), uint32_t(bytes->size()), &image) != 0) state.SkipWithError("decode failed");
    for (auto _ : state) benchmark::DoNotOptimize(pcx_encode(&image));
    pcx_free(&image);
    report(state, bytes->size() - 1);
}

// Registration runs before main, while the strings and vectors are still empty: pointers let each
// benchmark see what make_pictures stores later, where copies would stay empty.
BENCHMARK_CAPTURE(BM_Load, sprite_art, &sprite_path, &sprite_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, noise, &noise_path, &noise_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMemory, sprite_art, &sprite_path, &sprite_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeMemory, noise, &noise_path, &noise_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, sprite_art, &sprite_path, &sprite_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, noise, &noise_path, &noise_file)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made only once the arguments have passed, so a mistyped flag leaves no files behind.
    if (!make_pictures()) {
        std::fprintf(stderr, "pcx_bench: cannot make the test pictures\n");
        remove_pictures();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Only after the runs, as BM_Load opens its file anew at each iteration.
    remove_pictures();
    return 0;
}
