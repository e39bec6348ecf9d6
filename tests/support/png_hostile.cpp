#include "support/png_hostile.h"

#include <initializer_list>

namespace {

std::string repeated(const std::string& chunk, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += chunk;
    return s;
}

// Text of `size` bytes as the compressed text chunks carry it: a keyword,
// then for iTXt its compression flag, language and translated keyword,
// then the method (deflate) and the stream.
std::string compressed_text(bool international, size_t size)
{
    const std::string keyword("Comment\0", 8);
    // Not zeros: libpng keeps a text by its length up to the first zero.
    const std::string stream = png_zlib_with_run("", size, 'a');
    if (!international) return png_chunk("zTXt", keyword + std::string(1, '\0') + stream);
    return png_chunk("iTXt", keyword + std::string("\1\0en\0\0", 6) + stream);
}

// A colour profile of `size` bytes whose header is well formed (size, an
// RGB display profile, the D50 white, no tags), zeros for the rest.
std::string colour_profile(size_t size)
{
    std::string header(132, '\0');
    header.replace(0, 4, png_be32(uint32_t(size)));
    header.replace(8, 4, png_be32(0x02100000));
    header.replace(12, 12, "mntrRGB XYZ ");
    header.replace(36, 4, "acsp");
    header.replace(68, 12, png_be32(0xF6D6) + png_be32(0x10000) + png_be32(0xD32D));
    return png_chunk("iCCP", std::string("icc\0\0", 5) + png_zlib_with_run(header, size - header.size()));
}

// One of every chunk libpng knows that a sheet does not use, each where
// PNG puts it: the colour chunks before the palette, the rest after it.
std::string with_every_unused_chunk(const std::string& file)
{
    const std::string before_palette = png_chunk("gAMA", png_be32(45455)) + png_chunk("sRGB", std::string(1, '\0')) +
                                       png_chunk("cHRM", repeated(png_be32(31270), 8)) +
                                       png_chunk("sBIT", "\x08\x08\x08") + colour_profile(4096);
    const std::string after_palette =
        png_chunk("tEXt", std::string("Title\0sheet", 11)) + compressed_text(false, 4096) + compressed_text(true, 4096) +
        png_chunk("sPLT", std::string("shades\0\x08", 8) + repeated(std::string("\x10\x20\x30\xFF\0\x01", 6), 9)) +
        png_chunk("eXIf", std::string("MM\0*\0\0\0\x08\0\0", 10)) + png_chunk("bKGD", std::string(1, '\0')) +
        png_chunk("hIST", repeated(std::string("\0\x01", 2), 256)) +
        png_chunk("pHYs", png_be32(2835) + png_be32(2835) + std::string(1, '\1')) +
        png_chunk("tIME", std::string("\x07\xE8\x01\x02\x03\x04\x05", 7)) +
        png_chunk("oFFs", png_be32(0) + png_be32(0) + std::string(1, '\0')) + png_chunk("sTER", std::string(1, '\0'));
    return png_insert_before(png_insert_before(file, "PLTE", before_palette), "IDAT", after_palette);
}

// Chunks of other programs: animation frames of APNG and private ones,
// before and after the pixels.
std::string with_a_crowd(const std::string& file, int count)
{
    const char* const types[] = {"prVt", "acTL", "fdAT"};
    std::string crowd;
    for (int i = 0; i < count / 2; ++i) crowd += png_chunk(types[i % 3], png_be32(uint32_t(i)) + png_be32(1));
    return png_insert_before(png_insert_before(file, "IDAT", crowd), "IEND", crowd);
}

// The chunk with its CRC wrong.
std::string damaged(std::string chunk)
{
    chunk.back() = char(chunk.back() ^ 0x01);
    return chunk;
}

}  // namespace

std::vector<PngHostile> png_hostile_files(const PngHostileSizes& sizes)
{
    PngPlan plain = png_plan_palette(64, 64, 8, 0, 11);
    PngPlan interlaced = png_plan_palette(37, 23, 4, 0, 12);  // odd sides: the last pass ends before the last row
    interlaced.interlaced = true;
    const std::string sheet = png_encode(plain);
    const std::string trailing = png_add_trailing_zeros(sheet, sizes.trailing_bytes);
    const std::string text_after = png_insert_before(sheet, "IEND", png_chunk("tEXt", std::string(1000, 'x')));
    std::vector<PngHostile> files = {
        {"zTXt chunks that inflate a thousandfold",
         png_insert_before(sheet, "IDAT", repeated(compressed_text(false, sizes.text_bytes), sizes.text_chunks)), true,
         plain},
        {"iTXt chunks that inflate a thousandfold",
         png_insert_before(sheet, "IDAT", repeated(compressed_text(true, sizes.text_bytes), sizes.text_chunks)), true,
         plain},
        {"a colour profile that inflates a thousandfold",
         png_insert_before(sheet, "PLTE", colour_profile(sizes.text_bytes)), true, plain},
        {"one of every chunk a sheet does not use", with_every_unused_chunk(sheet), true, plain},
        {"a crowd of other programs' chunks", with_a_crowd(sheet, sizes.crowd), true, plain},
        {"compressed data after the last row", trailing, true, plain},
        {"compressed data after the last row, interlaced",
         png_add_trailing_zeros(png_encode(interlaced), sizes.trailing_bytes), true, interlaced},
        {"image data chunks after the stream ended",
         png_insert_before(sheet, "IEND", repeated(png_chunk("IDAT", std::string(4096, 'z')), 4)), true, plain},
        {"a chunk longer than the file, before the pixels",
         png_insert_before(sheet, "IDAT", png_chunk("prVt", "abc", 0x7FFFFFFF)), false, plain},
        {"a chunk longer than the file, after the pixels",
         png_insert_before(sheet, "IEND", png_chunk("prVt", "abc", 0x7FFFFF00)), false, plain},
        {"a chunk length over 2^31, after the pixels",
         png_insert_before(sheet, "IEND", png_chunk("prVt", "abc", 0xFFFFFFF0)), false, plain},
        {"a damaged chunk of image data after the stream ended",
         png_insert_before(sheet, "IEND", damaged(png_chunk("IDAT", std::string(4096, 'z')))), false, plain},
        {"cut short in a chunk after the pixels", text_after.substr(0, png_chunk_offset(text_after, "tEXt") + 500),
         false, plain},
        {"compressed data after the last row, cut before the end chunk",
         trailing.substr(0, png_chunk_offset(trailing, "IEND")), false, plain},
    };
    return files;
}
