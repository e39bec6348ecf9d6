// Whether a file holds a whole picture, as a finished save leaves it: what
// --watch asks before it has the program load the file again. PCX files cut
// short anywhere; PNGs of every kind, interlaced or not, whole, cut and
// damaged, each answered as its load goes and found to hold what the load
// finds; the largest sheets checked in far less memory than their picture;
// and checks on another thread beside the loads.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "pcx/pcx.h"
#include "pcx/png_sheet.h"
#include "pcx_test_util.h"
#include "support/pcx_fixture.h"
#include "support/png_write.h"
#include "support/sanitizers.h"

namespace {

int check(const Bytes& file)
{
    static const std::string dir = new_temp_dir();
    const std::string path = dir + "/sheet.pcx";
    write_bytes(path, file);
    return pcx_check_whole(path.c_str());
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(PcxCheckWhole, WholeFilesPassAndFilesCutShortAnywhereFail)
{
    // 30000 pixels with count bytes among them: the data spans several of
    // the decoder's read blocks.
    const Bytes big = bytes_of(pcx_fixture_bytes(pcx_fixture_pattern(300, 100)));
    const Bytes small = pcx_file_bytes(test_header(4, 2), Bytes{1, 2, 3, 4, 0xC2, 0xD0, 5, 6});
    const size_t big_data_end = big.size() - 769;
    const struct {
        const char* what;
        Bytes file;
        int result;
    } cases[] = {
        {"a whole big file", big, 0},
        {"a whole small file", small, 0},
        {"padding between the data and the marker", cat({Bytes(small.begin(), small.end() - 769), repeat(0, 5),
                                                          Bytes(small.end() - 769, small.end())}),
         0},
        {"header only", Bytes(big.begin(), big.begin() + 128), -1},
        {"cut in the data", Bytes(big.begin(), big.begin() + 128 + 6000), -1},
        {"cut after a count byte", cat({header_bytes(test_header(4, 2)), Bytes{1, 2, 3, 4, 5, 6, 7, 0xC2}}), -1},
        {"data without marker and palette", Bytes(big.begin(), big.begin() + long(big_data_end)), -1},
        {"cut after the marker", Bytes(big.begin(), big.begin() + long(big_data_end) + 1), -1},
        {"cut in the palette", Bytes(big.begin(), big.end() - 1), -1},
        {"another marker", pcx_file_bytes(test_header(4, 2), Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 0x0D), -1},
        {"data reaching into the palette", pcx_file_bytes(test_header(40, 2), Bytes{1, 2, 3}), -1},
    };
    for (const auto& c : cases) {
        const size_t fds = open_fd_count();
        EXPECT_EQ(check(c.file), c.result) << c.what;
        EXPECT_EQ(open_fd_count(), fds) << c.what;
    }
}

TEST(PcxCheckWhole, WhatTheLoaderRefusesFails)
{
    PcxHeader version4 = test_header(4, 2);
    version4.version = 4;
    EXPECT_EQ(check(pcx_file_bytes(version4, Bytes(8, 1))), -1);
    EXPECT_EQ(pcx_check_whole((new_temp_dir() + "/missing.pcx").c_str()), -1);
    EXPECT_EQ(pcx_check_whole(new_temp_dir().c_str()), -1);
    EXPECT_EQ(pcx_check_whole(nullptr), -1);
}

// ---------------------------------------------------------------- PNG

struct Kind {
    const char* name;
    int color_type, depth;
};

const Kind KINDS[] = {
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1},          {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8},          {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
    {"grey alpha 8", PNG_COLOR_TYPE_GA, 8},      {"grey alpha 16", PNG_COLOR_TYPE_GA, 16},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8},            {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},     {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

PngPlan plan_of(const Kind& kind, int width, int height, bool interlaced)
{
    PngPlan plan = kind.color_type == PNG_COLOR_TYPE_PALETTE ? png_plan_palette(width, height, kind.depth)
                                                            : png_plan_of_kind(kind.color_type, kind.depth, width, height);
    plan.interlaced = interlaced;
    return plan;
}

int check_bytes(const std::string& bytes)
{
    static const std::string dir = new_temp_dir();
    const std::string path = dir + "/sheet.png";
    write_file(path, bytes);
    return pcx_check_whole(path.c_str());
}

int load_bytes(const std::string& bytes)
{
    static const std::string dir = new_temp_dir();
    const std::string path = dir + "/sheet.png";
    write_file(path, bytes);
    PcxImage image = {};
    const int result = pcx_load(path.c_str(), &image);
    pcx_free(&image);
    return result;
}

// A file opened past its signature, as the loader hands it to the PNG
// reader.
struct PastSignature {
    std::FILE* file;
    explicit PastSignature(const std::string& bytes)
    {
        static const std::string dir = new_temp_dir();
        write_file(dir + "/read.png", bytes);
        file = std::fopen((dir + "/read.png").c_str(), "rb");
        std::fseek(file, long(PCX_PNG_SIGNATURE_SIZE), SEEK_SET);
    }
    ~PastSignature() { std::fclose(file); }
};

// The check must find in a whole file what the reader finds in the picture
// it holds: a true-colour picture's colours, an indexed one's indexes. A
// row it skipped, or a pass it read too short or too long, would show.
void expect_check_finds_what_the_read_finds(const std::string& bytes, const std::string& tag)
{
    PcxRowCheck check = {};
    check.colour_limit = 255;
    check.mark_indexes = true;
    PcxPngSheet sheet = {};
    {
        PastSignature in(bytes);
        ASSERT_EQ(pcx_png_check(in.file, &check), 0) << tag;
    }
    {
        PastSignature in(bytes);
        ASSERT_EQ(pcx_png_read(in.file, &sheet, nullptr), 0) << tag;
    }
    const int64_t width = sheet.image.header.xmax + 1, height = sheet.image.header.ymax + 1;
    EXPECT_EQ(check.width, width) << tag;
    EXPECT_EQ(check.height, height) << tag;
    EXPECT_EQ(check.true_colour, sheet.true_colour) << tag;
    if (sheet.true_colour) {
        EXPECT_EQ(check.colour_count, sheet.colour_count) << tag;
    } else {
        bool used[256] = {};
        for (int64_t i = 0; i < width * height; ++i) used[sheet.image.pixels[i]] = true;
        EXPECT_TRUE(std::equal(used, used + 256, check.used)) << tag;
    }
    pcx_free(&sheet.image);
}

TEST(PngCheckWhole, EveryKindInterlacedOrNotIsWholeAsItLoadsAndCutOrDamagedIsNot)
{
    // Sizes where some of the seven passes of an interlaced picture are
    // empty, and where none is.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {9, 9}, {33, 7}};
    for (const Kind& kind : KINDS)
        for (const auto& [width, height] : sizes)
            for (bool interlaced : {false, true}) {
                const std::string tag = std::string(kind.name) + " " + std::to_string(width) + "x" +
                                        std::to_string(height) + (interlaced ? " interlaced" : "");
                const std::string whole = png_encode(plan_of(kind, width, height, interlaced));
                ASSERT_FALSE(whole.empty()) << tag;
                EXPECT_EQ(check_bytes(whole), 0) << tag;
                expect_check_finds_what_the_read_finds(whole, tag);
                // The last byte of the pixels' data changed, the CRC put right:
                // only a reader that inflates every row to the end sees it.
                std::string damaged = whole;
                const size_t idat = png_chunk_offset(whole, "IDAT");
                const size_t idat_end = idat + 8 + (uint8_t(whole[idat]) << 24 | uint8_t(whole[idat + 1]) << 16 |
                                                    uint8_t(whole[idat + 2]) << 8 | uint8_t(whole[idat + 3]));
                damaged[idat_end - 5] = char(damaged[idat_end - 5] ^ 0x5A);
                const std::pair<const char*, std::string> others[] = {
                    {"without its end chunk", whole.substr(0, whole.size() - 12)},
                    {"cut in its pixels", whole.substr(0, idat + 8 + (idat_end - idat - 8) / 2)},
                    {"halved", whole.substr(0, whole.size() / 2)},
                    {"damaged", damaged},
                    {"damaged, its CRCs put right", png_fix_crcs(damaged)},
                };
                for (const auto& [what, bytes] : others) {
                    const int loaded = load_bytes(bytes);
                    EXPECT_EQ(check_bytes(bytes), loaded) << tag << ", " << what;
                    if (std::string(what).rfind("damaged", 0) != 0) {
                        EXPECT_EQ(loaded, -1) << tag << ", " << what;
                    }
                }
            }
}

// ---------------------------------------------------------------- memory

// A PCX file of side x side zero pixels: runs of 63 and the rest.
Bytes zero_pcx(int side)
{
    const uint64_t pixels = uint64_t(side) * uint64_t(side);
    Bytes data;
    data.reserve(size_t(pixels / 63 * 2 + 2));
    for (uint64_t n = 0; n < pixels / 63; ++n) data.insert(data.end(), {0xFF, 0x00});
    if (pixels % 63 != 0) data.insert(data.end(), {uint8_t(0xC0 | pixels % 63), 0x00});
    return pcx_file_bytes(test_header(side, side), data);
}

// A PNG of zeros at any size from one of a single pixel: its compressed
// stream runs on for the rows of the larger picture, which its header
// then says.
std::string zero_png(int color_type, int channels, bool interlaced, int side)
{
    PngPlan one;
    one.width = one.height = 1;
    one.color_type = color_type;
    one.interlaced = interlaced;
    if (color_type == PNG_COLOR_TYPE_PALETTE) one.palette = {{0, 0, 0}};
    const uint64_t one_row = 1 + uint64_t(channels);
    uint64_t stream = uint64_t(side) * (1 + uint64_t(side) * uint64_t(channels));
    if (interlaced) {
        stream = 0;
        for (int pass = 0; pass < 7; ++pass) {
            const uint64_t columns = PNG_PASS_COLS(uint32_t(side), pass);
            if (columns > 0) stream += PNG_PASS_ROWS(uint32_t(side), pass) * (1 + columns * uint64_t(channels));
        }
    }
    return png_with_size(png_add_trailing_zeros(png_encode(one), stream - one_row), uint32_t(side), uint32_t(side));
}

// The check reads row after row into one row's buffer: with room in the
// address space for a few megabytes more than the process holds, far too
// little for the picture, it finds the largest sheets whole, which a load
// cannot even hold.
TEST(PcxCheckWhole, TheLargestSheetsAreCheckedInARowsMemoryNotAPictures)
{
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    const std::string dir = new_temp_dir();
    const struct {
        const char* what;
        std::string path;
    } sheets[] = {
        {"a PCX file of 16384 x 16384", dir + "/largest.pcx"},
        {"an interlaced indexed PNG of 8192 x 8192", dir + "/indexed.png"},
        {"an interlaced RGBA PNG of 4096 x 4096", dir + "/rgba.png"},
    };
    write_bytes(sheets[0].path, zero_pcx(16384));
    write_file(sheets[1].path, zero_png(PNG_COLOR_TYPE_PALETTE, 1, true, 8192));
    write_file(sheets[2].path, zero_png(PNG_COLOR_TYPE_RGB_ALPHA, 4, true, 4096));
    for (const auto& sheet : sheets) {
        int checked = -1, loaded = 0;
        {
            ScopedLimit limit(RLIMIT_AS, address_space_in_use() + (rlim_t(32) << 20));
            checked = pcx_check_whole(sheet.path.c_str());
            PcxImage image = {};
            loaded = pcx_load(sheet.path.c_str(), &image);
            pcx_free(&image);
        }
        EXPECT_EQ(checked, 0) << sheet.what;
        EXPECT_EQ(loaded, -1) << sheet.what << ": the limit leaves room for a picture";
    }
}

// ---------------------------------------------------------------- beside a load

// The watch checks on a thread of its own while the program loads: neither
// may disturb the other's reading, whatever the format.
TEST(PcxCheckWhole, ChecksOnAnotherThreadBesideLoadsAnswerAsAlone)
{
    const std::string dir = new_temp_dir();
    const PcxFixture picture = pcx_fixture_pattern(300, 100);
    write_file(dir + "/sheet.pcx", pcx_fixture_bytes(picture));
    const std::string rgba = png_encode(png_plan_of_kind(PNG_COLOR_TYPE_RGB_ALPHA, 8, 40, 30));
    write_file(dir + "/whole.png", rgba);
    write_file(dir + "/cut.png", rgba.substr(0, rgba.size() / 2));
    const std::string cut_pcx = pcx_fixture_bytes(picture);
    write_file(dir + "/cut.pcx", cut_pcx.substr(0, cut_pcx.size() - 100));
    std::atomic<int> wrong{0}, rounds{0};
    std::atomic<bool> loading{true};
    std::thread checks([&] {
        while (loading) {
            wrong += pcx_check_whole((dir + "/whole.png").c_str()) != 0;
            wrong += pcx_check_whole((dir + "/cut.pcx").c_str()) != -1;
            wrong += pcx_check_whole((dir + "/sheet.pcx").c_str()) != 0;
            wrong += pcx_check_whole((dir + "/cut.png").c_str()) != -1;
            ++rounds;
        }
    });
    for (int n = 0; n < 200 || rounds < 100; ++n) {
        PcxImage image = {};
        ASSERT_EQ(pcx_load((dir + (n % 2 ? "/sheet.pcx" : "/whole.png")).c_str(), &image), 0) << n;
        if (n % 2) {
            EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), image.pixels)) << n;
        }
        pcx_free(&image);
    }
    loading = false;
    checks.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
