// What ktv's auxiliary screens must show, from the rules and the committed
// pictures alone: the colour schemes over the panel model, the help and
// directory screens with the text of the glyph table, the palettes through
// the screens' half-DAC fades, and a runner whose working directory is a
// folder of the test's own.
#pragma once

#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"
#include "support/glyph_table.h"

namespace e2e {

constexpr int SCREEN_FADE = 30;

inline const Picture& help_art()
{
    static const Picture art = decode_pcx(read_file(std::string(KTV_SOURCE_DIR) + "/viewer/art/help.pcx"));
    return art;
}

inline const Picture& dir_art()
{
    static const Picture art = decode_pcx(read_file(std::string(KTV_SOURCE_DIR) + "/viewer/art/dir.pcx"));
    return art;
}

// A colour of the artwork in colour scheme `scheme`: ramp 1 (16..31) moved
// to ramp `scheme`, every other colour as it is.
inline uint8_t in_scheme(uint8_t v, int scheme) { return v / 16 == 1 ? uint8_t(scheme * 16 + v % 16) : v; }

struct Pointer {
    bool shown = false;
    int x = 0, y = 0;
};

inline Pointer pointer_at(int x, int y) { return Pointer{true, x, y}; }

inline uint8_t& pixel(std::vector<uint8_t>& frame, int x, int y) { return frame[size_t(y) * W + size_t(x)]; }

// The pointer as taken from the panel's corner in the scheme's colours:
// what comes out as colour 0 is not drawn.
inline void draw_pointer(std::vector<uint8_t>& frame, int scheme, const Pointer& p)
{
    if (!p.shown) return;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint8_t v = in_scheme(panel_art().at(x, y), scheme);
            if (v != 0 && p.x + x < W && p.y + y < H) pixel(frame, p.x + x, p.y + y) = v;
        }
}

inline bool in_rect(int x, int y, const Rect& r) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

// The directory screen's places.
constexpr Rect DIR_CLOSE_BUTTON = {110, 104, 129, 115};
constexpr Rect LIST_WELL = {59, 50, 107, 143};

// The panel of the model in a colour scheme. The thumbnail shows the sheet
// and the tile view what it held when the colours changed (the art's own
// tile view in the art's colours until a tile key), so neither moves.
inline std::vector<uint8_t> panel_frame(PanelModel model, int scheme, const Pointer& p,
                                        const std::vector<Rect>& highlights = {})
{
    model.no_pointer();
    std::vector<uint8_t> f = model.frame();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!in_rect(x, y, TILE_VIEW) && !in_rect(x, y, THUMBNAIL)) pixel(f, x, y) = in_scheme(pixel(f, x, y), scheme);
    for (const Rect& r : highlights) xor_rect(f, r);
    draw_pointer(f, scheme, p);
    return f;
}

// The panel as a screen command has just recomposed it: the needle comes
// back with the main loop's next pass.
inline PanelModel recomposed(PanelModel model)
{
    model.without_needle();
    return model;
}

// Text as the glyph table draws it, in a colour scheme; what falls off the
// frame is not drawn.
inline void draw_text_by_table(std::vector<uint8_t>& frame, const std::string& text, int x, int y, int scheme)
{
    for (size_t k = 0; k < text.size(); ++k)
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column) {
                const uint8_t v = glyph_pixel(uint8_t(text[k]) & 127, column, row);
                const int fx = x + 4 * int(k) + column, fy = y + row;
                if (v != 0 && fx >= 0 && fx < W && fy >= 0 && fy < H) pixel(frame, fx, fy) = in_scheme(v, scheme);
            }
}

inline std::vector<uint8_t> help_frame(int scheme, const Pointer& p)
{
    std::vector<uint8_t> f = help_art().pixels;
    for (uint8_t& v : f) v = in_scheme(v, scheme);
    draw_pointer(f, scheme, p);
    return f;
}

// Every entry of a directory in the order the system reads them.
inline std::vector<std::string> directory_entries(const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    return names;
}

// The directory screen: the message, then the first 13 names, each cut to
// the 12 characters the well holds; the close button pressed when asked.
inline std::vector<uint8_t> dir_frame(int scheme, const std::vector<std::string>& entries, const Pointer& p,
                                      bool close_pressed = false)
{
    std::vector<uint8_t> f = dir_art().pixels;
    for (uint8_t& v : f) v = in_scheme(v, scheme);
    draw_text_by_table(f, "Not a .PCX file!", 141, 49, scheme);
    for (int y = LIST_WELL.y0; y <= LIST_WELL.y1; ++y)
        for (int x = LIST_WELL.x0; x <= LIST_WELL.x1; ++x) pixel(f, x, y) = 0;
    for (size_t i = 0; i < entries.size() && i < 13; ++i)
        draw_text_by_table(f, entries[i].substr(0, 12), 60, 50 + 7 * int(i), scheme);
    if (close_pressed) xor_rect(f, DIR_CLOSE_BUTTON);
    draw_pointer(f, scheme, p);
    return f;
}

// The palette shown after step k of an n-step fade of the screens: each
// step but the last writes one half of the DAC (entries 0..127 when an odd
// number of steps is left, 128..255 when an even number), the last writes
// all of it, so a half not yet written still shows `before`. A fade out
// goes from `from` to black, a fade in from black to `from`.
inline std::vector<uint8_t> fade_shown(const std::vector<uint8_t>& before, const std::vector<uint8_t>& from,
                                       bool fade_in, int k, int n = SCREEN_FADE)
{
    std::vector<uint8_t> shown(768);
    for (int entry = 0; entry < 256; ++entry) {
        const bool low = entry < 128;
        int j = k;
        while (j > 0 && j < n && ((n - j) % 2 == 1) != low) --j;
        for (int c = 0; c < 3; ++c) {
            const size_t i = size_t(entry * 3 + c);
            const int moved = j * from[i] / n;
            shown[i] = j == 0 ? before[i] : uint8_t(fade_in ? moved : from[i] - moved);
        }
    }
    return shown;
}

inline const std::vector<uint8_t>& black()
{
    static const std::vector<uint8_t> b(768, 0);
    return b;
}

// One shown frame as the model has it.
struct Shown {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

// Each frame of the map against its shot, pixels and palette.
inline void expect_shown(const KtvRun& run, const std::map<int, Shown>& frames, const std::string& what)
{
    for (const auto& [frame, shown] : frames) {
        const PngPicture shot = run.shot(frame);
        EXPECT_TRUE(same_pixels(shown.pixels, shot)) << what << ": frame " << frame;
        EXPECT_TRUE(same_palette(shown.palette, shot)) << what << ": frame " << frame;
    }
}

// A shot of every frame of the map.
inline void shoot(Script& script, const std::map<int, Shown>& frames)
{
    for (const auto& [frame, shown] : frames) script.shot(frame);
}

// Runs ktv headless with `work_dir` as its working directory; the sheet,
// the script and the shots live in a directory of their own, named by
// absolute paths, so that nothing but the test's own entries is in the
// working directory. With `remove_work_dir`, the working directory is
// removed before ktv starts in it.
inline KtvRun run_ktv_in(const std::string& tag, const std::string& work_dir, const std::string& sheet_bytes,
                         const Script& script, const std::vector<std::string>& options = {},
                         bool remove_work_dir = false)
{
    KtvRun run;
    run.dir = make_temp_dir(tag);
    write_file(run.dir + "/sheet.pcx", sheet_bytes);
    std::string text;
    std::istringstream in(script.text());
    for (std::string line; std::getline(in, line);)
        text += (line.rfind("shot ", 0) == 0 ? "shot " + run.dir + "/" + line.substr(5) : line) + "\n";
    write_file(run.dir + "/script.txt", text);
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     remove_work_dir ? "cd \"$0\" && rmdir \"$0\" && exec \"$@\"" : "cd \"$0\" && exec \"$@\"",
                                     work_dir, KTV_BIN, "--headless"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--script", run.dir + "/script.txt", run.dir + "/sheet.pcx"});
    ChildOptions child;
    child.timeout_s = 60;
    run.result = run_child(argv, child);
    EXPECT_FALSE(run.result.timed_out) << tag;
    return run;
}

}  // namespace e2e
