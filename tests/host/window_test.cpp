// The SDL window for real: the probe runs under Xvfb, xdotool types and
// clicks into its window, and screenshots of the X screen show what the
// probe drew from that input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pcx/pcx.h"
#include "support/child_process.h"
#include "support/gif_read.h"
#include "support/pcx_fixture.h"
#include "support/png_read.h"
#include "support/saved_session.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// The probe's colours through the BIOS palette, six bits widened to eight.
constexpr Rgb BLUE = {0, 0, 170}, GREEN = {0, 170, 0}, RED = {170, 0, 0};
constexpr Rgb GREY = {170, 170, 170}, YELLOW = {255, 255, 85}, WHITE = {255, 255, 255};

constexpr double PATIENCE_S = 10;  // for anything to happen; never reached when all is well

bool close_to(const Rgb& a, const Rgb& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 8) return false;
    return true;
}

// Polls `done` until it holds or patience runs out.
bool eventually(const std::function<bool()>& done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(PATIENCE_S);
    while (std::chrono::steady_clock::now() < give_up) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// A child process that is ended, whatever happens to the test, when its
// owner goes out of scope.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& out_path, const std::string& err_path, const std::string& working_dir = "")
    {
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0) _exit(126);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            dup2(in, STDIN_FILENO);
            setpgid(0, 0);
            for (const std::string& e : env) putenv(strdup(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return true;
    }

    // True once the process has ended; its status then in `status`.
    bool ended(int& status)
    {
        if (pid_ <= 0) return true;
        int w = 0;
        if (waitpid(pid_, &w, WNOHANG) != pid_) return false;
        pid_ = -1;
        status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
        status = status_;
        return true;
    }

    void stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int w = 0;
        if (!eventually([&] { return waitpid(pid_, &w, WNOHANG) == pid_; })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &w, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        xvfb_ = find_on_path("Xvfb");
        xdotool_ = find_on_path("xdotool");
        import_ = find_on_path("import");
        if (xvfb_.empty() || xdotool_.empty() || import_.empty())
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        dir_ = make_temp_dir("window");
        ASSERT_TRUE(start_display());
    }

    // An X server on a display it chooses itself (-displayfd), so tests run
    // side by side never race for the same number; it writes the number to
    // the pipe once clients can connect.
    bool start_display()
    {
        int ready[2];
        if (pipe(ready) != 0) return false;
        const bool started = xserver_.start({xvfb_, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                             "1024x768x24", "-nolisten", "tcp"},
                                            {}, dir_ + "/xvfb.out", dir_ + "/xvfb.err");
        close(ready[1]);
        std::string number;
        if (started) {
            pollfd wait_for = {ready[0], POLLIN, 0};
            char c = 0;
            while (poll(&wait_for, 1, int(PATIENCE_S * 1000)) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
                number += c;
        }
        close(ready[0]);
        if (number.empty()) return false;
        display_ = "DISPLAY=:" + number;
        return true;
    }

    ChildResult x_tool(std::vector<std::string> argv)
    {
        ChildOptions options;
        options.env = {display_};
        options.timeout_s = PATIENCE_S;
        return run_child(argv, options);
    }

    ChildResult xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), xdotool_);
        return x_tool(args);
    }

    // The colour on the X screen at a pixel of the probe's 320 x 200 screen,
    // the picture filling the window's 4:3 rectangle.
    bool screen_shows(int px, int py, const Rgb& colour)
    {
        const std::string shot = dir_ + "/screen.png";
        if (x_tool({import_, "-window", "root", "png24:" + shot}).status != 0) return false;
        PngPicture picture;
        if (!png_read_rgb(shot, picture)) return false;
        const int x = win_x_ + (2 * px + 1) * win_w_ / 640;
        const int y = win_y_ + (2 * py + 1) * win_h_ / 400;
        if (x >= picture.width || y >= picture.height) return false;
        return close_to(png_rgb_at(picture, x, y), colour);
    }

    // The middle of what is drawn on the X screen, when anything is.
    bool drawn_middle(int& x, int& y)
    {
        const std::string shot = dir_ + "/screen.png";
        if (x_tool({import_, "-window", "root", "png24:" + shot}).status != 0) return false;
        PngPicture picture;
        if (!png_read_rgb(shot, picture)) return false;
        int x0 = picture.width, y0 = picture.height, x1 = -1, y1 = -1;
        for (int py = 0; py < picture.height; ++py)
            for (int px = 0; px < picture.width; ++px)
                if (!close_to(png_rgb_at(picture, px, py), Rgb{0, 0, 0})) {
                    x0 = std::min(x0, px), y0 = std::min(y0, py);
                    x1 = std::max(x1, px), y1 = std::max(y1, py);
                }
        x = (x0 + x1) / 2;
        y = (y0 + y1) / 2;
        return x1 >= 0;
    }

    bool read_geometry(const std::string& window)
    {
        const ChildResult r = xdotool({"getwindowgeometry", "--shell", window});
        std::stringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") win_x_ = value;
            if (key == "Y") win_y_ = value;
            if (key == "WIDTH") win_w_ = value;
            if (key == "HEIGHT") win_h_ = value;
        }
        return r.status == 0 && win_w_ > 0 && win_h_ > 0;
    }

    // How often the host has said `text` on the standard error of the run
    // open_window started with `tag`.
    int times_said(const std::string& tag, const std::string& text) const
    {
        const std::string err = file_bytes(dir_ + "/" + tag + ".err");
        int times = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++times;
        return times;
    }

    // Window coordinates of the centre of a probe screen pixel.
    std::vector<std::string> at_pixel(int px, int py) const
    {
        return {std::to_string((2 * px + 1) * win_w_ / 640), std::to_string((2 * py + 1) * win_h_ / 400)};
    }

    bool point_at(const std::string& window, int px, int py)
    {
        std::vector<std::string> move = {"mousemove", "--window", window};
        for (const std::string& c : at_pixel(px, py)) move.push_back(c);
        return xdotool(move).status == 0;
    }

    // Starts `argv` on the X display in the test's directory, its output in
    // <dir>/<tag>.out and .err, and finds its window by title; empty when it
    // never showed one.
    std::string open_window(Process& program, const std::vector<std::string>& argv,
                            const std::string& tag, const std::string& title)
    {
        if (!program.start(argv, {display_, "SDL_VIDEODRIVER=x11"}, dir_ + "/" + tag + ".out",
                           dir_ + "/" + tag + ".err", dir_))
            return "";
        const ChildResult found = xdotool({"search", "--sync", "--name", title});
        if (found.status != 0) return "";
        const std::string window = found.out.substr(0, found.out.find('\n'));
        return read_geometry(window) ? window : "";
    }

    std::string xvfb_, xdotool_, import_, dir_, display_;
    Process xserver_;
    int win_x_ = 0, win_y_ = 0, win_w_ = 0, win_h_ = 0;
};

TEST_F(WindowTest, TheProbeSeesTheUsersKeysAndMouseAndEndsOnEsc)
{
    Process probe;
    const std::string window = open_window(probe, {KTV_PROBE_BIN}, "probe", "^probe$");
    ASSERT_FALSE(window.empty()) << file_bytes(dir_ + "/probe.err");
    // The largest whole multiple of 320 x 240 that fits 1024 x 768.
    EXPECT_EQ(win_w_, 960);
    EXPECT_EQ(win_h_, 720);
    ASSERT_TRUE(eventually([&] { return screen_shows(100, 5, GREEN) && screen_shows(100, 100, BLUE); }));

    std::vector<std::string> move = {"mousemove", "--window", window};
    for (const std::string& c : at_pixel(100, 50)) move.push_back(c);
    ASSERT_EQ(xdotool(move).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(105, 55, WHITE); }));

    // Without a window manager the focus follows the pointer; ask anyway.
    xdotool({"windowfocus", window});
    ASSERT_EQ(xdotool({"keydown", "space"}).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(200, 5, RED); }));
    ASSERT_EQ(xdotool({"keyup", "space"}).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(200, 5, GREEN); }));

    ASSERT_EQ(xdotool({"mousedown", "1"}).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(5, 195, YELLOW); }));
    ASSERT_EQ(xdotool({"mouseup", "1"}).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(5, 195, GREY); }));

    // Held until the probe has seen it: its loop looks at the key table once
    // a frame, and a press and release in one frame would pass unseen.
    ASSERT_EQ(xdotool({"keydown", "Escape"}).status, 0);
    int status = -1;
    EXPECT_TRUE(eventually([&] { return probe.ended(status); }));
    xdotool({"keyup", "Escape"});
    EXPECT_EQ(status, 0) << file_bytes(dir_ + "/probe.err");
    EXPECT_EQ(file_bytes(dir_ + "/probe.out"), "probe: done\n");
}

// xdotool's `key` presses and releases within a few milliseconds, quicker
// than a frame: the window must still show each tap to the program's
// once-a-frame look at its keys, sent to the window or typed at the focus.
TEST_F(WindowTest, TapsQuickerThanAFrameStillReachTheProgram)
{
    Process probe;
    const std::string window = open_window(probe, {KTV_PROBE_BIN}, "probe", "^probe$");
    ASSERT_FALSE(window.empty()) << file_bytes(dir_ + "/probe.err");
    ASSERT_TRUE(eventually([&] { return screen_shows(100, 5, GREEN) && screen_shows(4, 24, BLUE); }));
    // The pointer in the window, away from the marks, and the focus there.
    std::vector<std::string> move = {"mousemove", "--window", window};
    for (const std::string& c : at_pixel(200, 120)) move.push_back(c);
    ASSERT_EQ(xdotool(move).status, 0);
    xdotool({"windowfocus", window});

    const std::vector<std::vector<std::string>> taps = {
        {"key", "--window", window, "space"}, {"key", "--window", window, "space"},
        {"key", "space"}, {"key", "space"},
    };
    for (const auto& tap : taps) ASSERT_EQ(xdotool(tap).status, 0);
    const int marks = int(taps.size());
    EXPECT_TRUE(eventually([&] { return screen_shows(10 * (marks - 1) + 4, 24, YELLOW); }));
    for (int mark = 0; mark < marks; ++mark) EXPECT_TRUE(screen_shows(10 * mark + 4, 24, YELLOW)) << mark;
    EXPECT_TRUE(screen_shows(10 * marks + 4, 24, BLUE));

    // The probe ends on the press: the release may find its window gone.
    xdotool({"key", "--window", window, "Escape"});
    int status = -1;
    EXPECT_TRUE(eventually([&] { return probe.ended(status); }));
    EXPECT_EQ(status, 0) << file_bytes(dir_ + "/probe.err");
    EXPECT_EQ(file_bytes(dir_ + "/probe.out"), "probe: done\n");
}

// F12 records the display, the whole of it at scale 2, into a file named
// for the program and the time in the working directory, says so, and
// never reaches the program: the probe's lamp for keys it has no use for
// stays off while F12 is held, and lights for another key. Shift+F12 does
// the same for the program's view alone, at scale 4, into a file of its own.
TEST_F(WindowTest, F12RecordsTheDisplayAndShiftF12TheViewIntoGifsAndNeitherReachesTheProgram)
{
    Process probe;
    const std::string window = open_window(probe, {KTV_PROBE_BIN}, "probe", "^probe$");
    ASSERT_FALSE(window.empty()) << file_bytes(dir_ + "/probe.err");
    ASSERT_TRUE(eventually([&] { return screen_shows(100, 5, GREEN) && screen_shows(315, 195, GREY); }));
    ASSERT_TRUE(point_at(window, 200, 120));
    xdotool({"windowfocus", window});
    const auto said = [&](const std::string& text) { return times_said("probe", text); };

    ASSERT_EQ(xdotool({"keydown", "F12"}).status, 0);
    EXPECT_TRUE(eventually([&] { return said("probe: recording the display to " + dir_ + "/probe-") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(screen_shows(315, 195, GREY));
    ASSERT_EQ(xdotool({"keyup", "F12"}).status, 0);
    ASSERT_EQ(xdotool({"keydown", "a"}).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(315, 195, RED); }));
    ASSERT_EQ(xdotool({"keyup", "a"}).status, 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(315, 195, GREY); }));
    ASSERT_EQ(xdotool({"key", "F12"}).status, 0);
    EXPECT_TRUE(eventually([&] { return said("probe: recorded ") == 1; }));

    ASSERT_EQ(xdotool({"keydown", "shift"}).status, 0);
    ASSERT_EQ(xdotool({"keydown", "F12"}).status, 0);
    EXPECT_TRUE(eventually([&] {
        return said("probe: recording the view to " + dir_ + "/probe-view-") == 1 && said("(Shift+F12 stops)") == 1;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(screen_shows(315, 195, GREY));
    ASSERT_EQ(xdotool({"keyup", "F12"}).status, 0);
    ASSERT_EQ(xdotool({"keyup", "shift"}).status, 0);
    ASSERT_EQ(xdotool({"key", "shift+F12"}).status, 0);
    EXPECT_TRUE(eventually([&] { return said("probe: recorded ") == 2; }));

    // A second recording, still open when the program ends: kept.
    ASSERT_EQ(xdotool({"key", "F12"}).status, 0);
    EXPECT_TRUE(eventually([&] { return said("(F12 stops)") == 2; }));
    ASSERT_EQ(xdotool({"keydown", "Escape"}).status, 0);
    int status = -1;
    EXPECT_TRUE(eventually([&] { return probe.ended(status); }));
    xdotool({"keyup", "Escape"});
    EXPECT_EQ(status, 0) << file_bytes(dir_ + "/probe.err");

    std::vector<std::string> gifs, view_gifs;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().filename();
        if (name.rfind("probe-view-", 0) == 0) view_gifs.push_back(name);
        else if (name.rfind("probe-", 0) == 0) gifs.push_back(name);
    }
    std::sort(gifs.begin(), gifs.end());
    ASSERT_EQ(gifs.size(), 2u) << file_bytes(dir_ + "/probe.err");
    ASSERT_EQ(view_gifs.size(), 1u) << file_bytes(dir_ + "/probe.err");
    {
        SCOPED_TRACE(view_gifs[0]);
        EXPECT_TRUE(std::regex_match(view_gifs[0], std::regex(R"(probe-view-\d{8}-\d{6}\.gif)")));
        GifAnimation gif;
        std::string reason;
        ASSERT_TRUE(gif_read(dir_ + "/" + view_gifs[0], gif, reason)) << reason;
        EXPECT_EQ(gif.width, 256);
        EXPECT_EQ(gif.height, 256);
        ASSERT_FALSE(gif.frames.empty());
        // The probe's view from (96, 0) as a player shows it: the green key
        // bar, 10 rows, over the blue background, each pixel four by four.
        for (const GifShown& f : gif_shown(gif)) {
            ASSERT_EQ(f.rgb.size(), 256u * 256u * 3);
            for (const int y : {0, 39, 40, 255})
                for (const int x : {0, 255}) {
                    const size_t at = 3 * (size_t(y) * 256 + size_t(x));
                    EXPECT_EQ((Rgb{f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]}), y < 40 ? GREEN : BLUE) << x << "," << y;
                }
        }
    }
    for (const std::string& name : gifs) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(probe-\d{8}-\d{6}(-\d+)?\.gif)")));
        GifAnimation gif;
        std::string reason;
        ASSERT_TRUE(gif_read(dir_ + "/" + name, gif, reason)) << reason;
        EXPECT_EQ(gif.width, 640);
        EXPECT_EQ(gif.height, 400);
        EXPECT_TRUE(gif.loops_forever);
        ASSERT_FALSE(gif.frames.empty());
        // The probe's background, blue, in every frame as a player shows
        // it, twice as large.
        for (const GifShown& f : gif_shown(gif)) {
            ASSERT_EQ(f.rgb.size(), 640u * 400u * 3);
            for (const size_t at : {size_t(2 * 100) * 640 + 2 * 150, size_t(2 * 100 + 1) * 640 + 2 * 150 + 1})
                EXPECT_EQ((std::array<uint8_t, 3>{f.rgb[3 * at], f.rgb[3 * at + 1], f.rgb[3 * at + 2]}),
                          (std::array<uint8_t, 3>{0, 0, 170}));
            EXPECT_GE(f.delay, 2);
        }
    }
}

// The colour a DAC entry of a picture's palette shows on the X screen.
Rgb shown_colour(const PcxImage& picture, uint8_t index)
{
    Rgb c{};
    for (int i = 0; i < 3; ++i) {
        const uint8_t v = picture.palette.rgb[index * 3 + i];
        c[size_t(i)] = uint8_t((v << 2) | (v >> 4));
    }
    return c;
}

// A pixel of the tile view where tile W of the demo sheet looks unlike the
// panel's empty well, so its arrival shows.
bool tile_w_pixel(const PcxImage& sheet, const PcxImage& panel, int& dx, int& dy)
{
    const int sheet_width = sheet.header.xmax - sheet.header.xmin + 1;
    for (dy = 8; dy < 56; ++dy)
        for (dx = 8; dx < 56; ++dx) {
            const Rgb tile = shown_colour(sheet, sheet.pixels[dy * sheet_width + 64 + dx]);
            const Rgb well = shown_colour(sheet, panel.pixels[(41 + dy) * 320 + 62 + dx]);
            if (!close_to(tile, well)) return true;
        }
    return false;
}

TEST_F(WindowTest, KtvShowsTheDemoSheetAndAnswersKeysAndClicks)
{
    const std::string source = KTV_SOURCE_DIR;
    PcxImage sheet = {}, panel = {};
    ASSERT_EQ(pcx_load((source + "/examples/demo.pcx").c_str(), &sheet), 0);
    ASSERT_EQ(pcx_load((source + "/viewer/art/panel.pcx").c_str(), &panel), 0);
    int dx = 0, dy = 0;
    ASSERT_TRUE(tile_w_pixel(sheet, panel, dx, dy));
    // Quadrant button 2 pressed: its face through the highlight, in the
    // sheet's palette, which the panel is shown in.
    const int qx = 190, qy = 150;
    const Rgb q2_pressed = shown_colour(sheet, panel.pixels[qy * 320 + qx] ^ 0x0F);
    const Rgb q2_raised = shown_colour(sheet, panel.pixels[qy * 320 + qx]);
    ASSERT_FALSE(close_to(q2_pressed, q2_raised));

    Process ktv;
    const std::string window =
        open_window(ktv, {KTV_BIN, source + "/examples/demo.pcx"}, "ktv", "^ktv - .*demo.pcx$");
    ASSERT_FALSE(window.empty()) << file_bytes(dir_ + "/ktv.err");
    ASSERT_TRUE(eventually([&] { return screen_shows(qx, qy, q2_raised); }));

    xdotool({"windowfocus", window});
    ASSERT_EQ(xdotool({"keydown", "w"}).status, 0);
    const Rgb tile_colour = shown_colour(sheet, sheet.pixels[dy * (sheet.header.xmax + 1) + 64 + dx]);
    EXPECT_TRUE(eventually([&] { return screen_shows(62 + dx, 41 + dy, tile_colour); }));
    xdotool({"keyup", "w"});

    // Shift+F12 records the tile view alone, four times as large: tile W.
    ASSERT_EQ(xdotool({"key", "shift+F12"}).status, 0);
    EXPECT_TRUE(eventually([&] { return times_said("ktv", "ktv: recording the view to " + dir_ + "/ktv-view-") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xdotool({"key", "shift+F12"}).status, 0);
    EXPECT_TRUE(eventually([&] { return times_said("ktv", "ktv: recorded ") == 1; }));
    std::string view_gif;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().rfind("ktv-view-", 0) == 0) view_gif = entry.path();
    GifAnimation gif;
    std::string reason;
    ASSERT_TRUE(gif_read(view_gif, gif, reason)) << reason << ": " << file_bytes(dir_ + "/ktv.err");
    EXPECT_EQ(gif.width, 256);
    EXPECT_EQ(gif.height, 256);
    ASSERT_FALSE(gif.frames.empty());
    const int sheet_width = sheet.header.xmax - sheet.header.xmin + 1;
    int differing = 0;
    for (const GifShown& f : gif_shown(gif)) {
        ASSERT_EQ(f.rgb.size(), 256u * 256u * 3);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const size_t at = 3 * (size_t(y) * 256 + size_t(x));
                const Rgb tile = shown_colour(sheet, sheet.pixels[(y / 4) * sheet_width + 64 + x / 4]);
                differing += !close_to(Rgb{f.rgb[at], f.rgb[at + 1], f.rgb[at + 2]}, tile);
            }
    }
    EXPECT_EQ(differing, 0);

    ASSERT_TRUE(point_at(window, qx, qy));
    ASSERT_EQ(xdotool({"mousedown", "1"}).status, 0);
    // Look beside the pointer, which now covers the click's own pixel.
    EXPECT_TRUE(eventually([&] { return screen_shows(qx - 8, qy, q2_pressed); }));
    ASSERT_EQ(xdotool({"mouseup", "1"}).status, 0);

    // xdotool's `click` presses and releases within a frame, as a touchpad
    // tap does: each of two such clicks still selects its quadrant.
    for (const int x : {222, 254}) {
        SCOPED_TRACE("quick click at x " + std::to_string(x));
        const Rgb pressed = shown_colour(sheet, panel.pixels[qy * 320 + x] ^ 0x0F);
        ASSERT_TRUE(point_at(window, x, qy));
        ASSERT_EQ(xdotool({"click", "1"}).status, 0);
        EXPECT_TRUE(eventually([&] { return screen_shows(x - 8, qy, pressed); }));
    }
    EXPECT_TRUE(screen_shows(qx, qy, q2_raised));

    ASSERT_EQ(xdotool({"keydown", "Escape"}).status, 0);
    int status = -1;
    EXPECT_TRUE(eventually([&] { return ktv.ended(status); }));
    xdotool({"keyup", "Escape"});
    EXPECT_EQ(status, 0) << file_bytes(dir_ + "/ktv.err");
    const std::string out = file_bytes(dir_ + "/ktv.out");
    EXPECT_EQ(out.rfind("Math Co-Processor Detected\n", 0), 0u) << out;
    EXPECT_NE(out.find("and seperate it into 4 quadrants of 3x4 64x64 tiles.  This was used\n"), std::string::npos) << out;
    pcx_free(&sheet);
    pcx_free(&panel);
}

// ktv --watch in the window: the demo sheet copied beside the test,
// replaced by an editor's rename with one whose palette and pixels are
// all different; the thumbnail shows the new sheet in its own palette.
TEST_F(WindowTest, KtvWatchingItsSheetShowsEachSavedVersion)
{
    const std::string sheet_path = dir_ + "/sheet.pcx";
    write_file(sheet_path, file_bytes(std::string(KTV_SOURCE_DIR) + "/examples/demo.pcx"));
    PcxFixture next = pcx_fixture_pattern(512, 384);
    for (uint8_t& p : next.pixels) p = 7;
    for (size_t i = 0; i < next.palette.size(); ++i) next.palette[i] = uint8_t(255 - next.palette[i]);
    PcxImage old_sheet = {}, new_sheet = {};
    ASSERT_EQ(pcx_load(sheet_path.c_str(), &old_sheet), 0);
    write_file(dir_ + "/next.pcx", pcx_fixture_bytes(next));
    ASSERT_EQ(pcx_load((dir_ + "/next.pcx").c_str(), &new_sheet), 0);
    // A thumbnail pixel away from the pointer, which starts in the middle.
    const int tx = 140, ty = 45;
    const int sheet_width = old_sheet.header.xmax - old_sheet.header.xmin + 1;
    const Rgb before = shown_colour(old_sheet, old_sheet.pixels[4 * (ty - 41) * sheet_width + 4 * (tx - 136)]);
    const Rgb after = shown_colour(new_sheet, 7);
    ASSERT_FALSE(close_to(before, after));

    Process ktv;
    const std::string window = open_window(ktv, {KTV_BIN, "--watch", sheet_path}, "ktv", "^ktv - .*sheet.pcx$");
    ASSERT_FALSE(window.empty()) << file_bytes(dir_ + "/ktv.err");
    ASSERT_TRUE(eventually([&] { return screen_shows(tx, ty, before); }));
    ASSERT_EQ(std::rename((dir_ + "/next.pcx").c_str(), sheet_path.c_str()), 0);
    EXPECT_TRUE(eventually([&] { return screen_shows(tx, ty, after); }));

    xdotool({"windowfocus", window});
    ASSERT_EQ(xdotool({"keydown", "Escape"}).status, 0);
    int status = -1;
    EXPECT_TRUE(eventually([&] { return ktv.ended(status); }));
    xdotool({"keyup", "Escape"});
    EXPECT_EQ(status, 0) << file_bytes(dir_ + "/ktv.err");
    pcx_free(&old_sheet);
    pcx_free(&new_sheet);
}

// Started without a terminal, as from the desktop entry, a run that fails
// shows its messages in a box and waits until the user closes it; standard
// output has them as ever. The program never showed its window: whatever
// the X screen shows is the box.
TEST_F(WindowTest, ARunWithoutATerminalThatFailsShowsItsMessagesInABox)
{
    Process ktv;
    ASSERT_TRUE(ktv.start({KTV_BIN, dir_ + "/missing.pcx"}, {display_, "SDL_VIDEODRIVER=x11"}, dir_ + "/ktv.out",
                          dir_ + "/ktv.err", dir_));
    int x = 0, y = 0;
    ASSERT_TRUE(eventually([&] { return drawn_middle(x, y); })) << file_bytes(dir_ + "/ktv.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = -1;
    EXPECT_FALSE(ktv.ended(status)) << "ended before the box was closed";
    // Without a window manager the focus follows the pointer.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y)}).status, 0);
    ASSERT_EQ(xdotool({"key", "Return"}).status, 0);
    EXPECT_TRUE(eventually([&] { return ktv.ended(status); }));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(file_bytes(dir_ + "/ktv.out"), "Math Co-Processor Detected\n\nError loading " + dir_ + "/missing.pcx\n");
    EXPECT_FALSE(drawn_middle(x, y)) << "the box is gone";
}

// A script in the window ends the run as it does headless: its `quit`
// keeps the recording still open and names what the run never reached.
TEST_F(WindowTest, AScriptsQuitEndsTheRunAsItDoesHeadless)
{
    write_file(dir_ + "/script.txt",
               "wait 5\nrecord open.gif\nwait 10\nshot last.png\nquit\nwait 100\nrecord stop\nshot never.png\nrecord late.gif\n");
    Process probe;
    ASSERT_TRUE(probe.start({KTV_PROBE_BIN, "--script", "script.txt"}, {display_, "SDL_VIDEODRIVER=x11"},
                            dir_ + "/probe.out", dir_ + "/probe.err", dir_));
    int status = -1;
    ASSERT_TRUE(eventually([&] { return probe.ended(status); }));
    const std::string err = file_bytes(dir_ + "/probe.err");
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(file_bytes(dir_ + "/probe.out"), "") << "ended at once, before the probe's own end";
    // Under the sanitizers, their own summary of a window's libraries follows.
    const std::string said = "probe: record 'late.gif' at frame 115: not started, the run ended at frame 15\n"
                             "probe: shot 'never.png' at frame 115: not taken, the run ended at frame 15\n";
    EXPECT_EQ(err.substr(0, said.size()), said);
    PngPicture last;
    EXPECT_TRUE(png_read_indexed(dir_ + "/last.png", last));
    GifAnimation gif;
    std::string reason;
    ASSERT_TRUE(gif_read(dir_ + "/open.gif", gif, reason)) << reason;
    EXPECT_EQ(gif.width, 320);
    EXPECT_NEAR(gif.total_hundredths(), 11 * 100 / 70.086, 1) << "frames 5 to 15 at 70 Hz";
}

// Two recordings with the same frames, each in its place and colours,
// shown for the same time.
::testing::AssertionResult same_frames(const GifAnimation& a, const GifAnimation& b)
{
    if (a.frames.size() != b.frames.size())
        return ::testing::AssertionFailure() << a.frames.size() << " frames against " << b.frames.size();
    for (size_t i = 0; i < a.frames.size(); ++i) {
        const GifFrame &x = a.frames[i], &y = b.frames[i];
        if (x.left != y.left || x.top != y.top || x.width != y.width || x.height != y.height || x.pixels != y.pixels)
            return ::testing::AssertionFailure() << "frame " << i << " shows another picture";
        if (x.palette != y.palette) return ::testing::AssertionFailure() << "frame " << i << " in other colours";
        if (x.delay != y.delay)
            return ::testing::AssertionFailure() << "frame " << i << " lasts " << x.delay << " against " << y.delay;
    }
    return ::testing::AssertionSuccess();
}

// The saved session's notes of the window's recording key (F12 or
// Shift+F12) turned into the lines they give, the recording going to `path`.
std::string with_recorded(const std::string& saved, const std::string& key, const std::string& path)
{
    std::istringstream in(saved);
    std::string out;
    int notes = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t as = line.find(", as would: ");
        if (line.rfind("# " + key + ": ", 0) == 0 && as != std::string::npos) {
            line = std::regex_replace(line.substr(as + 12), std::regex("FILE"), path);
            ++notes;
        }
        out += line + "\n";
    }
    EXPECT_EQ(notes, 2) << saved;
    return out;
}

bool read_recording(const std::string& path, GifAnimation& gif)
{
    std::string reason;
    const bool read = gif_read(path, gif, reason);
    EXPECT_TRUE(read) << path << ": " << reason;
    return read;
}

// A person's session with ktv, saved with --save-script: a script in the
// window recording its start and pressing a key, then the person: a
// sequence recorded by keys, played and looped, sped up with a key held
// until it repeats and slowed again, quadrants clicked, the pointer moved,
// all of it recorded with F12, then the playback's tile view with
// Shift+F12. The saved script played headless, recording where the
// window's script, F12 and Shift+F12 did, gives the same GIFs, frame for
// frame and time for time; the program says the same, and F12 itself never
// appears in the file (Shift does, as the program's key).
TEST_F(WindowTest, AKtvSessionSavedInTheWindowReplaysHeadlessFrameForFrame)
{
    const std::string demo = std::string(KTV_SOURCE_DIR) + "/examples/demo.pcx";
    write_file(dir_ + "/start.txt", "at 1\nrecord start.gif\nat 40\nrecord stop\nkey tap 2\n");
    Process ktv;
    const std::string window =
        open_window(ktv, {KTV_BIN, "--script", "start.txt", "--save-script", "session.txt", demo}, "ktv",
                    "^ktv - .*demo.pcx$");
    ASSERT_FALSE(window.empty()) << file_bytes(dir_ + "/ktv.err");
    ASSERT_TRUE(point_at(window, 40, 40));
    xdotool({"windowfocus", window});
    const auto said = [&](const std::string& text) {
        return file_bytes(dir_ + "/ktv.err").find(text) != std::string::npos;
    };
    ASSERT_TRUE(wait_for_file(dir_ + "/start.gif", PATIENCE_S));

    ASSERT_EQ(xdotool({"key", "F12"}).status, 0);
    ASSERT_TRUE(eventually([&] { return said("(F12 stops)"); }));
    const std::vector<std::vector<std::string>> session = {
        {"key", "--delay", "40", "bracketright", "q", "w", "e", "r", "bracketleft", "p"},
        {"key", "Caps_Lock"},
        {"keydown", "equal"}, {"sleep", "0.8"}, {"keyup", "equal"},
        {"key", "--delay", "30", "minus", "minus"},
        {"mousemove", "--window", window, at_pixel(190, 150)[0], at_pixel(190, 150)[1]}, {"click", "1"},
        {"sleep", "0.2"},
        {"mousemove", "--window", window, at_pixel(222, 150)[0], at_pixel(222, 150)[1]}, {"click", "1"},
        {"mousemove", "--window", window, at_pixel(300, 20)[0], at_pixel(300, 20)[1]},
        {"sleep", "0.5"},
        {"key", "F12"},
        {"sleep", "0.1"},
        {"key", "shift+F12"},
        {"sleep", "0.5"},
        {"key", "shift+F12"},
    };
    for (const auto& step : session) ASSERT_EQ(xdotool(step).status, 0) << step[0];
    ASSERT_TRUE(eventually([&] { return said("(Shift+F12 stops)") && times_said("ktv", "ktv: recorded ") == 2; }));
    // Esc ends the playback, the next one the program.
    ASSERT_EQ(xdotool({"key", "Escape"}).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xdotool({"key", "Escape"}).status, 0);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return ktv.ended(status); }));
    EXPECT_EQ(status, 0) << file_bytes(dir_ + "/ktv.err");

    const std::string saved = file_bytes(dir_ + "/session.txt");
    EXPECT_EQ(saved.rfind("# ktv " + demo + "\n", 0), 0u) << saved;
    for (const char* line : {"\nat 40\nkey down 2\n", "\nkey down rbracket\n", "\nkey repeat equals\n",
                             "\nmouse down left\n", "\nquit\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    EXPECT_EQ(saved.find(" f12"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nrecord"), std::string::npos) << "a recording is no input:\n" << saved;
    std::string recording, view_recording;
    for (const std::string& name : file_names(dir_)) {
        if (name.rfind("ktv-view-", 0) == 0) view_recording = dir_ + "/" + name;
        else if (name.rfind("ktv-", 0) == 0) recording = dir_ + "/" + name;
    }
    ASSERT_FALSE(recording.empty());
    ASSERT_FALSE(view_recording.empty());

    const std::string recorded =
        with_recorded(with_recorded(saved, "F12", "replay.gif"), "Shift+F12", "replay-view.gif");
    const std::string replay_script =
        session_with(recorded, {{1, {"record replay-start.gif"}}, {40, {"record stop"}}});
    write_file(dir_ + "/replay.txt", replay_script);
    ChildOptions headless;
    headless.working_dir = dir_;
    const ChildResult replay = run_child({KTV_BIN, "--headless", "--script", "replay.txt", demo}, headless);
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, file_bytes(dir_ + "/ktv.out"));
    // The view changes only with the tile: a few frames in half a second.
    const struct {
        std::string window_gif, replay_gif;
        size_t frames_over;
    } recordings[] = {{dir_ + "/start.gif", dir_ + "/replay-start.gif", 10},
                      {recording, dir_ + "/replay.gif", 10},
                      {view_recording, dir_ + "/replay-view.gif", 2}};
    for (const auto& [window_gif, replay_gif, frames_over] : recordings) {
        SCOPED_TRACE(replay_gif);
        GifAnimation shown, replayed;
        ASSERT_TRUE(read_recording(window_gif, shown));
        ASSERT_TRUE(read_recording(replay_gif, replayed));
        EXPECT_GT(shown.frames.size(), frames_over);
        EXPECT_EQ(replayed.width, shown.width);
        EXPECT_EQ(replayed.height, shown.height);
        EXPECT_TRUE(same_frames(replayed, shown));
    }
}

}  // namespace
