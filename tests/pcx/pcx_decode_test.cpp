// Reading PCX pictures: the run-length rules, the palette, what is refused,
// and that a failed load holds nothing and leaves no file open.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "pcx/pcx.h"
#include "pcx_test_util.h"
#include "support/pcx_fixture.h"
#include "support/sanitizers.h"

namespace {

enum class Source { File, Memory };

std::string source_name(Source s) { return s == Source::File ? "file" : "memory"; }

// Reads the bytes of a PCX file through one of the two loaders. Memory gets
// them with one trailing byte, as its callers pass them.
int load_via(Source source, const Bytes& file, PcxImage* image, uint8_t trailing = 0x33)
{
    if (source == Source::File) {
        static const std::string dir = new_temp_dir();
        const std::string path = dir + "/picture.pcx";
        write_bytes(path, file);
        return pcx_load(path.c_str(), image);
    }
    static Bytes held;
    held = cat({file, Bytes{trailing}});
    return pcx_decode_memory(held.data(), uint32_t(held.size()), image);
}

Bytes pixels_of(const PcxImage& image, size_t count) { return Bytes(image.pixels, image.pixels + count); }

Bytes palette_of(const PcxImage& image) { return Bytes(image.palette.rgb, image.palette.rgb + 768); }

Bytes shifted_right(const Bytes& bytes)
{
    Bytes out(bytes);
    for (uint8_t& b : out) b = uint8_t(b >> 2);
    return out;
}

// Bytes laid against an inaccessible page, so a read beyond them faults.
class GuardedBytes {
public:
    GuardedBytes(const Bytes& bytes, bool guard_after)
    {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        span_ = ((bytes.size() + page_ - 1) / page_ + 2) * page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (guard_after) {
            mprotect(base_ + span_ - page_, page_, PROT_NONE);
            data_ = base_ + span_ - page_ - bytes.size();
        } else {
            mprotect(base_, page_, PROT_NONE);
            data_ = base_ + page_;
        }
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedBytes() { munmap(base_, span_); }
    const uint8_t* data() const { return data_; }

private:
    size_t page_ = 0, span_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

struct DecodeCase {
    const char* name;
    int width, height;
    Bytes data;
    Bytes expected;
    int bytes_per_line = -1;  // -1: the width
    uint8_t encoding = 1;
};

const std::vector<DecodeCase>& decode_cases()
{
    static const std::vector<DecodeCase> cases = {
        {"C0 is a run of one", 2, 1, {0xC0, 0x07, 0x05}, {7, 5}},
        {"C1 is a run of one", 2, 1, {0xC1, 0x07, 0x05}, {7, 5}},
        {"FF is a run of 63", 64, 1, {0xFF, 0x07, 0x05}, cat({repeat(7, 63), {5}})},
        {"run of a value above C0", 6, 1, {0xC5, 0xC8, 0x01}, cat({repeat(200, 5), {1}})},
        {"BF is a single pixel", 2, 1, {0xBF, 0x00}, {191, 0}},
        {"runs go on across rows", 8, 3, {0, 1, 2, 3, 4, 0xCA, 9, 0xC9, 3},
         cat({{0, 1, 2, 3, 4}, repeat(9, 10), repeat(3, 9)})},
        {"run past the last pixel is cut", 4, 1, {0x01, 0xCA, 0x09}, {1, 9, 9, 9}},
        // Rows as other writers pad them: bytes_per_line 6 for a width of 5.
        {"filler bytes past the width are dropped", 5, 3,
         {0, 1, 2, 3, 4, 0x77, 10, 11, 12, 13, 14, 0x77, 20, 21, 22, 23, 24, 0x77},
         {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24}, 6},
        {"a run goes on through the filler into the next row", 3, 3,
         {0xC6, 0x09, 0x05, 0x77, 0x01, 0x02, 0x03, 0xC1, 0x77}, {9, 9, 9, 9, 9, 5, 1, 2, 3}, 4},
        {"bytes_per_line below the width: rows of the width", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4, 5, 6, 7, 8}, 3},
        {"bytes_per_line 0: rows of the width", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {"encoding 0: the bytes are the pixels, C0h and above too", 4, 1, {0xC5, 0xFF, 0x07, 0xC0},
         {0xC5, 0xFF, 0x07, 0xC0}, -1, 0},
        {"encoding 0 with filler", 3, 2, {0xC1, 2, 3, 0x77, 4, 5, 0xFF, 0x77}, {0xC1, 2, 3, 4, 5, 0xFF}, 4, 0},
        {"encoding 0 across read blocks", 5125, 1, cat({repeat(0xC7, 5119), {1, 2, 3, 4, 5, 6}}),
         cat({repeat(0xC7, 5119), {1, 2, 3, 4, 5, 6}}), -1, 0},
        {"encoding 2 is run-length data as 1 is", 3, 1, {0xC3, 0x08}, {8, 8, 8}, -1, 2},
        // The first block read after the header holds 5120 bytes of the stream.
        {"count and value split across read blocks", 5125, 1, cat({repeat(1, 5119), {0xC5, 0x09, 0x02}}),
         cat({repeat(1, 5119), repeat(9, 5), {2}})},
        {"single split from its block's start", 5121, 1, cat({repeat(1, 5120), {0x02}}),
         cat({repeat(1, 5120), {2}})},
    };
    return cases;
}

class PcxDecodeTest : public testing::TestWithParam<Source> {};

TEST_P(PcxDecodeTest, EncodedBytesGiveTheirPixels)
{
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        PcxHeader h = test_header(c.width, c.height);
        if (c.bytes_per_line >= 0) h.bytes_per_line = uint16_t(c.bytes_per_line);
        h.encoding = c.encoding;
        PcxImage image = marked_image();
        ASSERT_EQ(load_via(GetParam(), pcx_file_bytes(h, c.data), &image), 0);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(pixels_of(image, c.expected.size()), c.expected);
        EXPECT_EQ(image.encoded, nullptr);
        EXPECT_EQ(std::memcmp(&image.header, &h, sizeof h), 0);
        pcx_free(&image);
    }
}

TEST_P(PcxDecodeTest, ShortDataTakesTheBytesAfterItAndLeavesTheRest255)
{
    // One pixel of data for a picture of 1000: the marker and the palette
    // follow as pixels, and in memory the trailing byte too; alike for
    // run-length and uncoded data, as the palette bytes are all below C0h.
    const Bytes palette = test_palette_bytes();
    for (uint8_t encoding : {1, 0}) {
        SCOPED_TRACE(int(encoding));
        PcxHeader h = test_header(40, 25);
        h.encoding = encoding;
        PcxImage image = marked_image();
        ASSERT_EQ(load_via(GetParam(), pcx_file_bytes(h, {0x01}), &image, 0x33), 0);
        const Bytes taken = cat({{0x01, 0x0C}, palette, GetParam() == Source::Memory ? Bytes{0x33} : Bytes{}});
        EXPECT_EQ(pixels_of(image, 1000), cat({taken, repeat(255, 1000 - taken.size())}));
        EXPECT_EQ(palette_of(image), shifted_right(palette));
        pcx_free(&image);
    }
}

TEST_P(PcxDecodeTest, DataEndingAfterACountByteStoresNothingForIt)
{
    // The last byte the source holds is the count byte C5h.
    PcxImage image = marked_image();
    Bytes file = cat({header_bytes(test_header(40, 25)), repeat(0x10, 767), {0xC5}});
    Bytes expected_palette = cat({repeat(0x10 >> 2, 767), {0xC5 >> 2}});
    int result = 0;
    size_t data_bytes = 767;
    if (GetParam() == Source::File) {
        result = load_via(Source::File, file, &image);
    } else {
        // In memory the trailing byte is the one after the palette.
        file.insert(file.end() - 1, 0x10);
        data_bytes = 768;
        expected_palette = repeat(0x10 >> 2, 768);
        result = pcx_decode_memory(file.data(), uint32_t(file.size()), &image);
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(pixels_of(image, 1000), cat({repeat(0x10, data_bytes), repeat(255, 1000 - data_bytes)}));
    EXPECT_EQ(palette_of(image), expected_palette);
    pcx_free(&image);
}

TEST_P(PcxDecodeTest, PaletteIsTheLast768BytesShiftedRightWhateverTheMarker)
{
    Bytes palette = test_palette_bytes();
    palette[0] = 255;
    palette[1] = 252;
    palette[2] = 3;
    palette[767] = 0x80;
    PcxImage image = marked_image();
    // In memory the trailing 0xFF must not be taken for the last palette byte.
    ASSERT_EQ(load_via(GetParam(), pcx_file_bytes(test_header(2, 1), {1, 2}, 0x99, palette), &image, 0xFF), 0);
    EXPECT_EQ(image.palette.rgb[0], 63);
    EXPECT_EQ(image.palette.rgb[1], 63);
    EXPECT_EQ(image.palette.rgb[2], 0);
    EXPECT_EQ(image.palette.rgb[767], 0x20);
    EXPECT_EQ(palette_of(image), shifted_right(palette));
    pcx_free(&image);
}

struct RefusedHeader {
    const char* name;
    PcxHeader header;
};

std::vector<RefusedHeader> refused_headers()
{
    std::vector<RefusedHeader> cases;
    PcxHeader h = test_header(4, 4);
    h.version = 4;
    cases.push_back({"version 4", h});
    h.version = 0;
    cases.push_back({"version 0", h});
    h = test_header(4, 4, 10, 10);
    h.xmax = int16_t(h.xmin - 1);
    cases.push_back({"no columns", h});
    h = test_header(4, 4, -7, 3);
    h.ymax = int16_t(h.ymin - 1);
    cases.push_back({"no rows", h});
    h = test_header(4, 4, 10, 10);
    h.xmax = int16_t(h.xmin - 3);
    h.ymax = int16_t(h.ymin - 2);
    cases.push_back({"both sides negative, product positive", h});
    h.xmin = 32767;
    h.xmax = -32768;
    h.ymin = 32767;
    h.ymax = -32768;
    cases.push_back({"both sides most negative", h});
    // 65536 x 32768 = 2^31 pixels: a 32-bit count would come out negative.
    h.xmin = -32768;
    h.xmax = 32767;
    h.ymin = 0;
    h.ymax = 32767;
    cases.push_back({"2^31 pixels", h});
    // 65536 x 32767: the 139-byte file that would take two gigabytes.
    h.ymax = 32766;
    cases.push_back({"65536 x 32767", h});
    h = test_header(16385, 16384);
    cases.push_back({"one row past 2^28 pixels", h});
    // Pictures of other layouts: 24-bit, 16-colour in planes or packed,
    // monochrome.
    const struct {
        const char* name;
        uint8_t planes, bits;
    } layouts[] = {{"three planes of 8 bits", 3, 8}, {"four planes of 1 bit", 4, 1}, {"one plane of 4 bits", 1, 4},
                   {"one plane of 1 bit", 1, 1}, {"one plane of 24 bits", 1, 24}, {"two planes of 8 bits", 2, 8}};
    for (const auto& layout : layouts) {
        h = test_header(4, 4);
        h.planes = layout.planes;
        h.bits_per_pixel = layout.bits;
        cases.push_back({layout.name, h});
    }
    return cases;
}

TEST_P(PcxDecodeTest, RefusedHeadersHoldNothing)
{
    for (const RefusedHeader& c : refused_headers()) {
        SCOPED_TRACE(c.name);
        const size_t fds = open_fd_count();
        PcxImage image = marked_image();
        EXPECT_EQ(load_via(GetParam(), pcx_file_bytes(c.header, repeat(0x11, 64)), &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.encoded, nullptr);
        EXPECT_EQ(palette_of(image), repeat(0x2A, 768));
        EXPECT_EQ(open_fd_count(), fds);
    }
}

struct Window {
    int xmin, xmax, ymin, ymax;
    size_t width, height;
};

TEST_P(PcxDecodeTest, WindowSizesComeFromSignedFields)
{
    const Window windows[] = {
        {0, 0, 0, 0, 1, 1},
        {-5, 4, -2, 0, 10, 3},
        {-32768, 32767, 7, 7, 65536, 1},
        {100, 100, -32768, -32700, 1, 69},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(testing::Message() << w.xmin << ".." << w.xmax << " x " << w.ymin << ".." << w.ymax);
        PcxHeader h = test_header(1, 1);
        h.xmin = int16_t(w.xmin);
        h.xmax = int16_t(w.xmax);
        h.ymin = int16_t(w.ymin);
        h.ymax = int16_t(w.ymax);
        const size_t count = w.width * w.height;
        Bytes data;
        for (size_t left = count; left > 0; left -= std::min<size_t>(left, 63))
            data.insert(data.end(), {uint8_t(0xC0 + std::min<size_t>(left, 63)), 0x42});
        PcxImage image = marked_image();
        ASSERT_EQ(load_via(GetParam(), pcx_file_bytes(h, data), &image), 0);
        EXPECT_EQ(pixels_of(image, count), repeat(0x42, count));
        pcx_free(&image);
    }
}

TEST_P(PcxDecodeTest, TheLargestWindowLoads)
{
    // 16384 x 16384, 2^28 pixels; a plane count of 0, which names no other
    // layout, is read as one plane.
    PcxHeader h = test_header(16384, 16384);
    h.planes = 0;
    PcxImage image = marked_image();
    ASSERT_EQ(load_via(GetParam(), pcx_file_bytes(h, {0xC5, 0x07}), &image), 0);
    EXPECT_EQ(pixels_of(image, 6), (Bytes{7, 7, 7, 7, 7, 0x0C}));
    EXPECT_EQ(image.pixels[(size_t(1) << 28) - 1], 255);
    pcx_free(&image);
}

TEST_P(PcxDecodeTest, PixelsThatCannotBeAllocatedAreRefused)
{
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    // 16384 x 16384: 256 MB, more than this process is left room for.
    const Bytes file = pcx_file_bytes(test_header(16384, 16384), {1, 2, 3});
    PcxImage image = marked_image();
    int result = 0;
    {
        ScopedLimit limit(RLIMIT_AS, address_space_in_use() + (rlim_t(64) << 20));
        result = load_via(GetParam(), file, &image);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.encoded, nullptr);
}

TEST_P(PcxDecodeTest, FreeReleasesOnceAndKeepsHeaderAndPalette)
{
    PcxImage image = marked_image();
    const PcxHeader h = test_header(3, 1);
    ASSERT_EQ(load_via(GetParam(), pcx_file_bytes(h, {1, 2, 3}), &image), 0);
    pcx_free(&image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.encoded, nullptr);
    pcx_free(&image);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(std::memcmp(&image.header, &h, sizeof h), 0);
    EXPECT_EQ(palette_of(image), shifted_right(test_palette_bytes()));
}

TEST_P(PcxDecodeTest, LoadingEmptiesThePointersWithoutReleasingThem)
{
    // Pointers that were never allocated: releasing them would crash.
    uint8_t not_owned[2] = {};
    PcxImage image = marked_image();
    image.pixels = &not_owned[0];
    image.encoded = &not_owned[1];
    PcxHeader h = test_header(2, 1);
    h.version = 3;
    EXPECT_EQ(load_via(GetParam(), pcx_file_bytes(h, {1, 2}), &image), -1);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.encoded, nullptr);
}

TEST_P(PcxDecodeTest, ReadsWhatAnotherWriterMade)
{
    const PcxFixture picture = pcx_fixture_pattern(200, 150);
    const std::string bytes = pcx_fixture_bytes(picture);
    PcxImage image = marked_image();
    ASSERT_EQ(load_via(GetParam(), Bytes(bytes.begin(), bytes.end()), &image), 0);
    EXPECT_EQ(pixels_of(image, picture.pixels.size()), picture.pixels);
    EXPECT_EQ(palette_of(image), shifted_right(picture.palette));
    pcx_free(&image);
}

// The decoding rule step by step, one pixel at a time, as a reference.
Bytes reference_decode(const Bytes& stream, size_t count)
{
    Bytes pixels(count, 255);
    size_t next = 0;
    uint8_t value = 0;
    int remaining = 0;
    bool repeating = false;
    for (size_t i = 0; i < count; ++i) {
        if (repeating) {
            if (--remaining == 0) repeating = false;
        } else {
            if (next == stream.size()) break;
            const uint8_t b = stream[next++];
            if (b < 192) {
                value = b;
            } else {
                const int n = b & 63;
                if (next == stream.size()) break;
                value = stream[next++];
                remaining = n - 1;
                if (remaining > 0) repeating = true;
            }
        }
        pixels[i] = value;
    }
    return pixels;
}

// Random streams (count bytes of every length, C0h among them) against the
// reference, for pictures shorter and longer than their data. In memory the
// stream's last byte lies against an inaccessible page.
TEST_P(PcxDecodeTest, RandomStreamsDecodeAsTheRuleSays)
{
    std::mt19937 random(GetParam() == Source::File ? 11 : 12);
    for (int trial = 0; trial < 1000; ++trial) {
        const size_t stream_size = 769 + random() % 3000;
        const size_t width = 1 + random() % 400, height = 1 + random() % 400;
        Bytes stream(stream_size);
        for (uint8_t& b : stream) b = uint8_t(random());
        const Bytes file = cat({header_bytes(test_header(int(width), int(height))), stream});
        PcxImage image = marked_image();
        int result = -1;
        if (GetParam() == Source::File) {
            result = load_via(Source::File, file, &image);
        } else {
            const GuardedBytes guarded(file, true);
            result = pcx_decode_memory(guarded.data(), uint32_t(file.size()), &image);
        }
        ASSERT_EQ(result, 0) << "trial " << trial;
        ASSERT_EQ(pixels_of(image, width * height), reference_decode(stream, width * height)) << "trial " << trial;
        pcx_free(&image);
    }
}

// Rows padded past the width, run-length coded or not, against the
// reference: the stream read as rows of bytes_per_line, each cut to the
// width.
TEST_P(PcxDecodeTest, RandomPaddedRowsDecodeAsTheirStreamSays)
{
    std::mt19937 random(GetParam() == Source::File ? 21 : 22);
    for (int trial = 0; trial < 300; ++trial) {
        const size_t width = 1 + random() % 40, height = 1 + random() % 40;
        const size_t row_bytes = width + 1 + random() % 4;
        const bool raw = random() % 2 == 0;
        // Everything after the header, its last 768 bytes the palette.
        Bytes stream(768 + random() % (row_bytes * height * 2));
        for (uint8_t& b : stream) b = uint8_t(random());
        PcxHeader h = test_header(int(width), int(height));
        h.bytes_per_line = uint16_t(row_bytes);
        h.encoding = raw ? 0 : 1;
        // In memory the stream goes on into the trailing byte.
        const Bytes seen = GetParam() == Source::File ? stream : cat({stream, {0x33}});
        const Bytes rows = raw ? cat({seen, repeat(255, row_bytes * height)}) : reference_decode(seen, row_bytes * height);
        Bytes expected;
        for (size_t y = 0; y < height; ++y)
            expected.insert(expected.end(), rows.begin() + long(y * row_bytes), rows.begin() + long(y * row_bytes + width));
        PcxImage image = marked_image();
        ASSERT_EQ(load_via(GetParam(), cat({header_bytes(h), stream}), &image, 0x33), 0) << "trial " << trial;
        ASSERT_EQ(pixels_of(image, width * height), expected) << "trial " << trial << (raw ? " raw" : " coded");
        pcx_free(&image);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSources, PcxDecodeTest, testing::Values(Source::File, Source::Memory),
                         [](const testing::TestParamInfo<Source>& param) { return source_name(param.param); });

// ---------------------------------------------------------------- files

TEST(PcxLoad, FilesTooShortForHeaderOrPaletteAreRefused)
{
    const Bytes whole = pcx_file_bytes(test_header(2, 2), {1, 2, 3, 4});
    for (size_t size : {size_t(0), size_t(10), size_t(127), size_t(128), size_t(128 + 100), size_t(767)}) {
        SCOPED_TRACE(size);
        Bytes file = cat({whole, repeat(0x05, 1000)});
        file.resize(size);
        const std::string path = new_temp_dir() + "/short.pcx";
        write_bytes(path, file);
        const size_t fds = open_fd_count();
        PcxImage image = marked_image();
        EXPECT_EQ(pcx_load(path.c_str(), &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.encoded, nullptr);
        EXPECT_EQ(palette_of(image), repeat(0x2A, 768));
        EXPECT_EQ(open_fd_count(), fds);
    }
}

TEST(PcxLoad, ShortestLoadableFileIsHeaderAndPalette)
{
    // The palette doubles as the pixel data.
    const std::string path = new_temp_dir() + "/tiny.pcx";
    const Bytes palette = test_palette_bytes();
    write_bytes(path, cat({header_bytes(test_header(2, 1)), palette}));
    PcxImage image = marked_image();
    ASSERT_EQ(pcx_load(path.c_str(), &image), 0);
    EXPECT_EQ(pixels_of(image, 2), (Bytes{palette[0], palette[1]}));
    EXPECT_EQ(palette_of(image), shifted_right(palette));
    pcx_free(&image);
}

TEST(PcxLoad, MissingFilesAndAnythingButARegularFileAreRefusedWithoutWaiting)
{
    // A FIFO with no writer would block an ordinary open for ever; the
    // alarm turns such a hang into a failure.
    const std::string dir = new_temp_dir();
    ASSERT_EQ(mkfifo((dir + "/fifo.pcx").c_str(), 0644), 0);
    alarm(10);
    for (const std::string& path : {dir, dir + "/", dir + "/missing.pcx", std::string(), dir + "/fifo.pcx",
                                    std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const size_t fds = open_fd_count();
        PcxImage image = marked_image();
        EXPECT_EQ(pcx_load(path.c_str(), &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(open_fd_count(), fds);
    }
    alarm(0);
}

TEST(PcxLoad, EachLoadStartsFromAnEmptyBuffer)
{
    // A large load that ends mid-block, a failed one, then a small one: no
    // bytes of an earlier file may reach the next.
    std::mt19937 random(7);
    PcxFixture big = pcx_fixture_pattern(300, 200);
    for (uint8_t& p : big.pixels) p = uint8_t(random());
    const std::string big_bytes = pcx_fixture_bytes(big);
    const std::string dir = new_temp_dir();
    write_bytes(dir + "/big.pcx", Bytes(big_bytes.begin(), big_bytes.end()));
    write_bytes(dir + "/broken.pcx", repeat(0x0A, 10));
    write_bytes(dir + "/small.pcx", pcx_file_bytes(test_header(3, 1), {7, 8, 9}));

    PcxImage image = marked_image();
    ASSERT_EQ(pcx_load((dir + "/big.pcx").c_str(), &image), 0);
    EXPECT_EQ(pixels_of(image, big.pixels.size()), big.pixels);
    pcx_free(&image);
    EXPECT_EQ(pcx_load((dir + "/broken.pcx").c_str(), &image), -1);
    ASSERT_EQ(pcx_load((dir + "/small.pcx").c_str(), &image), 0);
    EXPECT_EQ(pixels_of(image, 3), (Bytes{7, 8, 9}));
    pcx_free(&image);
}

// Whether the load takes the file or not, once it is open it counts; what
// is never opened as a file does not, nor the watch's check, which runs
// beside the program and is none of its loads.
TEST(PcxLoad, TheCountMovesByEachFileALoadOpens)
{
    const std::string dir = new_temp_dir();
    write_bytes(dir + "/good.pcx", pcx_file_bytes(test_header(3, 1), {7, 8, 9}));
    write_bytes(dir + "/broken.pcx", repeat(0x0A, 10));
    const struct {
        std::string path;
        uint64_t opened;
    } cases[] = {{dir + "/good.pcx", 1}, {dir + "/broken.pcx", 1}, {dir + "/missing.pcx", 0}, {dir, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const uint64_t before = pcx_load_count();
        PcxImage image = marked_image();
        pcx_load(c.path.c_str(), &image);
        pcx_free(&image);
        EXPECT_EQ(pcx_load_count() - before, c.opened);
        pcx_check_whole(c.path.c_str());
        EXPECT_EQ(pcx_load_count() - before, c.opened) << "a check is no load";
    }
}

// ---------------------------------------------------------------- memory

TEST(PcxDecodeMemory, LengthBelowHeaderAndPaletteIsRefused)
{
    const Bytes file = pcx_file_bytes(test_header(1, 1), {5});
    for (uint32_t length : {0u, 1u, 127u, 128u, 128u + 768u}) {
        SCOPED_TRACE(length);
        PcxImage image = marked_image();
        EXPECT_EQ(pcx_decode_memory(file.data(), length, &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(palette_of(image), repeat(0x2A, 768));
    }
    PcxImage image = marked_image();
    EXPECT_EQ(pcx_decode_memory(nullptr, 5000, &image), -1);
    EXPECT_EQ(image.pixels, nullptr);
}

TEST(PcxDecodeMemory, ShortestLengthHoldsHeaderPaletteAndOneByte)
{
    // 128 + 769 bytes: the palette starts right after the header.
    const Bytes bytes = cat({header_bytes(test_header(1, 1)), test_palette_bytes(), {0x33}});
    PcxImage image = marked_image();
    ASSERT_EQ(pcx_decode_memory(bytes.data(), uint32_t(bytes.size()), &image), 0);
    EXPECT_EQ(image.pixels[0], test_palette_bytes()[0]);
    EXPECT_EQ(palette_of(image), shifted_right(test_palette_bytes()));
    pcx_free(&image);
}

TEST(PcxDecodeMemory, ReadsNothingOutsideTheGivenBytes)
{
    // Data that runs short reads the source up to its very end and no further.
    const Bytes file = cat({pcx_file_bytes(test_header(100, 100), {1, 2}), {0x44}});
    const GuardedBytes after(file, true);
    PcxImage image = marked_image();
    ASSERT_EQ(pcx_decode_memory(after.data(), uint32_t(file.size()), &image), 0);
    EXPECT_EQ(image.pixels[2 + 1 + 768], 0x44);
    EXPECT_EQ(image.pixels[2 + 1 + 768 + 1], 255);
    pcx_free(&image);

    // A length too short for a palette is refused before any read of it.
    const GuardedBytes before(file, false);
    EXPECT_EQ(pcx_decode_memory(before.data(), 500, &image), -1);
    EXPECT_EQ(pcx_decode_memory(before.data(), 100, &image), -1);
    EXPECT_EQ(image.pixels, nullptr);
}

}  // namespace
