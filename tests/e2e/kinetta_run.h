// What kinetta's screen must show, worked out from the rules and the inputs
// alone: the tile table and its size tests over a picture decoded by the
// tests' own reader, and a runner of the headless program whose 320 x 240
// shots are read back and compared with that model (same_pixels and
// same_palette of the viewer's model fit any frame 320 pixels wide).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"
#include "support/child_process.h"
#include "support/png_read.h"

namespace e2e {

constexpr int KW = 320;
constexpr int KH = 240;

// A tile key as the script presses it and the tile's corner in the picture.
struct KinettaKey {
    const char* name;  // script key name (lower case)
    char character;    // as the program sees it, upper case
    int src_x, src_y;
};

inline const std::vector<KinettaKey>& kinetta_keys()
{
    static const std::vector<KinettaKey> keys = {
        {"1", '1', 0, 0},   {"2", '2', 64, 0},   {"3", '3', 128, 0},   {"4", '4', 192, 0},
        {"q", 'Q', 0, 64},  {"w", 'W', 64, 64},  {"e", 'E', 128, 64},  {"r", 'R', 192, 64},
        {"a", 'A', 0, 128}, {"s", 'S', 64, 128}, {"d", 'D', 128, 128}, {"f", 'F', 192, 128},
        {"z", 'Z', 0, 192}, {"x", 'X', 64, 192}, {"c", 'C', 128, 192}, {"v", 'V', 192, 192},
    };
    return keys;
}

inline const KinettaKey& kinetta_key(char character)
{
    for (const KinettaKey& k : kinetta_keys())
        if (k.character == character) return k;
    throw std::runtime_error(std::string("no tile key ") + character);
}

// A sheet file as kinetta must read it: the picture, and the header's xmax
// and ymax that the size tests look at.
struct KinettaSheet {
    Picture picture;
    int xmax = 0, ymax = 0;
};

inline KinettaSheet kinetta_sheet(const std::string& file)
{
    KinettaSheet s;
    s.picture = decode_pcx(file);
    if (file.size() >= 12) {
        auto s16 = [&](size_t at) { return int(int16_t(uint16_t(uint8_t(file[at]) | (uint8_t(file[at + 1]) << 8)))); };
        s.xmax = s16(8);
        s.ymax = s16(10);
    }
    return s;
}

// The screen: colour 0 but for the tile last drawn at the top left. A tile
// is drawn when the picture reaches its right and bottom edges, from source
// rows 256 apart, unless those rows would reach past the picture's pixels.
class KinettaScreen {
public:
    explicit KinettaScreen(KinettaSheet sheet) : sheet_(std::move(sheet)), pixels_(size_t(KW) * KH, 0) {}

    // Whether the tile key draws, by the size test alone.
    bool passes_size_test(char character) const
    {
        const KinettaKey& k = kinetta_key(character);
        return sheet_.xmax >= k.src_x + 63 && sheet_.ymax >= k.src_y + 63;
    }

    // Carries out a tile key; true when it draws.
    bool key(char character)
    {
        const KinettaKey& k = kinetta_key(character);
        const Picture& p = sheet_.picture;
        const size_t last = size_t(k.src_y + 63) * 256 + size_t(k.src_x + 63);
        if (!passes_size_test(character) || last >= p.pixels.size()) return false;
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c)
                pixels_[size_t(r) * KW + size_t(c)] = p.pixels[size_t(k.src_y + r) * 256 + size_t(k.src_x + c)];
        return true;
    }

    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    KinettaSheet sheet_;
    std::vector<uint8_t> pixels_;
};

struct KinettaRun {
    ChildResult result;
    std::string dir;

    std::string shot_path(int frame) const { return dir + "/f" + std::to_string(frame) + ".png"; }

    PngPicture shot(int frame) const
    {
        PngPicture p;
        const bool ok = png_read_indexed(shot_path(frame), p);
        EXPECT_TRUE(ok) << "no shot of frame " << frame << " in " << dir;
        if (ok) {
            EXPECT_EQ(p.width, KW);
            EXPECT_EQ(p.height, KH);
        }
        if (!ok || p.width != KW || p.height != KH) p.pixels.assign(size_t(KW) * KH, 0);
        p.palette.resize(256);
        return p;
    }
};

inline std::vector<std::string> kinetta_argv(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {KINETTA_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// A fresh directory holding sheet.pcx (or `sheet_name`) and script.txt.
inline std::string kinetta_dir(const std::string& tag, const std::string& sheet_bytes, const Script& script,
                               const std::string& sheet_name = "sheet.pcx")
{
    const std::string dir = make_temp_dir(tag);
    write_file(dir + "/" + sheet_name, sheet_bytes);
    write_file(dir + "/script.txt", script.text());
    return dir;
}

// Runs `kinetta --headless [options] --script script.txt sheet.pcx` there.
inline KinettaRun run_kinetta(const std::string& tag, const std::string& sheet_bytes, const Script& script,
                              const std::vector<std::string>& options = {},
                              const std::string& sheet_name = "sheet.pcx")
{
    KinettaRun run;
    run.dir = kinetta_dir(tag, sheet_bytes, script, sheet_name);
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--script", "script.txt", sheet_name});
    ChildOptions child;
    child.working_dir = run.dir;
    child.timeout_s = 60;
    run.result = run_child(kinetta_argv(args), child);
    EXPECT_FALSE(run.result.timed_out) << tag;
    return run;
}

}  // namespace e2e
