// Sheets written by the programs artists and their pipelines use: Pillow,
// ImageMagick, GraphicsMagick, FFmpeg and netpbm, at widths that make them
// pad their rows or not, run-length coded and not. Every pixel must come out
// in the colour the source picture gives it. A writer that is not installed
// is skipped with the reason; `make deps` installs them all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx_test_util.h"
#include "support/child_process.h"

namespace {

constexpr int HEIGHT = 24;

// The source picture: 256 colours, every one of them with its own six-bit
// red, green and blue (each an 8-bit value with its low two bits clear, so
// that no writer has to round), and an index pattern that differs along
// every row and column.
uint8_t source_index(int x, int y) { return uint8_t(x * 7 + y * 13); }

struct Colour {
    uint8_t r, g, b;  // 8-bit
};

Colour source_colour(int index)
{
    return {uint8_t((index % 64) * 4), uint8_t((index / 64) * 64 + 8), uint8_t((index * 5 % 64) * 4)};
}

void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void put16(Bytes& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// An 8-bit BMP, the plainest picture with a palette that every one of the
// writers reads.
Bytes source_bmp(int width)
{
    const uint32_t row = uint32_t(width + 3) & ~3u;
    const uint32_t offset = 14 + 40 + 1024;
    Bytes out = {'B', 'M'};
    put32(out, offset + row * HEIGHT);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, HEIGHT);
    put16(out, 1);
    put16(out, 8);
    for (uint32_t v : {0u, row * HEIGHT, 2835u, 2835u, 256u, 0u}) put32(out, v);
    for (int i = 0; i < 256; ++i) {
        const Colour c = source_colour(i);
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    for (int y = HEIGHT - 1; y >= 0; --y) {  // bottom row first
        for (int x = 0; x < width; ++x) out.push_back(source_index(x, y));
        out.resize(out.size() + (row - uint32_t(width)), 0);
    }
    return out;
}

struct RealWriter {
    const char* name;
    const char* program;  // where Debian installs it
    const char* package;
    std::vector<std::string> argv;  // IN and OUT stand for the files
};

const std::string PYTHON = "/usr/bin/python3";  // Debian's, which python3-pil serves

const RealWriter real_writers[] = {
    {"Pillow", "/usr/bin/python3", "python3-pil",
     {PYTHON, "-c", "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])", "IN", "OUT"}},
    {"ImageMagick", "/usr/bin/convert", "imagemagick", {"/usr/bin/convert", "IN", "OUT"}},
    {"ImageMagickUncoded", "/usr/bin/convert", "imagemagick", {"/usr/bin/convert", "IN", "-compress", "None", "OUT"}},
    {"GraphicsMagick", "/usr/bin/gm", "graphicsmagick", {"/usr/bin/gm", "convert", "IN", "OUT"}},
    {"GraphicsMagickUncoded", "/usr/bin/gm", "graphicsmagick", {"/usr/bin/gm", "convert", "IN", "-compress", "None", "OUT"}},
    {"FFmpeg", "/usr/bin/ffmpeg", "ffmpeg", {"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-i", "IN", "OUT"}},
    {"netpbm", "/usr/bin/ppmtopcx", "netpbm", {"/bin/sh", "-c", "bmptopnm \"$0\" | ppmtopcx -8bit > \"$1\"", "IN", "OUT"}},
};

// Why a writer cannot run here, or empty when it can.
std::string missing(const RealWriter& w)
{
    const std::string hint = std::string(" is not installed (`make deps` installs ") + w.package + ")";
    if (access(w.program, X_OK) != 0) return std::string(w.program) + hint;
    if (std::string(w.name) == "Pillow" && run_child({PYTHON, "-c", "import PIL"}).status != 0)
        return "Pillow for " + PYTHON + hint;
    return "";
}

struct Trial {
    int writer;
    int width;
};

class RealWriterTest : public testing::TestWithParam<Trial> {};

TEST_P(RealWriterTest, EveryPixelComesOutInItsSourceColour)
{
    const RealWriter& w = real_writers[GetParam().writer];
    const int width = GetParam().width;
    const std::string why = missing(w);
    if (!why.empty()) GTEST_SKIP() << why;

    const std::string dir = new_temp_dir();
    const std::string in = dir + "/source.bmp", out = dir + "/sheet.pcx";
    write_bytes(in, source_bmp(width));
    std::vector<std::string> argv = w.argv;
    for (std::string& a : argv) a = a == "IN" ? in : a == "OUT" ? out : a;
    const ChildResult written = run_child(argv);
    ASSERT_EQ(written.status, 0) << w.name << " failed: " << written.err;

    PcxImage image = {};
    ASSERT_EQ(pcx_load(out.c_str(), &image), 0);
    EXPECT_EQ(image.header.xmax - image.header.xmin + 1, width);
    ASSERT_EQ(image.header.ymax - image.header.ymin + 1, HEIGHT);
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* shown = image.palette.rgb + 3 * image.pixels[size_t(y) * size_t(width) + size_t(x)];
            const Colour c = source_colour(source_index(x, y));
            if (shown[0] != c.r >> 2 || shown[1] != c.g >> 2 || shown[2] != c.b >> 2) {
                if (wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << int(shown[0]) << " " << int(shown[1])
                                  << " " << int(shown[2]) << ", the source has " << (c.r >> 2) << " " << (c.g >> 2)
                                  << " " << (c.b >> 2);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "bytes_per_line " << image.header.bytes_per_line << ", encoding "
                        << int(image.header.encoding);
    pcx_free(&image);
}

std::vector<Trial> trials()
{
    std::vector<Trial> out;
    for (int w = 0; w < int(std::size(real_writers)); ++w)
        for (int width : {512, 511, 300}) out.push_back({w, width});
    return out;
}

std::string trial_name(const testing::TestParamInfo<Trial>& trial)
{
    return std::string(real_writers[trial.param.writer].name) + "_" + std::to_string(trial.param.width);
}

INSTANTIATE_TEST_SUITE_P(Widths, RealWriterTest, testing::ValuesIn(trials()), trial_name);

}  // namespace
