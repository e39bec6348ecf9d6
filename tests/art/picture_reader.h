// A small PCX reader and encoder of the art tests' own, written apart from
// the project's pcx module so that the committed pictures are checked by
// something that did not write them.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Picture {
    bool ok = false;
    std::vector<uint8_t> file;  // the whole file
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height
    std::array<uint8_t, 768> palette{};  // 8-bit values as stored

    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    int header16(int offset) const { return int16_t(file[size_t(offset)] | file[size_t(offset) + 1] << 8); }
};

inline std::string art_path(const std::string& relative)
{
    return std::string(KTV_SOURCE_DIR) + "/" + relative;
}

inline std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes a version-5 8-bit file; ok stays false for anything short or
// malformed, including pixel data that runs out before the picture is full.
inline Picture read_picture(const std::string& path)
{
    Picture p;
    p.file = read_bytes(path);
    if (p.file.size() < 128 + 769) return p;
    p.width = p.header16(8) - p.header16(4) + 1;
    p.height = p.header16(10) - p.header16(6) + 1;
    if (p.width <= 0 || p.height <= 0) return p;
    const size_t count = size_t(p.width) * size_t(p.height);
    const size_t data_end = p.file.size() - 769;
    size_t i = 128;
    while (p.pixels.size() < count && i < data_end) {
        const uint8_t b = p.file[i++];
        if (b < 0xC0) {
            p.pixels.push_back(b);
        } else if (i < data_end) {
            p.pixels.insert(p.pixels.end(), size_t(b & 0x3F), p.file[i++]);
        }
    }
    if (p.pixels.size() != count || i != data_end) return p;
    for (size_t k = 0; k < 768; ++k) p.palette[k] = p.file[p.file.size() - 768 + k];
    p.ok = true;
    return p;
}

// The encoding the files must carry: runs of at most 63 that stop at each
// row's end, a lone pixel below C0h as itself, everything else with a count.
inline std::vector<uint8_t> encode_rows(const std::vector<uint8_t>& pixels, int width)
{
    std::vector<uint8_t> out;
    for (size_t row = 0; row < pixels.size(); row += size_t(width))
        for (size_t x = 0; x < size_t(width);) {
            const uint8_t v = pixels[row + x];
            size_t run = 1;
            while (x + run < size_t(width) && run < 63 && pixels[row + x + run] == v) ++run;
            if (run > 1 || v >= 0xC0) out.push_back(uint8_t(0xC0 + run));
            out.push_back(v);
            x += run;
        }
    return out;
}

// The 768 palette bytes widened from six bits, as six-bit entries k.
inline int palette6(const Picture& p, int index, int channel)
{
    return p.palette[size_t(3 * index + channel)] >> 2;
}
