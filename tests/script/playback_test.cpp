// The playback as a link over any back end: the back end takes its turn
// first at each retrace and at each frame shown, the script's input, shots
// and recordings follow, its `quit` goes to whoever runs it, and the end of
// the run finishes and reports what is left, once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"
#include "script/playback.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// What the keyboard handler on vector 9 took from port 60h, in order.
std::vector<uint8_t> keyboard_bytes;

void keyboard_handler()
{
    keyboard_bytes.push_back(port_in(0x60));
    port_out(0x20, 0x20);
}

uint64_t quit_at = 0;

void note_quit(uint64_t frame) { quit_at = frame; }

// A back end with a user of its own, who presses A at frame 2, and a note
// of whether the script's shot was on disk when the frame came to it.
class UserBackend final : public pc::HostLink {
public:
    explicit UserBackend(std::string shot) : shot_(std::move(shot)) {}

    void retrace_start(uint64_t frame) override
    {
        if (frame != 2) return;
        const uint8_t a = 0x1E;
        pc::kbc_push(&a, 1);
    }

    void display_start(uint64_t frame) override
    {
        if (frame == 2) shot_before_backend_ = fs::exists(shot_);
    }

    void video_mode_set(uint8_t mode, bool) override { modes.push_back(mode); }

    std::vector<uint8_t> modes;
    bool shot_before_backend_ = true;

private:
    std::string shot_;
};

class PlaybackTest : public testing::Test {
protected:
    void SetUp() override { power_on(); }

    void TearDown() override { pc::host_attach(nullptr); }

    void power_on()
    {
        pc::host_attach(nullptr);
        pc::machine_reset(pc::MachineConfig{});
        keyboard_bytes.clear();
        quit_at = 0;
        pc_set_vector(9, keyboard_handler);
        dir_ = make_temp_dir("playback");
    }

    // The playback of `text` over `backend`, attached to the machine.
    std::unique_ptr<ScriptPlayback> play(const std::string& text, std::unique_ptr<pc::HostLink> backend)
    {
        ScriptError error;
        EXPECT_TRUE(script_parse(text, script_, error)) << error.message;
        auto playback = play_script_over(std::move(backend), script_, "probe", note_quit);
        pc::host_attach(playback.get());
        return playback;
    }

    static void set_mode_13h()
    {
        PcRegs regs;
        regs.ax = 0x13;
        pc_interrupt(0x10, regs);
    }

    // Frames first..last as the clock shows them, each retrace's input
    // taken by the handler at once.
    static void show_frames(pc::HostLink& link, uint64_t first, uint64_t last)
    {
        for (uint64_t frame = first; frame <= last; ++frame) {
            link.retrace_start(frame);
            interrupts_enable();
            link.display_start(frame);
        }
    }

    std::string dir_;
    Script script_;
};

TEST_F(PlaybackTest, TheBackEndGoesFirstAndTheScriptFollows)
{
    const std::string shot = dir_ + "/two.png";
    auto owned = std::make_unique<UserBackend>(shot);
    UserBackend& backend = *owned;
    auto playback = play("wait 2\nkey down space\nshot " + shot + "\nquit\nwait 5\n", std::move(owned));
    set_mode_13h();
    EXPECT_EQ(backend.modes, std::vector<uint8_t>{0x13}) << "the mode goes on to the back end";

    show_frames(*playback, 1, 1);
    EXPECT_TRUE(keyboard_bytes.empty());
    EXPECT_EQ(quit_at, 0u);
    show_frames(*playback, 2, 2);
    EXPECT_EQ(keyboard_bytes, (std::vector<uint8_t>{0x1E, 0x39})) << "the user's A, then the script's Space";
    EXPECT_FALSE(backend.shot_before_backend_) << "the back end shows the frame before its shot is taken";
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(quit_at, 2u) << "the quit comes after the frame's shots";
}

// Whatever ends the run: the open recording kept, the recordings and shots
// the run never reached named (the shots only when the run asks for them),
// and nothing more at a second call.
TEST_F(PlaybackTest, TheEndOfTheRunFinishesTheRecordingAndNamesWhatNeverCame)
{
    const struct {
        bool report_shots;
        const char* said;
    } cases[] = {
        {true,
         "probe: record 'late.gif' at frame 14: not started, the run ended at frame 3\n"
         "probe: shot 'late.png' at frame 14: not taken, the run ended at frame 3\n"},
        {false, "probe: record 'late.gif' at frame 14: not started, the run ended at frame 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report_shots);
        power_on();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        auto playback = play("wait 1\nrecord open.gif\nwait 3\nrecord stop\nwait 10\nshot late.png\n"
                             "record late.gif\nwait 2\n",
                             std::make_unique<UserBackend>(""));
        set_mode_13h();
        show_frames(*playback, 1, 3);
        EXPECT_FALSE(fs::exists(dir_ + "/open.gif")) << "the recording is still being written";

        testing::internal::CaptureStderr();
        playback->run_ending(3, c.report_shots);
        playback->run_ending(3, c.report_shots);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(file_names(dir_), std::vector<std::string>{"open.gif"});
    }
}

// What could not be written is output lost; what had nothing to write, or
// what the run never came to, is not. gone/ goes away before the run ends,
// with the recording's temporary file in it.
TEST_F(PlaybackTest, OutputIsLostOnlyWhenAShotOrARecordingCannotBeWritten)
{
    const struct {
        const char* what;
        const char* script;
        bool graphics;
        bool lost;
    } cases[] = {
        {"all written", "wait 1\nshot a.png\nrecord r.gif\nwait 2\nrecord stop\n", true, false},
        {"a shot", "wait 1\nshot missing/a.png\nwait 2\n", true, true},
        {"a recording's start", "wait 1\nrecord missing/r.gif\nwait 2\n", true, true},
        {"a recording's end", "wait 1\nrecord gone/r.gif\nwait 2\n", true, true},
        {"a shot in text mode", "wait 1\nshot a.png\nwait 2\n", false, false},
        {"a recording of text mode", "wait 1\nrecord r.gif\nwait 2\n", false, false},
        {"what the run never came to", "wait 9\nshot late.png\nrecord late.gif\nwait 2\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        power_on();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        fs::create_directory(dir_ + "/gone");
        auto playback = play(c.script, std::make_unique<UserBackend>(""));
        if (c.graphics) set_mode_13h();
        testing::internal::CaptureStderr();
        show_frames(*playback, 1, 3);
        fs::remove_all(dir_ + "/gone");
        playback->run_ending(3, true);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(playback->output_lost(), c.lost) << said;
        EXPECT_EQ(said.find("cannot write") != std::string::npos, c.lost) << said;
    }
}

}  // namespace
