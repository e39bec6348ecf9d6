// Indexed PNG sheets through the file loader: every depth, interlaced or
// not, short palettes, files written by libpng here and by Pillow; every
// PNG that is no such sheet, or is damaged, refused holding nothing; and
// files made to cost a reader far more than their size, each its sheet or
// refused.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_test_util.h"
#include "support/child_process.h"
#include "support/pcx_fixture.h"
#include "support/png_hostile.h"
#include "support/png_write.h"
#include "support/sanitizers.h"
#include "support/sheet_model.h"

namespace {

// Loads `bytes` as a file named sheet.png, through pcx_load.
int load_png(const std::string& bytes, PcxImage* image)
{
    const std::string path = new_temp_dir() + "/sheet.png";
    write_file(path, bytes);
    return pcx_load(path.c_str(), image);
}

// What the record must hold for `plan`: its indexes one a byte, its entries'
// top six bits with the rest black, and a version-5 PCX header of its size.
void expect_holds(const PcxImage& image, const PngPlan& plan, const std::string& tag)
{
    ASSERT_NE(image.pixels, nullptr) << tag;
    EXPECT_EQ(image.encoded, nullptr) << tag;
    const PcxHeader& h = image.header;
    EXPECT_EQ(h.manufacturer, 10) << tag;
    EXPECT_EQ(h.version, 5) << tag;
    EXPECT_EQ(h.encoding, 1) << tag;
    EXPECT_EQ(h.bits_per_pixel, 8) << tag;
    EXPECT_EQ(h.planes, 1) << tag;
    EXPECT_EQ(h.xmin, 0) << tag;
    EXPECT_EQ(h.ymin, 0) << tag;
    EXPECT_EQ(h.xmax, plan.width - 1) << tag;
    EXPECT_EQ(h.ymax, plan.height - 1) << tag;
    EXPECT_EQ(Bytes(image.pixels, image.pixels + plan.samples.size()), plan.samples) << tag;
    Bytes palette(768, 0);
    for (size_t i = 0; i < plan.palette.size(); ++i)
        for (size_t c = 0; c < 3; ++c) palette[3 * i + c] = uint8_t(plan.palette[i][c] >> 2);
    EXPECT_EQ(Bytes(image.palette.rgb, image.palette.rgb + 768), palette) << tag;
}

struct SheetCase {
    const char* what;
    PngPlan plan;
};

std::vector<SheetCase> sheets()
{
    std::vector<SheetCase> cases;
    // Odd widths, so that the packed depths end a row inside a byte.
    for (int depth : {1, 2, 4, 8})
        for (bool interlaced : {false, true}) {
            PngPlan plan = png_plan_palette(37, 23, depth, 0, depth);
            plan.interlaced = interlaced;
            cases.push_back({interlaced ? "interlaced" : "plain", plan});
        }
    cases.push_back({"a sheet's size", png_plan_palette(512, 384, 8, 0, 9)});
    cases.push_back({"one pixel", png_plan_palette(1, 1, 1, 0, 1)});
    // Five entries for indexes up to 15: the ones past the palette show
    // entry values 0, and the pixels keep their indexes.
    cases.push_back({"a short palette", png_plan_palette(40, 9, 4, 5, 3)});
    PngPlan transparent = png_plan_palette(16, 16, 8, 200, 4);
    transparent.transparency = {0, 128, 255};
    cases.push_back({"transparency, which the display has none of", transparent});
    return cases;
}

TEST(PngSheet, PaletteImagesOfEveryDepthAreTheirIndexesAndColours)
{
    for (const SheetCase& c : sheets()) {
        const std::string tag = std::string(c.what) + ", depth " + std::to_string(c.plan.bit_depth);
        const std::string bytes = png_encode(c.plan);
        ASSERT_FALSE(bytes.empty()) << tag;
        PcxImage image = marked_image();
        ASSERT_EQ(load_png(bytes, &image), 0) << tag;
        expect_holds(image, c.plan, tag);
        pcx_free(&image);
    }
}

// A PNG with a header of any size and no picture behind it.
std::string header_only(png_uint_32 width, png_uint_32 height)
{
    return png_with_size(png_encode(png_plan_palette(1, 1, 8, 0, 0)), width, height);
}

struct RefusedPng {
    const char* what;
    std::string bytes;
    std::string reason;  // how the host's line starts, after "sheet.png: "
};

std::vector<RefusedPng> refused_files()
{
    const std::string good = png_encode(png_plan_palette(64, 48, 8, 0, 5));
    const size_t idat = png_chunk_offset(good, "IDAT");
    const size_t iend = png_chunk_offset(good, "IEND");
    std::string bad_idat_crc = good;
    bad_idat_crc[iend - 1] = char(bad_idat_crc[iend - 1] ^ 0x40);
    std::string bad_ihdr_crc = good;
    bad_ihdr_crc[8 + 8 + 13] = char(bad_ihdr_crc[8 + 8 + 13] ^ 1);
    std::string bad_deflate = good;  // the compressed data scrambled, the CRCs right again
    for (size_t i = idat + 12; i < iend - 8; i += 3) bad_deflate[i] = char(bad_deflate[i] ^ 0x5A);
    bad_deflate = png_fix_crcs(bad_deflate);
    std::string no_palette = good;
    const size_t plte = png_chunk_offset(good, "PLTE");
    no_palette.erase(plte, idat - plte);
    std::string bad_signature = good;
    bad_signature[4] = 'X';
    // Counts as people write them, 1,204.
    const auto count = [](size_t n) {
        std::string digits = std::to_string(n);
        for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
        return digits;
    };
    const std::string idat_end = count(iend);
    const std::string size = count(good.size());
    const std::string cut_in_pixels = count(idat + 30);
    return {
        {"the signature alone", good.substr(0, 8), "cut short after 8 of 20 bytes"},
        {"cut in the header", good.substr(0, 20), "cut short after 20 of 33 bytes"},
        {"cut in the pixels", good.substr(0, idat + 30), "cut short after " + cut_in_pixels + " of " + idat_end},
        {"cut before the end chunk", good.substr(0, iend), "cut short after " + idat_end + " of " + size},
        {"the end chunk cut", good.substr(0, good.size() - 3),
         "cut short after " + count(good.size() - 3) + " of " + size},
        {"an image data CRC wrong", bad_idat_crc, "a damaged PNG (IDAT: CRC error)"},
        {"a header CRC wrong", bad_ihdr_crc, "a damaged PNG (IHDR: CRC error)"},
        {"compressed data scrambled", bad_deflate, "a damaged PNG (IDAT: "},
        {"no palette", no_palette, "a damaged PNG ("},
        {"a damaged signature", bad_signature, "not a PCX or PNG file"},
        {"a side of 32769", header_only(32769, 1), "32,769 x 1 pixels; a sheet may have at most"},
        {"no rows", header_only(10, 0), "a damaged PNG ("},
    };
}

TEST(PngSheet, WhatIsDamagedOrCutShortIsRefusedHoldingNothingWithItsReason)
{
    catch_reports();
    const size_t fds = open_fd_count();
    for (const RefusedPng& r : refused_files()) {
        ASSERT_FALSE(r.bytes.empty()) << r.what;
        PcxImage image = marked_image();
        caught_refusals().clear();
        EXPECT_EQ(load_png(r.bytes, &image), -1) << r.what;
        EXPECT_EQ(image.pixels, nullptr) << r.what;
        EXPECT_EQ(image.encoded, nullptr) << r.what;
        EXPECT_EQ(open_fd_count(), fds) << r.what;
        EXPECT_NE(caught_refusals().find("/sheet.png: " + r.reason), std::string::npos)
            << r.what << ": " << caught_refusals();
    }
}

TEST(PngSheet, MorePixelsThanTheLoaderTakesAreRefusedBeforeTheyAreRead)
{
    // A whole, valid file of 2^28 pixels and one row more, all zero, which
    // packs small at one bit a pixel.
    PngPlan plan;
    plan.width = 32768;
    plan.height = 8193;
    plan.bit_depth = 1;
    plan.palette = {{0, 0, 0}, {255, 255, 255}};
    const std::string bytes = png_encode(plan);
    ASSERT_FALSE(bytes.empty());
    PcxImage image = marked_image();
    EXPECT_EQ(load_png(bytes, &image), -1);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PngSheet, TheLargestSheetTakenIsRefusedOnlyWhenMemoryIsShort)
{
    // 16384 x 16384 is 2^28 pixels, the most taken: with too little memory
    // for them the load fails cleanly, and nothing stays allocated.
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    PcxImage image = marked_image();
    int result = 0;
    {
        ScopedLimit limit(RLIMIT_AS, rlim_t(1) << 27);
        result = load_png(header_only(16384, 16384), &image);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PngSheet, AWholeSaveIsWholeForTheWatchAndOneCutShortIsNot)
{
    const std::string whole = png_encode(png_plan_palette(64, 48, 4, 0, 6));
    const std::string dir = new_temp_dir();
    const std::vector<std::pair<std::string, int>> files = {
        {whole, 0}, {whole.substr(0, whole.size() - 12), -1}, {whole.substr(0, whole.size() / 2), -1}};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = dir + "/sheet" + std::to_string(i) + ".png";
        write_file(path, files[i].first);
        EXPECT_EQ(pcx_check_whole(path.c_str()), files[i].second) << i;
    }
}

// What they cost is the benchmark's (bench/png_hostile_bench.cpp); here,
// that each is its sheet, to the pixel, or refused, for the loader and for
// the watch's check of a whole save alike.
TEST(PngSheet, FilesMadeToCostAReaderAreTheirSheetOrRefused)
{
    const std::string dir = new_temp_dir();
    int n = 0;
    for (const PngHostile& h : png_hostile_files(PNG_HOSTILE_SMALL)) {
        ASSERT_FALSE(h.bytes.empty()) << h.what;
        const std::string path = dir + "/hostile" + std::to_string(n++) + ".png";
        write_file(path, h.bytes);
        PcxImage image = marked_image();
        const int result = pcx_load(path.c_str(), &image);
        if (h.loads) {
            ASSERT_EQ(result, 0) << h.what;
            expect_holds(image, h.plan, h.what);
        } else {
            EXPECT_EQ(result, -1) << h.what;
            EXPECT_EQ(image.pixels, nullptr) << h.what;
        }
        pcx_free(&image);
        EXPECT_EQ(pcx_check_whole(path.c_str()), h.loads ? 0 : -1) << h.what;
    }
}

TEST(PngSheet, PcxFilesLoadAsBefore)
{
    // A PCX file's first byte is 10, never PNG's 89h.
    const PcxFixture picture = pcx_fixture_pattern(30, 20);
    const std::string bytes = pcx_fixture_bytes(picture);
    PcxImage image = marked_image();
    const std::string path = new_temp_dir() + "/sheet.png";
    write_file(path, bytes);
    ASSERT_EQ(pcx_load(path.c_str(), &image), 0);
    EXPECT_EQ(Bytes(image.pixels, image.pixels + picture.pixels.size()), picture.pixels);
    pcx_free(&image);
}

// ---- Pillow, an independent writer, where it is installed

// The first Python that has PIL; empty when none has.
std::string python_with_pil()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const ChildResult r = run_child({python, "-c", "import PIL"});
        if (r.status == 0) return python;
    }
    return {};
}

// Pillow writes a palette image of 2^bits entries (its `bits` option picks
// the depth), pixel (x, y) = (x + 3 y) mod 2^bits, entry i = (7 i, 255 - 5 i,
// 3 i + 128) mod 256, as png_plan_palette makes them.
const char* const PILLOW_WRITER = R"(
import sys
from PIL import Image
path, width, height, bits = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
n = 1 << bits
im = Image.new('P', (width, height))
im.putdata([(x + 3 * y) % n for y in range(height) for x in range(width)])
palette = []
for i in range(n):
    palette += [(7 * i) % 256, (255 - 5 * i) % 256, (3 * i + 128) % 256]
im.putpalette(palette)
im.save(path, bits=bits, optimize=False)
)";

TEST(PngSheet, SheetsPillowWroteAreTheirIndexesAndColours)
{
    const std::string python = python_with_pil();
    if (python.empty()) GTEST_SKIP() << "no Python with PIL (Debian's python3-pil, which make deps installs)";
    const std::string dir = new_temp_dir();
    for (int bits : {1, 2, 4, 8}) {
        const std::string path = dir + "/pillow" + std::to_string(bits) + ".png";
        const ChildResult r = run_child({python, "-c", PILLOW_WRITER, path, "45", "31", std::to_string(bits)});
        ASSERT_EQ(r.status, 0) << r.err;
        PngPlan expected = png_plan_palette(45, 31, bits, 0, 0);
        PcxImage image = marked_image();
        ASSERT_EQ(pcx_load(path.c_str(), &image), 0) << bits;
        // Pillow may keep fewer bits or entries than asked; what it wrote
        // must still come back as these indexes and colours.
        Bytes palette(768, 0);
        for (size_t i = 0; i < expected.palette.size(); ++i)
            for (size_t c = 0; c < 3; ++c) palette[3 * i + c] = uint8_t(expected.palette[i][c] >> 2);
        EXPECT_EQ(Bytes(image.pixels, image.pixels + expected.samples.size()), expected.samples) << bits;
        EXPECT_EQ(Bytes(image.palette.rgb, image.palette.rgb + 3 * expected.palette.size()),
                  Bytes(palette.begin(), palette.begin() + 3 * long(expected.palette.size())))
            << bits;
        EXPECT_EQ(image.header.xmax, 44);
        EXPECT_EQ(image.header.ymax, 30);
        pcx_free(&image);
    }
}

// Pillow draws an RGBA sheet of seven colours, one fully transparent and one
// half, pixel (x, y) colour (x + 2 y) mod 7 as sheet_model numbers them.
const char* const PILLOW_RGBA_WRITER = R"(
import sys
from PIL import Image
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def colour(c):
    alpha = 0 if c == 1 else 128 if c == 2 else 255
    return ((c * 37 + 5) % 256, (250 - c * 11) % 256, (c * 3 + 90) % 256, alpha)
im = Image.new('RGBA', (width, height))
im.putdata([colour((x + 2 * y) % 7) for y in range(height) for x in range(width)])
im.save(path)
)";

// The RGBA file gets its exact palette; ImageMagick's indexed copy of it,
// its palette cut to the colours used, keeps its own indexes, each showing
// the colour Pillow drew.
TEST(PngSheet, AnRgbaSheetPillowWroteAndImageMagicksIndexedCopyShowTheirColours)
{
    const std::string python = python_with_pil();
    if (python.empty()) GTEST_SKIP() << "no Python with PIL (Debian's python3-pil, which make deps installs)";
    const std::string dir = new_temp_dir(), rgba = dir + "/rgba.png", indexed = dir + "/indexed.png";
    const ChildResult drawn = run_child({python, "-c", PILLOW_RGBA_WRITER, rgba, "45", "31"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const sheet_model::Kind kind = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false};
    const sheet_model::Rgba picture =
        sheet_model::picture_of_kind(kind, 45, 31, [](int x, int y) { return (x + 2 * y) % 7; });
    const sheet_model::Indexed model = sheet_model::exact_model(picture, 1);
    catch_reports();
    PcxImage image = marked_image();
    ASSERT_EQ(pcx_load(rgba.c_str(), &image), 0) << caught_refusals();
    EXPECT_EQ(Bytes(image.pixels, image.pixels + model.pixels.size()), model.pixels);
    for (size_t i = 0; i < 768; ++i) EXPECT_EQ(image.palette.rgb[i], model.palette[i] >> 2) << i;
    pcx_free(&image);

    if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "no ImageMagick (Debian's imagemagick)";
    const ChildResult converted = run_child({"/usr/bin/convert", rgba, "-alpha", "off", "PNG8:" + indexed});
    ASSERT_EQ(converted.status, 0) << converted.err;
    ASSERT_EQ(pcx_load(indexed.c_str(), &image), 0) << caught_refusals();
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(image.palette.rgb[3 * image.pixels[i] + c], picture.pixels[i][c] >> 2) << i;
    pcx_free(&image);
}

}  // namespace
