// What ktv's screen must show, worked out from the rules and the inputs
// alone: a PCX reader of the tests' own (for the committed panel art and for
// expectations of odd files), a model of the control panel as the selection
// and the pointer leave it, a script builder, and a runner of the headless
// program whose shots are read back and compared with the model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/panel_layout.h"
#include "support/pcx_fixture.h"
#include "support/png_read.h"

namespace e2e {

using namespace panel_layout;

constexpr int W = 320;
constexpr int H = 200;
// The first frame the main loop presents: frame 1 is the black fade, frame 2
// the composed panel, frames 3..22 the fade-in.
constexpr int FIRST_LOOP_FRAME = 23;
const std::string FPU_LINE = "Math Co-Processor Detected\n";

inline const TileKey& tile_named(const std::string& name)
{
    for (const TileKey& t : TILE_KEYS)
        if (name == t.name) return t;
    throw std::runtime_error("no tile key " + name);
}

inline std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A picture as the rules of the format give it: version 5, one plane of 8
// bits, a window of at most 2^28 pixels; the stream read as rows of
// bytes_per_line bytes when that is more than the width (the rest of each
// row dropped), run-length coded unless the encoding is 0, into pixels
// that start as 255; the palette the file's last 768 bytes shifted right
// by two.
struct Picture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;  // 768 six-bit values
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Picture decode_pcx(const std::string& file)
{
    Picture p;
    if (file.size() < 128 + 768 || uint8_t(file[1]) != 5) return p;
    if (uint8_t(file[65]) > 1 || uint8_t(file[3]) != 8) return p;
    auto u16 = [&](size_t at) { return int(uint8_t(file[at]) | (uint8_t(file[at + 1]) << 8)); };
    auto s16 = [&](size_t at) { return int(int16_t(uint16_t(u16(at)))); };
    p.width = s16(8) - s16(4) + 1;
    p.height = s16(10) - s16(6) + 1;
    if (p.width <= 0 || p.height <= 0 || int64_t(p.width) * p.height > (int64_t(1) << 28)) return p;
    const size_t row_bytes = size_t(std::max(u16(66), p.width));
    const bool raw = file[2] == 0;
    std::vector<uint8_t> stream(row_bytes * size_t(p.height), 255);
    size_t at = 128;
    uint8_t value = 0;
    int remaining = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
        if (remaining > 0) {
            --remaining;
        } else {
            if (at >= file.size()) break;
            const uint8_t b = uint8_t(file[at++]);
            if (raw || b < 0xC0) {
                value = b;
            } else {
                if (at >= file.size()) break;
                value = uint8_t(file[at++]);
                remaining = std::max(int(b & 0x3F), 1) - 1;
            }
        }
        stream[i] = value;
    }
    for (int y = 0; y < p.height; ++y)
        p.pixels.insert(p.pixels.end(), stream.begin() + long(y * row_bytes), stream.begin() + long(y * row_bytes) + p.width);
    p.palette.resize(768);
    for (size_t i = 0; i < 768; ++i) p.palette[i] = uint8_t(uint8_t(file[file.size() - 768 + i]) >> 2);
    p.ok = true;
    return p;
}

inline Picture picture_of(const PcxFixture& f)
{
    Picture p;
    p.ok = true;
    p.width = f.width;
    p.height = f.height;
    p.pixels = f.pixels;
    p.palette.resize(768);
    for (size_t i = 0; i < 768; ++i) p.palette[i] = uint8_t(f.palette[i] >> 2);
    return p;
}

// A sheet for the tests: every 64 x 64 tile of the 512 x 384 sheet looks
// different, and inside a tile the values run both ways, so a tile taken
// from the wrong place or a row or column off shows. The palette spans
// every six-bit value, with the two low bits of the file's bytes set now
// and then so that only the shift can bring them back.
inline PcxFixture test_sheet(int width, int height, int seed = 0)
{
    PcxFixture f;
    f.width = width;
    f.height = height;
    f.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint8_t(x * 3 + y * 5 + (x / 64) * 41 + (y / 64) * 71 + seed * 17);
    f.palette.resize(768);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const int v = (i * 5 + c * 21 + seed) % 64;
            f.palette[size_t(i * 3 + c)] = uint8_t((v << 2) | ((i + c) & 3));
        }
    return f;
}

// The control panel art as committed, decoded here.
inline const Picture& panel_art()
{
    static const Picture art = decode_pcx(read_file(std::string(KTV_SOURCE_DIR) + "/viewer/art/panel.pcx"));
    return art;
}

inline void xor_rect(std::vector<uint8_t>& frame, const Rect& r)
{
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) frame[size_t(y) * W + size_t(x)] ^= 0x0F;
}

// The speed dial's needle. It points from the dial's centre (17,125) at the
// angle of speed x 6.283184 / 70 radians, 10 pixels long, in colour
// 15 - speed / 7.
constexpr int START_SPEED = 10;
inline std::pair<int, int> needle_end(int speed)
{
    const double a = speed * 6.283184 / 70.0;
    return {int(std::sin(a) * 10.0 + 17.0), int(std::cos(a) * 10.0 + 125.0)};
}
inline uint8_t needle_colour(int speed) { return uint8_t(15 - speed / 7); }

// The pixels of a line as the nearest pixels to the ideal line: along its
// long axis one pixel per step, across it the ideal position rounded, a
// half rounded away from the upper end point (the end the line is drawn
// from).
inline std::vector<std::pair<int, int>> line_pixels(int x1, int y1, int x2, int y2)
{
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = std::abs(x2 - x1), dy = y2 - y1, sx = x2 < x1 ? -1 : 1;
    const int major = std::max(dx, dy), minor = std::min(dx, dy);
    std::vector<std::pair<int, int>> p;
    for (int k = 0; k <= major; ++k) {
        const int across = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
        if (dx >= dy) p.emplace_back(x1 + sx * k, y1 + across);
        else p.emplace_back(x1 + sx * across, y1 + k);
    }
    return p;
}

inline std::vector<std::pair<int, int>> needle_pixels(int speed)
{
    const auto [x, y] = needle_end(speed);
    return line_pixels(17, 125, x, y);
}

// The panel as it must be shown: the art with its pointer corner blanked,
// the tile view (the art's until a tile key), the thumbnail with the
// current quadrant's outline, the highlights, and the pointer on top.
class PanelModel {
public:
    explicit PanelModel(Picture sheet) : sheet_(std::move(sheet)) {}

    // A quadrant or tile key carried out; any other key changes nothing.
    void key(int32_t k)
    {
        if (k >= 2 && k <= 5) quadrant_ = k - 2;
        if (const TileKey* t = tile_key(k)) {
            tile_ = k;
            tile_x_ = 256 * (quadrant_ % 2) + 64 * t->column;
            tile_y_ = 192 * (quadrant_ / 2) + 64 * t->row;
        }
    }
    void quit_pressed() { quit_ = true; }
    void pointer(int x, int y)
    {
        pointer_ = true;
        px_ = x;
        py_ = y;
    }
    void no_pointer() { pointer_ = false; }
    // The speed the dial shows; the old needle is erased to colour 0.
    void set_speed(int speed)
    {
        if (speed == speed_) return;
        erased_.push_back(speed_);
        speed_ = speed;
    }
    // The frames before the main loop's first pass show no needle.
    void without_needle() { needle_ = false; }
    // A button highlight set or, the second time, removed.
    void toggle(const Rect& r)
    {
        for (auto it = lit_.begin(); it != lit_.end(); ++it)
            if (it->x0 == r.x0 && it->y0 == r.y0 && it->x1 == r.x1 && it->y1 == r.y1) {
                lit_.erase(it);
                return;
            }
        lit_.push_back(r);
    }

    int quadrant() const { return quadrant_; }
    int32_t tile() const { return tile_; }
    int speed() const { return speed_; }

    uint8_t sheet_at(int x, int y) const
    {
        return x < sheet_.width && y < sheet_.height ? sheet_.at(x, y) : 0;
    }

    std::vector<uint8_t> frame() const
    {
        const Picture& art = panel_art();
        std::vector<uint8_t> f = art.pixels;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 13; ++x) f[size_t(y) * W + size_t(x)] = 0;
        if (needle_) {
            for (int s : erased_)
                for (const auto& [x, y] : needle_pixels(s)) f[size_t(y) * W + size_t(x)] = 0;
            for (const auto& [x, y] : needle_pixels(speed_)) f[size_t(y) * W + size_t(x)] = needle_colour(speed_);
        }
        if (tile_ != 0)
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) f[size_t(41 + y) * W + size_t(62 + x)] = sheet_at(tile_x_ + x, tile_y_ + y);
        for (int ty = 0; ty < 96; ++ty)
            for (int tx = 0; tx < 128; ++tx) f[size_t(41 + ty) * W + size_t(136 + tx)] = sheet_at(4 * tx, 4 * ty);
        const Rect& o = QUADRANT_OUTLINE[quadrant_];
        for (int y = o.y0; y <= o.y1; ++y)
            for (int x = o.x0; x <= o.x1; ++x)
                if (x == o.x0 || x == o.x1 || y == o.y0 || y == o.y1) f[size_t(y) * W + size_t(x)] = 255;
        xor_rect(f, QUADRANT_BUTTON[quadrant_]);
        if (const TileKey* t = tile_key(tile_)) xor_rect(f, t->button);
        if (quit_) xor_rect(f, QUIT_BUTTON);
        for (const Rect& r : lit_) xor_rect(f, r);
        if (pointer_)
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 13; ++x) {
                    const uint8_t v = art.at(x, y);
                    if (v != 0 && px_ + x < W && py_ + y < H) f[size_t(py_ + y) * W + size_t(px_ + x)] = v;
                }
        return f;
    }

private:
    Picture sheet_;
    int quadrant_ = 0;
    int32_t tile_ = 0;
    int tile_x_ = 0, tile_y_ = 0;
    bool quit_ = false;
    int speed_ = START_SPEED;
    bool needle_ = true;
    std::vector<int> erased_;
    std::vector<Rect> lit_;
    bool pointer_ = false;
    int px_ = 0, py_ = 0;
};

// Script lines by frame, written out in frame order with shots after the
// events of their frame.
class Script {
public:
    Script& at(int frame, const std::string& line)
    {
        events_[frame].push_back(line);
        last_ = std::max(last_, frame);
        return *this;
    }
    Script& shot(int frame)
    {
        shots_[frame] = true;
        last_ = std::max(last_, frame);
        return *this;
    }
    Script& shots(int from, int to)
    {
        for (int f = from; f <= to; ++f) shot(f);
        return *this;
    }
    // Esc at `frame` and time enough for the fade-out after it.
    Script& quit_at(int frame)
    {
        at(frame, "key tap esc");
        end_ = std::max(end_, frame + 60);
        return *this;
    }
    Script& end_at(int frame)
    {
        end_ = std::max(end_, frame);
        return *this;
    }
    std::string text() const
    {
        std::ostringstream out;
        std::map<int, bool> frames;
        for (const auto& [f, lines] : events_) frames[f] = true;
        for (const auto& [f, on] : shots_) frames[f] = true;
        for (const auto& [f, on] : frames) {
            out << "at " << f << "\n";
            if (auto e = events_.find(f); e != events_.end())
                for (const std::string& line : e->second) out << line << "\n";
            if (shots_.count(f) != 0) out << "shot f" << f << ".png\n";
        }
        if (end_ > last_) out << "at " << end_ << "\n";
        return out.str();
    }

private:
    std::map<int, std::vector<std::string>> events_;
    std::map<int, bool> shots_;
    int last_ = 0, end_ = 0;
};

struct KtvRun {
    ChildResult result;
    std::string dir;

    PngPicture shot(int frame) const
    {
        PngPicture p;
        const bool ok = png_read_indexed(dir + "/f" + std::to_string(frame) + ".png", p);
        EXPECT_TRUE(ok) << "no shot of frame " << frame << " in " << dir;
        if (ok) {
            EXPECT_EQ(p.width, W);
            EXPECT_EQ(p.height, H);
            EXPECT_EQ(p.palette.size(), 256u);
        }
        if (!ok || p.width != W || p.height != H) p.pixels.assign(size_t(W) * H, 0);
        p.palette.resize(256);
        return p;
    }
};

// Runs `ktv --headless [options] --script script.txt sheet.pcx` in a fresh
// directory holding the sheet's bytes under that name (or `sheet_name`).
inline KtvRun run_ktv(const std::string& tag, const std::string& sheet_bytes, const Script& script,
                   const std::vector<std::string>& options = {}, const std::string& sheet_name = "sheet.pcx")
{
    KtvRun run;
    run.dir = make_temp_dir(tag);
    write_file(run.dir + "/" + sheet_name, sheet_bytes);
    write_file(run.dir + "/script.txt", script.text());
    std::vector<std::string> argv = {KTV_BIN, "--headless"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--script", "script.txt", sheet_name});
    ChildOptions child;
    child.working_dir = run.dir;
    child.timeout_s = 60;
    run.result = run_child(argv, child);
    EXPECT_FALSE(run.result.timed_out) << tag;
    return run;
}

// The whole frame against the model, naming the first pixels that differ.
inline ::testing::AssertionResult same_pixels(const std::vector<uint8_t>& expected, const PngPicture& shot)
{
    if (shot.pixels.size() != expected.size()) return ::testing::AssertionFailure() << "no picture";
    int bad = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == shot.pixels[i]) continue;
        if (bad == 0) result = ::testing::AssertionFailure();
        if (bad < 6)
            result << " (" << i % W << "," << i / W << ") expected " << int(expected[i]) << " shown "
                   << int(shot.pixels[i]) << ";";
        ++bad;
    }
    if (bad > 0) result << " " << bad << " pixels differ";
    return result;
}

// What ktv says once on standard error when a sheet's entries 0..31 are not
// the panel's own colours, as the tests' sheets' are not.
inline std::string panel_note(const std::string& sheet_name)
{
    return "ktv: " + sheet_name +
           ": the panel is drawn with this sheet's palette entries 0-31, which are not the panel's own colours; "
           "--panel-colours keeps entries 0-31 for the panel\n";
}

// A six-bit DAC value as a shot's PLTE holds it when no sheet gave the
// entry that colour.
inline uint8_t eight_bit(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// The shot's colours in the six bits the DAC holds: whether an entry shows
// a sheet's own eight bits or the widened value, its top six bits are the
// DAC's. The tests of the eight bits compare those whole.
inline ::testing::AssertionResult same_palette(const std::vector<uint8_t>& six_bit, const PngPicture& shot)
{
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            if (shot.palette[size_t(i)][size_t(c)] >> 2 != six_bit[size_t(i * 3 + c)])
                return ::testing::AssertionFailure()
                       << "entry " << i << " component " << c << ": expected " << int(six_bit[size_t(i * 3 + c)])
                       << " in six bits, shown " << int(shot.palette[size_t(i)][size_t(c)]);
    return ::testing::AssertionSuccess();
}

// Quadrant 4 and its tile C, then quadrant 1 and its Q, picked one after
// another, with the frames to shoot: the first pass, after each pair.
inline Script panel_script()
{
    Script script;
    script.at(30, "key tap 4").at(32, "key tap c").at(34, "key tap 1").at(36, "key tap q");
    script.shot(FIRST_LOOP_FRAME).shot(33).shot(37).quit_at(40);
    return script;
}

// One input at a frame and what it does to the panel from the next frame on.
struct Event {
    int frame;
    std::string line;  // the script line
    std::function<void(PanelModel&)> effect;
};

// Runs the events and shoots every frame from `from` to `to`; each shot must
// be the model after the events due before its frame. The run goes on to
// `end` (default: `to`), for scripts that quit.
inline KtvRun check_frames(const std::string& tag, const PcxFixture& sheet, const std::vector<Event>& events,
                        const PanelModel& initial, int from, int to,
                        const std::vector<std::string>& options = {}, int end = 0)
{
    Script script;
    for (const Event& e : events) script.at(e.frame, e.line);
    script.shots(from, to).end_at(end);
    KtvRun run = run_ktv(tag, pcx_fixture_bytes(sheet), script, options);
    for (int frame = from; frame <= to; ++frame) {
        PanelModel model = initial;
        for (const Event& e : events)
            if (e.frame < frame && e.effect) e.effect(model);
        EXPECT_TRUE(same_pixels(model.frame(), run.shot(frame))) << tag << ": frame " << frame;
    }
    return run;
}

inline Event tap(int frame, const std::string& name, int32_t key)
{
    return {frame, "key tap " + name, [key](PanelModel& m) { m.key(key); }};
}

inline Event move(int frame, int x, int y)
{
    return {frame, "mouse move " + std::to_string(x) + " " + std::to_string(y),
            [x, y](PanelModel& m) { m.pointer(x, y); }};
}

// A click that must carry out `key` (0: no command).
inline Event click(int frame, int x, int y, int32_t key)
{
    return {frame, "click " + std::to_string(x) + " " + std::to_string(y), [x, y, key](PanelModel& m) {
                m.pointer(x, y);
                m.key(key);
            }};
}

}  // namespace e2e
