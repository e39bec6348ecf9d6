// Writing PCX and palette files: their layout, the six-bit palette rule,
// and that a failed write never costs the file it was to replace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "pcx/pcx.h"
#include "pcx_test_util.h"
#include "support/pcx_fixture.h"

namespace {

// A small picture that owns its pixels, with unusual values in the header
// fields nobody examines and a palette that has values above 63.
PcxImage sample_image()
{
    PcxImage image = {};
    image.header = test_header(7, 3, -2, 5);
    image.header.manufacturer = 0x55;
    image.header.hdpi = 300;
    image.header.vdpi = 0xBEEF;
    image.header.bytes_per_line = 99;
    image.header.colormap[47] = 0xA5;
    image.header.filler[57] = 0x5A;
    image.pixels = static_cast<uint8_t*>(std::malloc(21));
    for (int i = 0; i < 21; ++i) image.pixels[i] = uint8_t(i < 10 ? 4 : 190 + i);
    for (int i = 0; i < PALETTE_SIZE; ++i) image.palette.rgb[i] = uint8_t(i);
    return image;
}

Bytes palette_times_four(const Palette& palette)
{
    Bytes out(768);
    for (int i = 0; i < 768; ++i) out[size_t(i)] = uint8_t(palette.rgb[i] << 2);
    return out;
}

Bytes low_six_bits(const Palette& palette)
{
    Bytes out(768);
    for (int i = 0; i < 768; ++i) out[size_t(i)] = uint8_t(palette.rgb[i] & 0x3F);
    return out;
}

Bytes palette_bytes(const Palette& palette) { return Bytes(palette.rgb, palette.rgb + 768); }

TEST(PcxSave, FileHoldsHeaderEncodedMarkerAndPalette)
{
    const std::string path = new_temp_dir() + "/saved.pcx";
    PcxImage image = sample_image();
    const PcxHeader header = image.header;
    const Bytes expected_palette = palette_times_four(image.palette);
    const Bytes expected_after = low_six_bits(image.palette);

    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
    const Bytes file = read_bytes(path);
    ASSERT_NE(image.encoded, nullptr);
    const size_t n = image.encoded_size;
    ASSERT_EQ(file.size(), 128 + n + 1 + 768);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 128), header_bytes(header));
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + long(128 + n)), Bytes(image.encoded, image.encoded + n));
    EXPECT_EQ(file[128 + n], 0x0C);
    EXPECT_EQ(Bytes(file.end() - 768, file.end()), expected_palette);
    // 0..63 come back as they were, larger values as their low six bits.
    EXPECT_EQ(palette_bytes(image.palette), expected_after);
    EXPECT_EQ(image.palette.rgb[63], 63);
    EXPECT_EQ(image.palette.rgb[64 + 5], 5);
    pcx_free(&image);
}

TEST(PcxSave, SavedFileLoadsAsTheSamePicture)
{
    const std::string path = new_temp_dir() + "/saved.pcx";
    PcxImage image = sample_image();
    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
    PcxImage loaded = {};
    ASSERT_EQ(pcx_load(path.c_str(), &loaded), 0);
    EXPECT_EQ(std::memcmp(&loaded.header, &image.header, sizeof image.header), 0);
    EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + 21), Bytes(image.pixels, image.pixels + 21));
    EXPECT_EQ(palette_bytes(loaded.palette), palette_bytes(image.palette));
    pcx_free(&loaded);
    pcx_free(&image);
}

TEST(PcxSave, ReplacesALongerFile)
{
    const std::string path = new_temp_dir() + "/saved.pcx";
    write_bytes(path, repeat(0xEE, 5000));
    PcxImage image = sample_image();
    ASSERT_EQ(pcx_save(path.c_str(), &image), 0);
    EXPECT_EQ(read_bytes(path).size(), 128 + image.encoded_size + 769);
    pcx_free(&image);
}

using SaveCall = int (*)(const char* path, PcxImage* image, Palette* palette);

int save_picture(const char* path, PcxImage* image, Palette*) { return pcx_save(path, image); }
int save_palette(const char* path, PcxImage*, Palette* palette) { return palette_write_file(path, palette); }

struct Writer {
    const char* name;
    SaveCall call;
};

const Writer writers[] = {{"pcx_save", save_picture}, {"palette_write_file", save_palette}};

TEST(PcxWriters, PathsThatCannotBeCreatedAreRefusedAndLeaveNothing)
{
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = new_temp_dir();
        mkdir((dir + "/sub").c_str(), 0777);
        for (const std::string& path : {dir + "/missing/x.pcx", dir + "/sub", dir + "/sub/", std::string()}) {
            SCOPED_TRACE(path);
            PcxImage image = sample_image();
            const size_t fds = open_fd_count();
            EXPECT_EQ(w.call(path.c_str(), &image, &image.palette), -1);
            EXPECT_EQ(open_fd_count(), fds);
            pcx_free(&image);
        }
        EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"sub"});
        EXPECT_TRUE(dir_entries(dir + "/sub").empty());
    }
}

TEST(PcxWriters, CreateOrdinaryFilesAsTheUmaskAllows)
{
    for (const Writer& w : writers) {
        for (mode_t mask : {mode_t(022), mode_t(027), mode_t(0)}) {
            SCOPED_TRACE(testing::Message() << w.name << " umask " << std::oct << mask);
            const std::string path = new_temp_dir() + "/made";
            const mode_t saved = umask(mask);
            PcxImage image = sample_image();
            const int result = w.call(path.c_str(), &image, &image.palette);
            umask(saved);
            ASSERT_EQ(result, 0);
            struct stat st = {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
            pcx_free(&image);
        }
    }
}

TEST(PcxSave, EncodingFailureKeepsTheExistingFile)
{
    const std::string dir = new_temp_dir();
    const std::string path = dir + "/keep.pcx";
    write_bytes(path, {'O', 'L', 'D'});
    PcxImage image = sample_image();
    const Bytes palette = palette_bytes(image.palette);
    uint8_t* pixels = image.pixels;
    image.pixels = nullptr;
    EXPECT_EQ(pcx_save(path.c_str(), &image), -1);
    EXPECT_EQ(read_bytes(path), (Bytes{'O', 'L', 'D'}));
    EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"keep.pcx"});
    EXPECT_EQ(image.encoded, nullptr);
    EXPECT_EQ(palette_bytes(image.palette), palette);
    image.pixels = pixels;
    pcx_free(&image);
}

TEST(PcxWriters, ShortWriteIsAFailureAndKeepsTheExistingFile)
{
    // The file size limit cuts the write short; the signal it would raise is
    // ignored so that the write simply fails.
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string dir = new_temp_dir();
        const std::string path = dir + "/keep";
        write_bytes(path, {'O', 'L', 'D'});
        PcxImage image = sample_image();
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        int result = 0;
        {
            ScopedLimit limit(RLIMIT_FSIZE, 100);
            result = w.call(path.c_str(), &image, &image.palette);
        }
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(read_bytes(path), (Bytes{'O', 'L', 'D'}));
        EXPECT_EQ(dir_entries(dir), std::vector<std::string>{"keep"});
        pcx_free(&image);
    }
}

// ---------------------------------------------------------------- palette files

TEST(PaletteFile, HoldsExactly768BytesAndReplacesALongerFile)
{
    const std::string path = new_temp_dir() + "/colours.pal";
    write_bytes(path, repeat(0xEE, 2000));
    Palette palette;
    for (int i = 0; i < PALETTE_SIZE; ++i) palette.rgb[i] = uint8_t(i * 3);
    palette.rgb[0] = 63;
    const Bytes expected = palette_times_four(palette);
    const Bytes after = low_six_bits(palette);
    ASSERT_EQ(palette_write_file(path.c_str(), &palette), 0);
    const Bytes file = read_bytes(path);
    EXPECT_EQ(file, expected);
    EXPECT_EQ(file[0], 252);
    EXPECT_EQ(palette_bytes(palette), after);

    Palette back;
    std::memset(back.rgb, 0x2A, sizeof back.rgb);
    ASSERT_EQ(pcx_read_palette(path.c_str(), &back), 0);
    EXPECT_EQ(back.rgb[0], 63);
    EXPECT_EQ(palette_bytes(back), after);
}

TEST(PaletteFile, ReadsTheLast768BytesOfAPcxFile)
{
    const std::string path = new_temp_dir() + "/sheet.pcx";
    PcxFixture picture = pcx_fixture_pattern(50, 40);
    picture.palette[0] = 255;
    picture.palette[1] = 3;
    std::string bytes = pcx_fixture_bytes(picture);
    bytes[bytes.size() - 769] = 0x77;  // the marker is not examined
    write_bytes(path, Bytes(bytes.begin(), bytes.end()));
    Palette palette;
    ASSERT_EQ(pcx_read_palette(path.c_str(), &palette), 0);
    EXPECT_EQ(palette.rgb[0], 63);
    EXPECT_EQ(palette.rgb[1], 0);
    for (int i = 0; i < PALETTE_SIZE; ++i) ASSERT_EQ(palette.rgb[i], picture.palette[size_t(i)] >> 2) << i;
}

TEST(PaletteFile, UnreadableOrShortFilesAreRefused)
{
    const std::string dir = new_temp_dir();
    write_bytes(dir + "/short.pal", repeat(0x40, 767));
    write_bytes(dir + "/empty.pal", {});
    ASSERT_EQ(mkfifo((dir + "/fifo.pal").c_str(), 0644), 0);
    alarm(10);  // a FIFO that blocked the open would hang here
    for (const std::string& path : {dir + "/short.pal", dir + "/empty.pal", dir + "/missing.pal", dir, dir + "/fifo.pal"}) {
        SCOPED_TRACE(path);
        Palette palette;
        std::memset(palette.rgb, 0x2A, sizeof palette.rgb);
        const size_t fds = open_fd_count();
        EXPECT_EQ(pcx_read_palette(path.c_str(), &palette), -1);
        EXPECT_EQ(palette_bytes(palette), repeat(0x2A, 768));
        EXPECT_EQ(open_fd_count(), fds);
    }
    alarm(0);
}

}  // namespace
