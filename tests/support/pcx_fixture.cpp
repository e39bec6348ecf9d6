/*
 * Builds PCX files in memory: a 128-byte header, pixel data, the marker 12 and 768 palette bytes.
 * One path run-length encodes a fixture's pixels row by row, the other takes ready data with any
 * corners.
 */
#include "support/pcx_fixture.h"

namespace {

void put16(std::string& out, size_t at, int value)
{
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}

}  // namespace

PcxFixture pcx_fixture_pattern(int width, int height)
{
    PcxFixture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels[size_t(y) * width + x] = uint8_t((x + 3 * y) & 255);
    p.palette.resize(768);
    for (int i = 0; i < 768; ++i) p.palette[i] = uint8_t((i * 5) & 0xFC);
    return p;
}

std::string pcx_fixture_bytes(const PcxFixture& p)
{
    std::string out(128, '\0');
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // Corners are inclusive, so a width of 64 is stored as 63.
    put16(out, 8, p.width - 1);
    put16(out, 10, p.height - 1);
    out[65] = 1;
    put16(out, 66, p.width);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = p.pixels.data() + size_t(y) * p.width;
        for (int x = 0; x < p.width;) {
            int run = 1;
            while (x + run < p.width && run < 63 && row[x + run] == row[x]) ++run;
            // A byte with its top two bits set holds a count in the low six, hence the limit of
            // 63. Five 7s become C5 07, a lone 7 stays 07, and a lone C0 must be written C1 C0 or
            // it would read as a count.
            if (run > 1 || row[x] >= 0xC0) out += char(0xC0 | run);
            out += char(row[x]);
            x += run;
        }
    }
    out += char(12);
    out.append(reinterpret_cast<const char*>(p.palette.data()), p.palette.size());
    return out;
}

std::string pcx_fixture_window_bytes(int xmin, int ymin, int xmax, int ymax, const std::string& data, int version)
{
    std::string file(128, '\0');
    file[0] = 10;
    file[1] = char(version);
    file[2] = 1;
    file[3] = 8;
    put16(file, 4, xmin);
    put16(file, 6, ymin);
    put16(file, 8, xmax);
    put16(file, 10, ymax);
    file[65] = 1;
    file += data;
    file += char(12);
    for (int i = 0; i < 768; ++i) file += char((i * 7) & 0xFF);
    return file;
}
