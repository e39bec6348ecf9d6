// The headless host end to end: the real probe program run with scripts,
// its shots read back. The probe draws its input state every frame: a bar
// at the top red while Space is down (green otherwise), a white 10 x 10
// square at the pointer, a lamp at (0, 190) yellow while the left button
// is down (grey otherwise), and a yellow 8 x 8 mark from (0, 20) on, 10
// pixels apart, for each press of Space its loop has seen, on blue.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

constexpr int BLUE = 1, GREEN = 2, RED = 4, GREY = 7, YELLOW = 14, WHITE = 15;

class HeadlessProbe : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("headless"); }

    ChildResult run(const std::string& script, std::vector<std::string> args = {},
                    std::vector<std::string> host = {"--headless"})
    {
        write_file(dir_ + "/script.txt", script);
        std::vector<std::string> argv = {KTV_PROBE_BIN};
        argv.insert(argv.end(), host.begin(), host.end());
        argv.insert(argv.end(), {"--script", "script.txt"});
        argv.insert(argv.end(), args.begin(), args.end());
        ChildOptions options;
        options.working_dir = dir_;
        options.timeout_s = 20;
        return run_child(argv, options);
    }

    // The colour index at (x, y) of a shot; -1 when the shot is missing.
    int pixel(const std::string& shot, int x, int y) const
    {
        PngPicture png;
        if (!png_read_indexed(dir_ + "/" + shot, png)) return -1;
        return png.pixels[size_t(y) * size_t(png.width) + size_t(x)];
    }

    bool exists(const std::string& shot) const { return fs::exists(dir_ + "/" + shot); }

    std::string dir_;
};

// Input due at frame 10 is delivered before the program sees retrace 10
// begin, but the frame it presented at retrace 10 was drawn before: only
// frame 11 shows it.
TEST_F(HeadlessProbe, InputDueAtFrameNIsFirstVisibleInFrameNPlusOne)
{
    const struct {
        const char* what;
        const char* input;
        int x, y, before, after;
    } cases[] = {
        {"key", "key down space", 100, 5, GREEN, RED},
        {"mouse move", "mouse move 100 50", 105, 55, BLUE, WHITE},
        {"click, pointer", "click 200 120", 205, 125, BLUE, WHITE},
        {"click, button", "click 200 120", 5, 195, GREY, YELLOW},
    };
    for (const auto& c : cases) {
        const ChildResult r = run(std::string("at 10\n") + c.input +
                                  "\nshot f10.png\nwait 1\nshot f11.png\nwait 1\nshot f12.png\n"
                                  "wait 1\nkey tap esc\nwait 5\n");
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "probe: done\n") << c.what;
        EXPECT_EQ(pixel("f10.png", c.x, c.y), c.before) << c.what;
        EXPECT_EQ(pixel("f11.png", c.x, c.y), c.after) << c.what;
    }
    // The click's release came at frame 11, so frame 12 shows the button up.
    EXPECT_EQ(pixel("f12.png", 5, 195), GREY);
}

TEST_F(HeadlessProbe, KeysWithPrefixesAndRawBytesReachTheHandler)
{
    const ChildResult r = run(
        "wait 2\nkey down kp_enter\nkey down space\nwait 1\nkey up kp_enter\nwait 1\nshot held.png\n"
        "bytes B9\nwait 1\nshot released.png\nwait 1\nkey down scan 01\nwait 3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pixel("held.png", 50, 5), RED);
    EXPECT_EQ(pixel("released.png", 50, 5), GREEN);
}

// The window test counts taps by these marks. A press and release within
// one retrace comes and goes before the loop looks, and is not seen.
TEST_F(HeadlessProbe, ThePressMarksCountThePressesTheLoopSaw)
{
    const ChildResult r = run("wait 2\nkey tap space\nwait 2\nkey tap space\nwait 2\nbytes 39 B9\n"
                              "wait 2\nkey tap space\nwait 2\nshot p.png\nwait 1\nkey tap esc\nwait 5\n");
    EXPECT_EQ(r.status, 0) << r.err;
    for (int mark = 0; mark < 3; ++mark) EXPECT_EQ(pixel("p.png", 10 * mark + 4, 24), YELLOW) << mark;
    EXPECT_EQ(pixel("p.png", 34, 24), BLUE);
}

TEST_F(HeadlessProbe, TheSameScriptGivesByteIdenticalShots)
{
    const std::string script =
        "wait 3\nmouse move 40 60\nwait 2\nshot a.png\nclick 300 180\nkey down space\n"
        "wait 1\nshot b.png\nat 30\nshot c.png\n";
    std::string first[3];
    ASSERT_EQ(run(script).status, 3);
    const char* names[3] = {"a.png", "b.png", "c.png"};
    for (int i = 0; i < 3; ++i) first[i] = file_bytes(dir_ + "/" + names[i]);
    for (const char* name : names) fs::remove(dir_ + "/" + name);
    ASSERT_EQ(run(script).status, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(first[i].empty()) << names[i];
        EXPECT_EQ(file_bytes(dir_ + "/" + names[i]), first[i]) << names[i];
    }
    EXPECT_NE(first[0], first[1]);
}

TEST_F(HeadlessProbe, AScriptThatRunsOutEndsTheRunWithStatus3)
{
    const ChildResult r = run("wait 10\nshot last.png\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("probe: the script ended at frame 10 with the program still running"), std::string::npos)
        << r.err;
    // The shots of the last frame are still taken.
    EXPECT_TRUE(exists("last.png"));
}

TEST_F(HeadlessProbe, WithoutAScriptTheFirstRetraceEndsTheRun)
{
    ChildOptions options;
    options.working_dir = dir_;
    options.timeout_s = 20;
    const ChildResult r = run_child({KTV_PROBE_BIN, "--headless"}, options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
}

TEST_F(HeadlessProbe, QuitEndsTheProgramAfterTheShotsOfItsFrame)
{
    const ChildResult r = run("wait 5\nshot q.png\nquit\nwait 100\nshot never.png\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // ended at once: the program's own shutdown did not run
    EXPECT_TRUE(exists("q.png"));
    EXPECT_FALSE(exists("never.png"));
    EXPECT_NE(r.err.find("probe: shot 'never.png' at frame 105: not taken, the run ended at frame 5\n"),
              std::string::npos)
        << r.err;
}

// A program that ends by itself before a shot's frame: the shot is named on
// standard error, not silently missing.
TEST_F(HeadlessProbe, ShotsAfterTheProgramEndedAreReportedNotTaken)
{
    const ChildResult r = run("wait 4\nshot before.png\nwait 1\nkey down esc\nwait 40\nshot after.png\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "probe: done\n");
    EXPECT_TRUE(exists("before.png"));
    EXPECT_FALSE(exists("after.png"));
    EXPECT_NE(r.err.find("probe: shot 'after.png' at frame 45: not taken, the run ended at frame "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("before.png"), std::string::npos) << r.err;
}

TEST_F(HeadlessProbe, ShotPaletteIsTheBiosDefaultWidenedToEightBits)
{
    ASSERT_EQ(run("wait 2\nshot p.png\n").status, 3);
    PngPicture png;
    ASSERT_TRUE(png_read_indexed(dir_ + "/p.png", png));
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 256u);
    // The sixteen EGA colours (six-bit 0, 21, 42, 63) and the grey ramp.
    const int ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    auto widened = [](int v) { return uint8_t((v << 2) | (v >> 4)); };
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(png.palette[size_t(i)],
                  (std::array<uint8_t, 3>{widened(ega[i][0]), widened(ega[i][1]), widened(ega[i][2])}))
            << i;
        EXPECT_EQ(png.palette[size_t(16 + i)],
                  (std::array<uint8_t, 3>{widened(grey[i]), widened(grey[i]), widened(grey[i])}))
            << 16 + i;
    }
    EXPECT_EQ(pixel("p.png", 160, 150), BLUE);
}

TEST_F(HeadlessProbe, AShotThatCannotBeWrittenIsReportedAndTheRunGoesOn)
{
    const ChildResult r = run("wait 2\nshot nodir/x.png\nwait 1\nshot ok.png\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("probe: shot 'nodir/x.png' at frame 2: cannot write: No such file or directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(exists("ok.png"));
}

// A batch run must be able to tell: a shot not written turns the 0 of a
// normal end into 4, whether the program ended itself or the script quit.
TEST_F(HeadlessProbe, AShotThatCannotBeWrittenEndsANormalRunWithStatus4)
{
    const struct {
        const char* how;
        const char* script;
        const char* out;
    } cases[] = {
        {"esc", "wait 2\nshot nodir/x.png\nwait 1\nkey tap esc\nwait 5\n", "probe: done\n"},
        {"quit", "wait 2\nshot nodir/x.png\nquit\n", ""},
    };
    for (const auto& c : cases) {
        const ChildResult r = run(c.script);
        EXPECT_EQ(r.status, 4) << c.how << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.how;
        EXPECT_EQ(r.err, "probe: shot 'nodir/x.png' at frame 2: cannot write: No such file or directory\n") << c.how;
    }
}

// The BIOS keyboard handler turns the scan codes into the key buffer that
// DOS 08h reads: ASCII, and 0 then the scan code for an extended key.
TEST_F(HeadlessProbe, TextModeReadsTypedKeysThroughDos)
{
    const ChildResult r = run("wait 1\nshot t.png\ntype a\nkey tap f1\nwait 3\n", {"text"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "probe: read 97 0 59\n");
    EXPECT_NE(r.err.find("probe: shot 't.png' at frame 1: text mode, nothing shown\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(exists("t.png"));
}

TEST_F(HeadlessProbe, TypeUsesShiftForCapitalsAndSymbols)
{
    const ChildResult r = run("type A!\"\nwait 3\n", {"text"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "probe: read 65 33 34\n");
}

// Without a display the text-mode paths work as ever; the run fails only
// when the program first sets a graphics mode, with one line that says so
// and gives the reason in brackets, whether SDL is told which driver to use
// or left to pick one itself (it then falls back on drivers that draw
// nowhere, which are no display), or cannot be loaded at all.
TEST_F(HeadlessProbe, WithoutADisplayTextModeRunsAndGraphicsSaysUseHeadless)
{
    const struct {
        const char* what;
        std::vector<std::string> env;
        const char* reason;  // nullptr: SDL's own words
    } cases[] = {
        {"x11 named", {"SDL_VIDEODRIVER=x11"}, nullptr},
        {"SDL's own choice", {}, nullptr},
        {"no SDL", {std::string("LD_PRELOAD=") + KTV_NO_DLOPEN_LIB}, "no library here"},
    };
    for (const auto& c : cases) {
        // A machine with a DRM device may show the window on its console.
        if (c.env.empty() && fs::exists("/dev/dri")) continue;
        SCOPED_TRACE(c.what);
        ChildOptions options;
        options.working_dir = dir_;
        options.timeout_s = 20;
        options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"};
        options.env = c.env;

        const ChildResult usage = run_child({KTV_PROBE_BIN, "bogus"}, options);
        EXPECT_EQ(usage.status, 1) << c.what;
        EXPECT_EQ(usage.out, "usage: probe [text]\n") << c.what;

        write_file(dir_ + "/type.txt", "type xyz\nwait 2\n");
        const ChildResult typed = run_child({KTV_PROBE_BIN, "--script", "type.txt", "text"}, options);
        EXPECT_EQ(typed.status, 0) << c.what << ": " << typed.err;
        EXPECT_EQ(typed.out, "probe: read 120 121 122\n") << c.what;

        const ChildResult graphics = run_child({KTV_PROBE_BIN}, options);
        EXPECT_EQ(graphics.status, 2) << c.what;
        EXPECT_EQ(graphics.out, "") << c.what;
        const std::string start = "probe: no display (", end = "); use --headless\n";
        ASSERT_GT(graphics.err.size(), start.size() + end.size()) << graphics.err;
        EXPECT_EQ(graphics.err.substr(0, start.size()), start) << graphics.err;
        EXPECT_EQ(graphics.err.substr(graphics.err.size() - end.size()), end) << graphics.err;
        EXPECT_EQ(graphics.err.find('\n'), graphics.err.size() - 1) << "one line: " << graphics.err;
        if (c.reason != nullptr) {
            EXPECT_EQ(graphics.err, start + c.reason + end);
        }

        // With a script the same line comes first, and the shots that never
        // stood a chance are not listed under it.
        write_file(dir_ + "/shots.txt", "wait 5\nshot a.png\n");
        const ChildResult scripted = run_child({KTV_PROBE_BIN, "--script", "shots.txt"}, options);
        EXPECT_EQ(scripted.status, 2) << c.what;
        EXPECT_EQ(scripted.err, graphics.err) << c.what;
    }
}

}  // namespace
