// The screen recorder's word on a recording it cannot keep: one that saw
// no picture, and one that could not take its name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/screen_recorder.h"
#include "platform/pc.h"
#include "platform/vga_ports.h"
#include "support/child_process.h"
#include "support/gif_read.h"

namespace {

namespace fs = std::filesystem;

TEST(ScreenRecorder, SaysWhyARecordingIsNotKept)
{
    const struct {
        bool graphics;
        const char* name;
        const char* message;
    } cases[] = {
        {false, "text.gif", "probe: rec at frame 4: nothing recorded: no picture was shown\n"},
        {true, "taken.gif", "probe: rec at frame 4: cannot write: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir("recorder");
        pc::machine_reset(pc::MachineConfig{});
        if (c.graphics) {
            PcRegs regs;
            regs.ax = 0x13;
            pc_interrupt(0x10, regs);
        }
        ScreenRecorder recorder("probe");
        ASSERT_TRUE(recorder.start(dir + "/" + c.name, GifRegion{}, 1, "rec", 1));
        // A folder that takes the name while the recording runs: the rename fails.
        fs::create_directories(fs::path(dir) / "taken.gif" / "inside");
        for (uint64_t frame = 1; frame <= 3; ++frame) recorder.frame_shown(frame);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(recorder.stop(4));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(file_names(dir), std::vector<std::string>{"taken.gif"});
    }
}

// The display as a player must show it: each pixel's colour, widened.
std::vector<uint8_t> display_rgb()
{
    auto frame = std::make_unique<pc::ScanFrame>();
    pc::scanout(*frame);
    std::vector<uint8_t> rgb;
    for (int i = 0; i < frame->width * frame->height; ++i)
        for (int c = 0; c < 3; ++c) rgb.push_back(pc::dac_eight_bits(frame->palette[frame->pixels[i]][c]));
    return rgb;
}

TEST(ScreenRecorder, TheWholeDisplayIsEveryPictureItShowed)
{
    // A program's frame copies, as vga_present makes them, of pictures each
    // held three frames, so that each is a GIF frame of its own: a tile
    // drawn, a row at the bottom, much of the picture, the first picture
    // again, the tile again
    // over it, a colour changed, a byte stored another way, the start
    // address moved and back, and a picture in other indexes that looks the
    // same. The recorder scans again only the rows the platform says
    // changed, and takes a new picture's other rows from the one before:
    // every picture must come out whole.
    using namespace vga_ports;
    const std::string dir = make_temp_dir("recorder-whole");
    pc::machine_reset(pc::MachineConfig{});
    set_mode(0x13);
    Mode13hFrame drawn;
    std::vector<uint8_t>& bytes = drawn.bytes;
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 320 / 5 + i / 320 / 3);
    const std::vector<uint8_t> first = bytes;
    const std::vector<std::function<void()>> steps = {
        [] {},
        [&] { drawn.paint(62, 41, 64, 64, 200); },
        [&] { drawn.paint(0, 199, 3, 1, 201); },
        [&] { drawn.paint(0, 120, 320, 60, 207); },
        [&] { bytes = first; },
        [&] { drawn.paint(62, 41, 64, 64, 200); },
        [] { port_out(0x3C8, 200); for (int c = 0; c < 3; ++c) port_out(0x3C9, 63); },
        [&] { bytes[7 * 320 + 5] = 202; vram_write(7 * 320 + 5, 202); },
        [] { set_start(80); },
        [] { set_start(0); },
        // Two entries of one colour: a square drawn in the one; the tile on
        // and off; the square drawn in the other, which looks the same; the
        // tile on again, which looks as a picture seen before and is not;
        // then the second entry's colour changes, and the square with it.
        [] { for (int entry : {203, 204}) { port_out(0x3C8, uint8_t(entry)); for (int c = 0; c < 3; ++c) port_out(0x3C9, uint8_t(10 * c + 10)); } },
        [&] { drawn.paint(250, 150, 20, 20, 204); },
        [&] { drawn.paint(62, 41, 64, 64, 200); },
        [&] { for (int y = 41; y < 105; ++y) std::memcpy(bytes.data() + y * 320 + 62, first.data() + y * 320 + 62, 64); },
        [&] { drawn.paint(250, 150, 20, 20, 203); },
        [&] { drawn.paint(62, 41, 64, 64, 200); },
        [] { port_out(0x3C8, 203); for (int c = 0; c < 3; ++c) port_out(0x3C9, uint8_t(c == 0 ? 63 : 0)); },
    };
    ScreenRecorder recorder("probe");
    run_to_display_start();
    ASSERT_TRUE(recorder.start(dir + "/whole.gif", GifRegion{}, 1, "rec", pc::frame_count()));
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& step : steps) {
        step();
        for (int held = 0; held < 3; ++held) {
            drawn.present();
            run_to_display_start();
            recorder.frame_shown(pc::frame_count());
        }
        // A picture that looks as the one before is not a GIF frame of its own.
        if (expected.empty() || display_rgb() != expected.back()) expected.push_back(display_rgb());
    }
    ASSERT_TRUE(recorder.stop(pc::frame_count()));
    GifAnimation gif;
    std::string reason;
    ASSERT_TRUE(gif_read(dir + "/whole.gif", gif, reason)) << reason;
    const std::vector<GifShown> shown = gif_shown(gif);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(shown[i].rgb == expected[i]) << "picture " << i;
}

}  // namespace
