/*
 * Builds PNG files in memory and then edits their bytes. A plan holds samples and palette;
 * png_encode lays them out as rows and has libpng write them to a memory stream. The editing
 * functions treat the result as an 8-byte signature followed by chunks of length, type, data and
 * CRC, and find their place with png_chunk_offset. Those that need a certain chunk return an empty
 * string when it is absent. Extra pixel data is added by inflating the IDAT stream, compressing it
 * again with a run behind it, and cutting that into new chunks.
 */
#include "support/png_write.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int channels_of(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    default: return 1;
    }
}

uint32_t be32(const std::string& s, size_t at)
{
    // The casts to uint8_t matter where char is signed: a byte 0x80 would otherwise widen to
    // 0xFFFFFF80 and spoil the higher bytes.
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// What deflate makes of `size` bytes of `data` with `flush`, appended to `out`.
void deflate_into(z_stream& z, const char* data, size_t size, int flush, std::string& out)
{
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    char block[65536];
    // A full output block means deflate may still hold more, so it is called again even when the
    // input is used up.
    do {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        deflate(&z, flush);
        out.append(block, sizeof block - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
}

// Everything the zlib stream holds, inflated; empty when it is damaged.
std::string inflate_all(const std::string& stream)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    std::string out;
    char block[65536];
    int status = Z_OK;
    // A stream cut short leaves the loop with Z_BUF_ERROR and a damaged one with another error;
    // only Z_STREAM_END lets the output through.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(block, sizeof block - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : std::string();
}

// The libpng part, C-style: rows are prepared by the caller, and nothing
// here has a destructor for the longjmp of an error to skip.
bool write_stream(std::FILE* file, const PngPlan& plan, png_bytep* rows, const png_color* palette)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Tests write indexes past a short palette on purpose.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, png_uint_32(plan.width), png_uint_32(plan.height), plan.bit_depth, plan.color_type,
                 plan.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette image with an empty palette gets no PLTE, which libpng refuses, so png_encode then
    // returns nothing.
    if (!plan.palette.empty()) png_set_PLTE(png, info, palette, int(plan.palette.size()));
    if (!plan.transparency.empty())
        png_set_tRNS(png, info, plan.transparency.data(), int(plan.transparency.size()), nullptr);
    png_write_info(png, info);
    // The rows hold one sample a byte; libpng packs them into bits as it writes.
    if (plan.bit_depth < 8) png_set_packing(png);
    if (plan.bit_depth == 16) png_set_swap(png);  // the samples below are little-endian
    // Takes all the rows at once because an interlaced image goes over them in several passes.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

PngPlan png_plan_palette(int width, int height, int depth, int entries, int seed)
{
    PngPlan plan;
    plan.width = width;
    plan.height = height;
    plan.bit_depth = depth;
    const int count = entries > 0 ? entries : 1 << depth;
    // Samples span the whole depth even when the palette is shorter: at depth 4 with 10 entries
    // they reach 15, past the last entry. At depth 2 with seed 1, pixel (2, 1) is (2 + 3 + 1) % 4
    // = 2.
    const int values = 1 << depth;
    plan.samples.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) plan.samples[size_t(y) * size_t(width) + size_t(x)] = uint8_t((x + 3 * y + seed) % values);
    for (int i = 0; i < count; ++i)
        plan.palette.push_back({uint8_t(7 * i + seed), uint8_t(255 - 5 * i), uint8_t(3 * i + 128)});
    return plan;
}

PngPlan png_plan_of_kind(int color_type, int depth, int width, int height)
{
    PngPlan plan;
    plan.width = width;
    plan.height = height;
    plan.color_type = color_type;
    plan.bit_depth = depth;
    plan.samples.resize(size_t(width) * size_t(height) * size_t(channels_of(color_type)));
    // A sample is one byte in the plan even at 16 bits, hence the cap at 8. As 37 is odd and the
    // count a power of two, the samples meet every value before repeating: 0, 37, 74 and so on at
    // depth 8.
    const size_t values = size_t(1) << std::min(depth, 8);
    for (size_t i = 0; i < plan.samples.size(); ++i) plan.samples[i] = uint8_t((i * 37) % values);
    return plan;
}

std::string png_encode(const PngPlan& plan)
{
    const int bytes_per_sample = plan.bit_depth == 16 ? 2 : 1;
    const size_t row_bytes = size_t(plan.width) * size_t(channels_of(plan.color_type)) * size_t(bytes_per_sample);
    // Samples of 16 bits are the 8-bit values times 257, so both halves show.
    // Without samples every row is the same row of zeros.
    const size_t stored_rows = plan.samples.empty() ? 1 : size_t(plan.height);
    std::vector<uint8_t> data(row_bytes * stored_rows);
    for (size_t i = 0; i < plan.samples.size(); ++i)
        for (int b = 0; b < bytes_per_sample; ++b) data[i * size_t(bytes_per_sample) + size_t(b)] = plan.samples[i];
    std::vector<png_bytep> rows(size_t(plan.height));
    // With no samples, stored_rows is 1 and every pointer leads to the one zero row, so a tall
    // blank image needs memory for a single row.
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = data.data() + (y % stored_rows) * row_bytes;
    std::vector<png_color> palette;
    for (const auto& c : plan.palette) palette.push_back(png_color{c[0], c[1], c[2]});

    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (file == nullptr) return {};
    const bool ok = write_stream(file, plan, rows.data(), palette.data());
    // The stream sets buffer and size when it is flushed or closed, so closing comes before the
    // copy. The buffer is the caller's to free, also when writing failed.
    std::fclose(file);
    std::string bytes = ok ? std::string(buffer, size) : std::string();
    std::free(buffer);
    return bytes;
}

std::string png_fix_crcs(std::string file)
{
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(file, at);
        // A chunk claiming more than the file holds ends the walk, and it and what follows keep
        // their bytes.
        if (at + 12 + length > file.size()) break;
        // The CRC covers the type and the data but not the length field, so it starts 4 bytes into
        // the chunk.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), uInt(length + 4));
        for (int i = 0; i < 4; ++i) file[at + 8 + length + size_t(i)] = char((crc >> (24 - 8 * i)) & 0xFF);
        at += 12 + length;
    }
    return file;
}

size_t png_chunk_offset(const std::string& file, const char* type)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) return at;
        // Steps over length, type, data and CRC: an IHDR at 8 with 13 bytes of data puts the next
        // chunk at 33. A length leading past the end finishes the search.
        at += 12 + be32(file, at);
    }
    return std::string::npos;
}

std::string png_be32(uint32_t value)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((value >> shift) & 0xFF));
    return s;
}

std::string png_with_size(std::string file, uint32_t width, uint32_t height)
{
    const size_t ihdr = png_chunk_offset(file, "IHDR");
    if (ihdr == std::string::npos) return {};
    // Width and height are the first eight bytes of the IHDR data, which begins after the length
    // and type.
    file.replace(ihdr + 8, 8, png_be32(width) + png_be32(height));
    return png_fix_crcs(file);
}

std::string png_chunk(const char* type, const std::string& data, int64_t length)
{
    std::string chunk;
    // A negative length asks for the real size; another value goes into the field as given, while
    // the data and CRC stay those of the real bytes.
    chunk += png_be32(uint32_t(length < 0 ? int64_t(data.size()) : length));
    chunk.append(type, 4);
    chunk += data;
    chunk += png_be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), uInt(data.size() + 4))));
    return chunk;
}

std::string png_insert_before(const std::string& file, const char* type, const std::string& chunks)
{
    const size_t at = png_chunk_offset(file, type);
    if (at == std::string::npos) return {};
    return file.substr(0, at) + chunks + file.substr(at);
}

// After a full flush deflate starts afresh, so every further megabyte of
// the run compresses to the same bytes: compressed once, they are
// repeated, and the stream's end and check value are put on by hand.
std::string png_zlib_with_run(const std::string& data, uint64_t count, char byte)
{
    constexpr size_t BLOCK = size_t(1) << 20;
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
    std::string stream;
    deflate_into(z, data.data(), data.size(), Z_FULL_FLUSH, stream);
    const std::string block(BLOCK, byte);
    std::string compressed_block;
    // The flush before this block keeps it from referring back to `data`, and the flush after it
    // ends on a whole byte, so copies can be joined end to end.
    deflate_into(z, block.data(), BLOCK, Z_FULL_FLUSH, compressed_block);
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const Bytef*>(s.data()); };
    const uLong block_check = adler32(adler32(0, nullptr, 0), bytes(block), uInt(BLOCK));
    uLong check = adler32(adler32(0, nullptr, 0), bytes(data), uInt(data.size()));
    for (uint64_t i = 0; i < count / BLOCK; ++i) {
        stream += compressed_block;
        // Works out the check value of the joined bytes from the two parts' values, without going
        // over the megabyte again.
        check = adler32_combine(check, block_check, z_off_t(BLOCK));
    }
    const size_t rest = size_t(count % BLOCK);
    // For a count of 2.5 MiB the loop adds two blocks and this the remaining 524288 bytes.
    deflate_into(z, block.data(), rest, Z_FULL_FLUSH, stream);
    check = adler32(check, bytes(block), uInt(rest));
    deflateEnd(&z);
    // The length is given because the second byte is zero, where a plain C string would stop.
    stream += std::string("\x03\x00", 2);  // an empty final block of fixed codes
    stream += png_be32(uint32_t(check));
    return stream;
}

std::string png_add_trailing_zeros(const std::string& file, uint64_t zeros)
{
    constexpr size_t IDAT_BYTES = size_t(1) << 20;
    const size_t first = png_chunk_offset(file, "IDAT");
    if (first == std::string::npos) return {};
    std::string stream;
    size_t at = first;
    // Consecutive IDAT chunks carry one zlib stream between them, so their data is joined before
    // inflating. Afterwards `at` marks the first chunk behind them, from which the file is kept
    // unchanged.
    while (at + 8 <= file.size() && file.compare(at + 4, 4, "IDAT") == 0) {
        const uint32_t length = be32(file, at);
        stream.append(file, at + 8, length);
        at += 12 + size_t(length);
    }
    const std::string rows = inflate_all(stream);
    if (rows.empty()) return {};
    const std::string longer = png_zlib_with_run(rows, zeros);
    std::string out = file.substr(0, first);
    for (size_t from = 0; from < longer.size(); from += IDAT_BYTES) out += png_chunk("IDAT", longer.substr(from, IDAT_BYTES));
    return out + file.substr(at);
}
