// What the loader must make of an artist's sheet, worked out from the rules
// alone for the tests: a true-colour picture, eight bits a channel with
// alpha, and the PNG of it in any colour type; its exact palette (colours
// numbered as they first appear, row by row, a pixel of no opacity colour
// 0); and a grid of cells laid into a program's tiles, each enlarged by the
// largest whole factor that fits 64 x 64 and centred.
#pragma once

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "support/png_write.h"

namespace sheet_model {

using Rgb = std::array<uint8_t, 3>;

// A picture of 8-bit colours with alpha, as a reader of the file must see it.
struct Rgba {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 4>> pixels;
};

// A PNG colour type and depth.
struct Kind {
    const char* what;
    int color_type;
    int depth;
    bool interlaced;
};

inline bool is_grey(const Kind& k)
{
    return k.color_type == PNG_COLOR_TYPE_GRAY || k.color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
}

// Grey below 8 bits has 2^depth levels, widened as PNG says: v * 255 /
// (2^depth - 1).
inline int levels_of(const Kind& k) { return k.depth < 8 ? 1 << k.depth : 256; }

// Pixel (x, y) is colour `colour_at(x, y)` of `count`: colour c is (37c + 5,
// 250 - 11c, 3c + 90), or a grey level, fully transparent for c = 1 and
// half for c = 2 in a kind with alpha.
template <typename ColourAt>
Rgba picture_of_kind(const Kind& k, int width, int height, ColourAt colour_at)
{
    const bool alpha = (k.color_type & PNG_COLOR_MASK_ALPHA) != 0;
    const int levels = levels_of(k);
    Rgba p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = colour_at(x, y);
            const int g = (c * 7 + 1) % levels * 255 / (levels - 1);
            std::array<uint8_t, 4> v = {uint8_t(c * 37 + 5), uint8_t(250 - c * 11), uint8_t(c * 3 + 90), 255};
            if (is_grey(k)) v = {uint8_t(g), uint8_t(g), uint8_t(g), 255};
            if (alpha && c == 1) v[3] = 0;
            if (alpha && c == 2) v[3] = 128;
            p.pixels.push_back(v);
        }
    return p;
}

// The file of that picture in the kind asked: grey below 8 bits stores the
// level, 16 bits the value in both bytes (so the top 8 bits are it).
inline PngPlan plan_of(const Kind& k, const Rgba& p)
{
    PngPlan plan;
    plan.width = p.width;
    plan.height = p.height;
    plan.color_type = k.color_type;
    plan.bit_depth = k.depth;
    plan.interlaced = k.interlaced;
    const int levels = levels_of(k);
    for (const auto& v : p.pixels) {
        switch (k.color_type) {
        case PNG_COLOR_TYPE_GRAY: plan.samples.push_back(uint8_t(v[0] * (levels - 1) / 255)); break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: plan.samples.insert(plan.samples.end(), {v[0], v[3]}); break;
        case PNG_COLOR_TYPE_RGB: plan.samples.insert(plan.samples.end(), {v[0], v[1], v[2]}); break;
        default: plan.samples.insert(plan.samples.end(), v.begin(), v.end()); break;
        }
    }
    return plan;
}

// An indexed picture: its pixels and the colours of its palette entries,
// eight bits a channel (768 values).
struct Indexed {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

// The exact palette: colour n (in order of first appearance, alpha aside)
// in entry first + n - 1, a pixel of no opacity entry 0; `drawn` (three
// values an entry) in the entries before; the rest `spare`'s entries, or
// black.
inline Indexed exact_model(const Rgba& p, int first, const std::vector<uint8_t>& drawn = {},
                           const std::vector<uint8_t>& spare = {})
{
    Indexed out;
    out.width = p.width;
    out.height = p.height;
    out.palette.assign(768, 0);
    std::copy(drawn.begin(), drawn.end(), out.palette.begin());
    std::map<Rgb, int> entry;
    for (const auto& v : p.pixels) {
        if (v[3] == 0) {
            out.pixels.push_back(0);
            continue;
        }
        const Rgb rgb = {v[0], v[1], v[2]};
        auto [it, added] = entry.emplace(rgb, first + int(entry.size()));
        if (added) std::copy(rgb.begin(), rgb.end(), out.palette.begin() + 3 * it->second);
        out.pixels.push_back(uint8_t(it->second));
    }
    const size_t used = 3 * (size_t(first) + entry.size());
    if (spare.size() == 768) std::copy(spare.begin() + long(used), spare.end(), out.palette.begin() + long(used));
    return out;
}

// Cells of width x height from (x, y), gaps apart; cells first..last
// (counted from 1, last 0: to the end) to the tiles.
struct Grid {
    int width, height, x = 0, y = 0, gap_x = 0, gap_y = 0, first = 1, last = 0;
};

// The program's picture: out_width x out_height of colour 0 but for cell
// first + t - 1 in tile t (tiles: top left corners), whole cells only.
inline std::vector<uint8_t> grid_model(const std::vector<uint8_t>& pixels, int width, int height, const Grid& g,
                                       const std::vector<std::pair<int, int>>& tiles, int out_width,
                                       int out_height)
{
    std::vector<uint8_t> out(size_t(out_width) * size_t(out_height), 0);
    int across = 0, down = 0;
    while (g.x + across * (g.width + g.gap_x) + g.width <= width) ++across;
    while (g.y + down * (g.height + g.gap_y) + g.height <= height) ++down;
    const int f = std::min(64 / g.width, 64 / g.height);
    const int last = g.last > 0 ? std::min(g.last, across * down) : across * down;
    for (size_t t = 0; t < tiles.size(); ++t) {
        const int cell = g.first + int(t);
        if (cell > last) break;
        const int sx = g.x + (cell - 1) % across * (g.width + g.gap_x);
        const int sy = g.y + (cell - 1) / across * (g.height + g.gap_y);
        const int ox = tiles[t].first + (64 - g.width * f) / 2, oy = tiles[t].second + (64 - g.height * f) / 2;
        for (int y = 0; y < g.height * f; ++y)
            for (int x = 0; x < g.width * f; ++x)
                out[size_t(oy + y) * size_t(out_width) + size_t(ox + x)] =
                    pixels[size_t(sy + y / f) * size_t(width) + size_t(sx + x / f)];
    }
    return out;
}

// ktv's 48 tiles in the order cells go to them: quadrant 1's Q W E R,
// A S D F, Z X C V, then quadrants 2, 3 and 4 of the 512 x 384 sheet.
inline std::vector<std::pair<int, int>> ktv_tiles()
{
    std::vector<std::pair<int, int>> tiles;
    for (const auto& [qx, qy] : {std::pair{0, 0}, {256, 0}, {0, 192}, {256, 192}})
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) tiles.emplace_back(qx + 64 * column, qy + 64 * row);
    return tiles;
}

// kinetta's 16: 1 2 3 4, Q W E R, A S D F, Z X C V of its 256 x 256 sheet.
inline std::vector<std::pair<int, int>> kinetta_tiles()
{
    std::vector<std::pair<int, int>> tiles;
    for (int n = 0; n < 16; ++n) tiles.emplace_back(64 * (n % 4), 64 * (n / 4));
    return tiles;
}

}  // namespace sheet_model
