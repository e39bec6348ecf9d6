// The run-length encoder: its byte rules, agreement with another writer,
// round trips through both loaders, and what it does when it cannot work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "pcx/pcx.h"
#include "pcx/pcx_write.h"
#include "pcx_test_util.h"
#include "support/pcx_fixture.h"
#include "support/sanitizers.h"

namespace {

// A record whose pixels are `pixels`, borrowed: the test owns them.
PcxImage image_of(int width, int height, Bytes& pixels)
{
    // The record starts zeroed, so encoded is null and encoded_size is 0 until pcx_encode stores
    // something. The caller's vector must outlive the record and must not be resized while
    // image.pixels points into it.
    PcxImage image = {};
    image.header = test_header(width, height);
    image.pixels = pixels.data();
    return image;
}

// Copies the encoded bytes out, so the result can still be compared after the record is freed or
// encoded again.
Bytes encoded_of(const PcxImage& image) { return Bytes(image.encoded, image.encoded + image.encoded_size); }

// Releases what the encoder made, leaving the borrowed pixels alone.
void drop_encoded(PcxImage* image)
{
    // The pixels are a vector's storage, which the vector frees itself. Without this line pcx_free
    // would release them as well.
    image->pixels = nullptr;
    pcx_free(image);
}

// One row of the table below: a packed picture, the header fields that shape its rows, and the
// complete encoded form expected of it.
struct EncodeCase {
    const char* name;
    int width, height;
    Bytes pixels;
    Bytes expected;
    int bytes_per_line = -1;  // -1: the width
    uint8_t encoding = 1;
};

TEST(PcxEncode, PixelsGiveTheirBytes)
{
    // A run is written as 0xC0 plus its length, then the value, and holds 63 pixels at most. A
    // hundred 5s split into 63 and 37, giving FF 05 E5 05. A lone pixel below 0xC0 is its own
    // byte, but from 0xC0 up it would read as a count, so 200 becomes C1 C8. Filler counts as part
    // of the row: {5, 0} padded to four bytes is 5, 0, 0, 0, hence 05 C3 00.
    const EncodeCase cases[] = {
        {"four of 7", 4, 1, {7, 7, 7, 7}, {0xC4, 0x07}},
        {"two singles", 2, 1, {7, 8}, {0x07, 0x08}},
        {"single above C0", 1, 1, {200}, {0xC1, 0xC8}},
        {"single C0", 1, 1, {0xC0}, {0xC1, 0xC0}},
        {"single BF", 1, 1, {191}, {0xBF}},
        {"hundred of 5", 100, 1, repeat(5, 100), {0xFF, 0x05, 0xE5, 0x05}},
        {"63 of 4", 63, 1, repeat(4, 63), {0xFF, 0x04}},
        {"64 of 4", 64, 1, repeat(4, 64), {0xFF, 0x04, 0x04}},
        {"run stops at the row end", 3, 2, repeat(9, 6), {0xC3, 0x09, 0xC3, 0x09}},
        {"pair above C0", 3, 1, {200, 200, 6}, {0xC2, 0xC8, 0x06}},
        {"value changes end runs", 6, 1, {5, 5, 6, 6, 6, 5}, {0xC2, 0x05, 0xC3, 0x06, 0x05}},
        // Rows as long as bytes_per_line says when it is more than the width.
        {"rows padded with 0 to bytes_per_line", 3, 2, {7, 7, 7, 200, 1, 2},
         {0xC3, 0x07, 0x00, 0xC1, 0xC8, 0x01, 0x02, 0x00}, 4},
        {"filler joins the row's last run", 2, 1, {5, 0}, {0x05, 0xC3, 0x00}, 4},
        {"bytes_per_line below the width", 3, 1, {1, 2, 3}, {1, 2, 3}, 2},
        {"encoding 0: the pixels as they stand", 3, 1, {200, 200, 1}, {200, 200, 1}, -1, 0},
        {"encoding 0, rows padded", 2, 2, {0xC1, 2, 3, 4}, {0xC1, 2, 0, 3, 4, 0}, 3, 0},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The encoder gets a copy, and comparing it with the case afterwards shows that encoding
        // left the pixels alone.
        Bytes pixels = c.pixels;
        PcxImage image = image_of(c.width, c.height, pixels);
        // A negative value keeps what test_header put there. Anything else replaces it, even when
        // it is below the width, where the expected row is still the full width.
        if (c.bytes_per_line >= 0) image.header.bytes_per_line = uint16_t(c.bytes_per_line);
        image.header.encoding = c.encoding;
        EXPECT_EQ(pcx_encode(&image), c.expected.size());
        EXPECT_EQ(image.encoded_size, c.expected.size());
        EXPECT_EQ(encoded_of(image), c.expected);
        EXPECT_EQ(pixels, c.pixels);
        drop_encoded(&image);
    }
}

TEST(PcxEncode, EncodingAgainReplacesTheEncodedForm)
{
    // Four equal pixels encode as C4 01, two bytes. The second picture needs five, so the first
    // result's space would be too small for it.
    Bytes pixels = {1, 1, 1, 1};
    PcxImage image = image_of(4, 1, pixels);
    ASSERT_EQ(pcx_encode(&image), 2u);
    // The new list has the same length, so the vector keeps its storage and image.pixels remains
    // valid.
    pixels = {1, 2, 3, 200};
    ASSERT_EQ(pcx_encode(&image), 5u);
    EXPECT_EQ(encoded_of(image), (Bytes{1, 2, 3, 0xC1, 200}));
    drop_encoded(&image);
}

TEST(PcxEncode, NoPixelsGiveZeroAndLeaveTheRecord)
{
    Bytes pixels = {1, 2, 3};
    // Stands in for an earlier encoding. It comes from malloc because drop_encoded hands it to
    // pcx_free at the end, and its address shows whether a failed call touched the record.
    uint8_t* held = static_cast<uint8_t*>(std::malloc(4));
    PcxImage image = image_of(3, 1, pixels);
    image.encoded = held;
    image.encoded_size = 4;

    image.pixels = nullptr;
    EXPECT_EQ(pcx_encode(&image), 0u);
    image.pixels = pixels.data();
    // The width is xmax - xmin + 1, so this makes it 0.
    image.header.xmax = int16_t(image.header.xmin - 1);
    EXPECT_EQ(pcx_encode(&image), 0u);
    image.header = test_header(3, 1);
    // Width and height are both -1 here. Their product is 1, so a check on the pixel count alone
    // would take this for a picture of one pixel.
    image.header.xmax = int16_t(image.header.xmin - 2);
    image.header.ymax = int16_t(image.header.ymin - 2);
    EXPECT_EQ(pcx_encode(&image), 0u);

    EXPECT_EQ(image.encoded, held);
    EXPECT_EQ(image.encoded_size, 4u);
    drop_encoded(&image);
}

TEST(PcxEncode, WorkBufferThatCannotBeAllocatedGivesZero)
{
    // The test relies on RLIMIT_AS making an allocation fail, so it cannot run where that limit is
    // unusable.
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    // 65536 x 32767 would need four gigabytes of room: the pixels are never
    // reached, so three bytes stand in for them.
    Bytes pixels = {1, 2, 3};
    PcxImage image = image_of(1, 1, pixels);
    // The columns run from -32768 to 32767, the whole range of the 16-bit fields. At two bytes for
    // each of the 2147418112 pixels the room comes to 4294836224 bytes, just under 2^32, so the
    // size itself does not wrap in 32 bits.
    image.header.xmin = -32768;
    image.header.xmax = 32767;
    image.header.ymin = 0;
    image.header.ymax = 32766;
    uint8_t* held = static_cast<uint8_t*>(std::malloc(4));
    image.encoded = held;
    image.encoded_size = 4;
    // Starts at a value other than the expected 0, so the check below depends on what the call
    // returned.
    uint32_t result = 1;
    {
        // One gigabyte is far below the room needed. The limit lasts only for this block, so the
        // checks after it can allocate as usual.
        ScopedLimit limit(RLIMIT_AS, rlim_t(1) << 30);
        result = pcx_encode(&image);
    }
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(image.encoded, held);
    EXPECT_EQ(image.encoded_size, 4u);
    drop_encoded(&image);
}

// ---------------------------------------------------------------- round trips

enum class Content { Random, Runs, Constant, High };

// The same content, count and seed give the same pixels on every run, so a failing case can be
// repeated.
Bytes make_pixels(Content content, size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes pixels(count);
    switch (content) {
    case Content::Random:
        for (uint8_t& p : pixels) p = uint8_t(random());
        break;
    case Content::Runs:
        // Runs of 1 to 150 pixels, long enough to cross rows and the 63 limit.
        for (size_t i = 0; i < count;) {
            // The last run is cut to what is left, so the fill ends exactly at count. A run has at
            // least one pixel, which keeps the loop moving.
            const size_t n = std::min<size_t>(count - i, 1 + random() % 150);
            std::fill_n(pixels.begin() + long(i), n, uint8_t(random()));
            i += n;
        }
        break;
    case Content::Constant:
        // 0xC0 is the lowest value that cannot stand alone, so even a leftover single pixel takes
        // two bytes.
        std::fill(pixels.begin(), pixels.end(), uint8_t(0xC0));
        break;
    case Content::High:
        // Values from 0xC0 to 0xFF need a count byte even when single, which brings the output
        // close to two bytes a pixel.
        for (uint8_t& p : pixels) p = uint8_t(0xC0 + random() % 64);
        break;
    }
    return pixels;
}

struct Shape {
    int width, height;
};

// Widths 63, 64 and 65 lie around the longest run. A constant row of 0xC0 that is 64 wide gives FF
// C0 C1 C0, and 127 wide needs three runs: 63, 63 and 1.
const Shape shapes[] = {{1, 1},   {2, 1},   {1, 2},   {63, 1},   {64, 1},   {65, 2},
                        {127, 3}, {200, 150}, {513, 3}, {3, 513}, {320, 200}, {1000, 7}};
const Content contents[] = {Content::Random, Content::Runs, Content::Constant, Content::High};

// The encoder agrees byte for byte with the tests' own writer, and both
// loaders read its output back as the same pixels.
TEST(PcxEncode, RoundTripsThroughBothLoaders)
{
    const std::string dir = new_temp_dir();
    unsigned seed = 1;
    for (const Shape& s : shapes) {
        for (Content content : contents) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " content " << int(content));
            PcxFixture picture;
            picture.width = s.width;
            picture.height = s.height;
            picture.pixels = make_pixels(content, size_t(s.width) * size_t(s.height), seed++);
            picture.palette = test_palette_bytes();
            const std::string reference = pcx_fixture_bytes(picture);
            // Cuts off the 128-byte header and the last 769 bytes, which are the marker and the
            // 768-byte palette, leaving only the pixel data.
            const Bytes reference_data(reference.begin() + 128, reference.end() - 769);

            Bytes pixels = picture.pixels;
            PcxImage image = image_of(s.width, s.height, pixels);
            ASSERT_EQ(pcx_encode(&image), reference_data.size());
            EXPECT_EQ(encoded_of(image), reference_data);

            // The picture in memory is put together by hand, so this half of the trip does not
            // depend on pcx_save. One zero byte follows the palette, which the saved file does not
            // have.
            const Bytes file = cat({header_bytes(image.header), encoded_of(image), {0x0C}, test_palette_bytes(), {0}});
            PcxImage from_memory = {};
            ASSERT_EQ(pcx_decode_memory(file.data(), uint32_t(file.size()), &from_memory), 0);
            EXPECT_EQ(Bytes(from_memory.pixels, from_memory.pixels + pixels.size()), picture.pixels);
            pcx_free(&from_memory);

            const std::string path = dir + "/trip.pcx";
            // Saving encodes the pixels again, so drop_encoded below releases the form made here
            // and not the one checked above.
            ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
            PcxImage from_file = {};
            ASSERT_EQ(pcx_load(path.c_str(), &from_file), 0);
            EXPECT_EQ(Bytes(from_file.pixels, from_file.pixels + pixels.size()), picture.pixels);
            pcx_free(&from_file);
            drop_encoded(&image);
        }
    }
}

// Rows padded past the width and uncoded pixels come back from both
// loaders as they went in, and a file saved from a padded picture loads as
// the same picture: a sheet of another writer survives a save.
TEST(PcxEncode, PaddedAndUncodedLayoutsRoundTrip)
{
    // One path serves all the combinations, so each save after the first also replaces an existing
    // file.
    const std::string path = new_temp_dir() + "/layout.pcx";
    unsigned seed = 100;
    for (const Shape s : {Shape{1, 1}, Shape{511, 3}, Shape{5, 40}, Shape{300, 2}}) {
        for (int extra : {0, 1, 3}) {
            for (uint8_t encoding : {1, 0}) {
                for (Content content : contents) {
                    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " +" << extra << " encoding "
                                                    << int(encoding) << " content " << int(content));
                    Bytes pixels = make_pixels(content, size_t(s.width) * size_t(s.height), seed++);
                    // Kept apart from the vector the record points into, so a change made through
                    // image.pixels could not hide in the comparison.
                    const Bytes original = pixels;
                    PcxImage image = image_of(s.width, s.height, pixels);
                    image.header.bytes_per_line = uint16_t(s.width + extra);
                    image.header.encoding = encoding;
                    ASSERT_NE(pcx_encode(&image), 0u);
                    if (encoding == 0) {
                        // Uncoded output has a fixed size, filler included: 5 x 40 with 3 extra
                        // bytes a row gives 8 * 40 = 320.
                        EXPECT_EQ(image.encoded_size, size_t(s.width + extra) * size_t(s.height));
                    }
                    const Bytes file = cat({header_bytes(image.header), encoded_of(image), {0x0C}, test_palette_bytes(), {0}});
                    PcxImage from_memory = {};
                    ASSERT_EQ(pcx_decode_memory(file.data(), uint32_t(file.size()), &from_memory), 0);
                    // The decoded rows are packed at the width again, so the filler must be gone
                    // for this to match.
                    EXPECT_EQ(Bytes(from_memory.pixels, from_memory.pixels + original.size()), original);
                    pcx_free(&from_memory);
                    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
                    PcxImage from_file = {};
                    ASSERT_EQ(pcx_load(path.c_str(), &from_file), 0);
                    EXPECT_EQ(Bytes(from_file.pixels, from_file.pixels + original.size()), original);
                    // The whole header is compared, so bytes_per_line and encoding must come back
                    // as set and not be normalised by the save or the load.
                    EXPECT_EQ(std::memcmp(&from_file.header, &image.header, sizeof image.header), 0);
                    pcx_free(&from_file);
                    drop_encoded(&image);
                }
            }
        }
    }
}

// Here the pixels come from the loader and belong to the record, so pcx_free releases everything
// and drop_encoded is not used.
TEST(PcxEncode, LoadedPicturesEncodeAsTheyWereWritten)
{
    const PcxFixture picture = pcx_fixture_pattern(200, 150);
    const std::string bytes = pcx_fixture_bytes(picture);
    PcxImage image = {};
    const Bytes with_tail = cat({Bytes(bytes.begin(), bytes.end()), {0}});
    ASSERT_EQ(pcx_decode_memory(with_tail.data(), uint32_t(with_tail.size()), &image), 0);
    ASSERT_EQ(pcx_encode(&image), bytes.size() - 128 - 769);
    EXPECT_EQ(encoded_of(image), Bytes(bytes.begin() + 128, bytes.end() - 769));
    pcx_free(&image);
    // The pointer is cleared as well as freed, so the record does not keep an address that is no
    // longer valid.
    EXPECT_EQ(image.encoded, nullptr);
}

}  // namespace
