// The PNG writer: what lands in the file, and that a failure leaves none.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "capture/shot.h"
#include "support/child_process.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

// Makes a graphics frame whose errors would show. A pixel's index is i * 7 + i / 320 cut to a
// byte, so the start of row 1 holds 2241, which is 193 after the cut, and neighbouring rows never
// match. Palette entries 64 apart share a colour, so only the indexes tell such pixels apart.
std::unique_ptr<pc::ScanFrame> pattern_frame(int height)
{
    auto frame = std::make_unique<pc::ScanFrame>();
    frame->graphics = true;
    frame->width = 320;
    frame->height = height;
    for (int i = 0; i < 320 * height; ++i) frame->pixels[i] = uint8_t(i * 7 + i / 320);
    for (int i = 0; i < 256; ++i) {
        frame->palette[i][0] = uint8_t(i & 63);
        frame->palette[i][1] = uint8_t((i * 5) & 63);
        frame->palette[i][2] = uint8_t(63 - (i & 63));
    }
    return frame;
}

// Fills the two low bits with the two high ones, for a value of 0 to 63: 21 gives 84 + 1 = 85 and
// 63 gives 252 + 3 = 255.
uint8_t widened(int six) { return uint8_t((six << 2) | (six >> 4)); }

// The process id in the directory's name keeps tests run in parallel processes apart. TearDown
// runs after a failed ASSERT too, so each test starts with an empty directory and can check the
// exact list of files.
class ShotTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(testing::TempDir()) / ("shot_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Nothing but the finished files: no temporary left beside them.
    std::vector<std::string> files() const { return file_names(dir_); }

    fs::path dir_;
};

TEST_F(ShotTest, WritesAnIndexedPictureWithTheDacAsPalette)
{
    for (int height : {200, 240}) {
        const auto frame = pattern_frame(height);
        const std::string path = dir_ / ("frame" + std::to_string(height) + ".png");
        std::string reason;
        ASSERT_TRUE(shot_write_png(path, *frame, reason)) << reason;

        PngPicture png;
        ASSERT_TRUE(png_read_indexed(path, png));
        EXPECT_EQ(png.width, 320);
        EXPECT_EQ(png.height, height);
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
        // Compares indexes, not colours, over just the rows that this height shows.
        EXPECT_EQ(png.pixels, std::vector<uint8_t>(frame->pixels, frame->pixels + 320 * height));
        ASSERT_EQ(png.palette.size(), 256u);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(png.palette[i][0], widened(i & 63)) << i;
            EXPECT_EQ(png.palette[i][1], widened((i * 5) & 63)) << i;
            EXPECT_EQ(png.palette[i][2], widened(63 - (i & 63))) << i;
        }
    }
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(ShotTest, SixBitValuesSpreadOverTheWholeByte)
{
    auto frame = pattern_frame(200);
    // A plain shift by two would give 252 for 63, 168 for 42 and 84 for 21, so each of these three
    // tells it from the full spread.
    frame->palette[0][0] = 0;
    frame->palette[0][1] = 63;
    frame->palette[0][2] = 42;
    frame->palette[1][0] = 21;
    const std::string path = dir_ / "ends.png";
    std::string reason;
    ASSERT_TRUE(shot_write_png(path, *frame, reason)) << reason;
    PngPicture png;
    ASSERT_TRUE(png_read_indexed(path, png));
    EXPECT_EQ(png.palette[0], (std::array<uint8_t, 3>{0, 255, 170}));
    EXPECT_EQ(png.palette[1][0], 85);
}

TEST_F(ShotTest, ReplacesAnOlderFileWhole)
{
    const std::string path = dir_ / "again.png";
    std::string reason;
    // The taller picture goes first, so the height read back shows which of the two is in the
    // file.
    ASSERT_TRUE(shot_write_png(path, *pattern_frame(240), reason));
    ASSERT_TRUE(shot_write_png(path, *pattern_frame(200), reason));
    PngPicture png;
    ASSERT_TRUE(png_read_indexed(path, png));
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(files(), std::vector<std::string>{"again.png"});
}

TEST_F(ShotTest, AFailureSaysWhyAndLeavesNoFile)
{
    std::string reason;
    EXPECT_FALSE(shot_write_png((dir_ / "missing" / "x.png").string(), *pattern_frame(200), reason));
    EXPECT_EQ(reason, "No such file or directory");

    // A directory in the way.
    fs::create_directory(dir_ / "taken.png");
    fs::create_directory(dir_ / "taken.png" / "inside");
    // Drops the message of the first failure, so that the check below sees only what this call
    // wrote.
    reason.clear();
    EXPECT_FALSE(shot_write_png((dir_ / "taken.png").string(), *pattern_frame(200), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(files(), std::vector<std::string>{"taken.png"});
}

// Shots land where any whole file does: through a link into the file it
// names, never over a device or a FIFO, and under the longest name the
// file system takes.
TEST_F(ShotTest, GoesWhereAWholeFileGoes)
{
    std::string reason;
    // The link is relative and real.png does not exist yet: the write has to create it beside the
    // link, and leave the link itself a link.
    fs::create_symlink("real.png", dir_ / "link.png");
    ASSERT_TRUE(shot_write_png((dir_ / "link.png").string(), *pattern_frame(200), reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    PngPicture png;
    EXPECT_TRUE(png_read_indexed((dir_ / "real.png").string(), png));

    // Nobody reads this FIFO, so a plain blocking open for writing would hang here instead of
    // failing.
    ASSERT_EQ(mkfifo((dir_ / "fifo.png").c_str(), 0600), 0);
    EXPECT_FALSE(shot_write_png((dir_ / "fifo.png").string(), *pattern_frame(200), reason));
    EXPECT_EQ(reason, "not a regular file");
    EXPECT_FALSE(shot_write_png("/dev/null", *pattern_frame(200), reason));
    EXPECT_EQ(reason, "not a regular file");
    // A run as root could rename a file over the device, so the refusal alone is not enough.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // 251 + 4 makes 255 bytes, the usual limit for one name. A temporary named by adding to the
    // target's name would not fit.
    const std::string longest = std::string(251, 'a') + ".png";
    ASSERT_TRUE(shot_write_png((dir_ / longest).string(), *pattern_frame(200), reason)) << reason;
    EXPECT_EQ(files(), (std::vector<std::string>{longest, "fifo.png", "link.png", "real.png"}));
}

TEST_F(ShotTest, TextModeHasNoPictureToWrite)
{
    // Left at its defaults, where pattern_frame sets graphics to true.
    pc::ScanFrame text;
    std::string reason;
    EXPECT_FALSE(shot_write_png(dir_ / "text.png", text, reason));
    EXPECT_TRUE(files().empty());
}

}  // namespace
