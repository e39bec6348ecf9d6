// The screen recorder's word on a recording it cannot keep: one that saw
// no picture, and one that could not take its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/screen_recorder.h"
#include "platform/pc.h"
#include "support/child_process.h"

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

}  // namespace
