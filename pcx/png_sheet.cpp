#include "pcx/png_sheet.h"

#include <png.h>
#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pcx/exact_palette.h"

// ---------------------------------------------------------------- definitions

// The picture record's window is 16-bit signed from column 0.
constexpr png_uint_32 PCX_PNG_MAX_SIDE = 32768;
constexpr int PCX_PNG_COLOURS = 256;
// No chunk of a sheet comes near this (a palette is 768 bytes): libpng
// refuses a longer one other than image data, and allocates no more for
// one. Set here rather than left to however libpng was built.
constexpr png_alloc_size_t PCX_PNG_CHUNK_MAX_BYTES = 8000000;
// libpng caches no text, suggested palette or unknown chunk (0 would mean
// no limit).
constexpr png_uint_32 PCX_PNG_CHUNKS_CACHED = 1;
// A chunk: 4 bytes of length and 4 of type, its data, 4 of CRC.
constexpr size_t PCX_PNG_CHUNK_HEAD = 8;
constexpr size_t PCX_PNG_CHUNK_CRC = 4;
constexpr png_uint_32 PCX_PNG_CHUNK_MAX_LENGTH = 0x7FFFFFFF;
// libpng asks for a few bytes at a time; the file is read in blocks.
constexpr size_t PCX_PNG_INPUT_BLOCK = 65536;
// libpng's pass counter stands here once the last pass of an interlaced
// picture is read.
constexpr int PCX_PNG_PASSES = 7;
constexpr size_t PCX_PNG_RGBA = 4;       // bytes a pixel of a true-colour sheet as libpng gives it
constexpr png_uint_32 PCX_PNG_OPAQUE = 0xFF;  // the alpha of a colour that has none

// ---------------------------------------------------------------- types

// The file as libpng reads it, and where that reading is among the chunks,
// so that it can stop anywhere and the end of the file still be found by
// the chunks' lengths.
struct PngInput {
    std::FILE* file;
    uint8_t block[PCX_PNG_INPUT_BLOCK];
    size_t next, end;  // the bytes of the block not yet taken
    uint64_t taken;    // bytes of the file taken so far, the signature's included
    // The chunk being read: its head, how many of its bytes are read (head,
    // data, CRC), the CRC of its type and data so far, its CRC as stored.
    uint8_t head[PCX_PNG_CHUNK_HEAD];
    png_uint_32 length;
    uint64_t at;
    uLong crc;
    uint8_t stored_crc[PCX_PNG_CHUNK_CRC];
    bool crc_right;  // of the last chunk read whole
};

// What a read holds while libpng may leave it by longjmp: kept out of the
// frame that calls setjmp, so that nothing in it is lost on the way back.
struct PngSheetRead {
    png_structp png;
    png_infop info;
    uint8_t* pixels;
    uint8_t* rgba;  // a true-colour sheet's row, or all its rows when interlaced
    png_uint_32 width, height;
    bool true_colour;
    bool interlaced;
    png_uint_32 rows_numbered;  // of a true-colour sheet
    bool reading_rows;
    bool rows_done;  // libpng asked for more after the last row and was stopped
    PcxExactPalette colours;
    PcxRefusal* why;
    // The watch's check instead of a load: every row read into `row` and
    // dropped, a true-colour row numbered into `numbers`.
    PcxRowCheck* check;
    uint8_t* row;
    uint8_t* numbers;
    png_uint_32 row_width;  // pixels in the row being read: fewer in a pass
    bool row_pending;       // libpng is reading a row the check has not taken
    PngInput input;
};

// ---------------------------------------------------------------- the input

static uint32_t pcx_png_be32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

static bool pcx_png_fill(PngInput* in)
{
    if (in->next < in->end) return true;
    in->next = 0;
    in->end = std::fread(in->block, 1, sizeof in->block, in->file);
    return in->end > 0;
}

// The next `count` bytes of the file into `out`; false when the file ends
// first.
static bool pcx_png_take(PngInput* in, uint8_t* out, size_t count)
{
    while (count > 0) {
        if (!pcx_png_fill(in)) return false;
        const size_t n = std::min(count, in->end - in->next);
        std::memcpy(out, in->block + in->next, n);
        in->next += n;
        in->taken += n;
        out += n;
        count -= n;
    }
    return true;
}

// Passes over `count` bytes, seeking past those not yet in the block; false
// when the file ends first. A seek alone would go past the end, so the last
// byte passed over is read.
static bool pcx_png_skip(PngInput* in, uint64_t count)
{
    const size_t buffered = in->end - in->next;
    if (count <= buffered) {
        in->next += size_t(count);
        in->taken += count;
        return true;
    }
    in->taken += buffered;
    count -= buffered;
    in->next = in->end = 0;
    if (fseeko(in->file, off_t(count - 1), SEEK_CUR) != 0 || !pcx_png_fill(in)) return false;
    ++in->next;
    in->taken += count;
    return true;
}

static uint64_t pcx_png_chunk_size(const PngInput* in)
{
    return PCX_PNG_CHUNK_HEAD + uint64_t(in->length) + PCX_PNG_CHUNK_CRC;
}

// The file ended inside the chunk that starts `chunk_start` bytes in: how
// long it is, and how long it would be with that chunk whole (with an end
// chunk at least, when not even the chunk's head was there).
static bool pcx_png_cut_short(const PngInput* in, uint64_t chunk_start, PcxRefusal* why)
{
    uint64_t needed = chunk_start + PCX_PNG_CHUNK_HEAD + PCX_PNG_CHUNK_CRC;
    if (in->at >= PCX_PNG_CHUNK_HEAD) needed = chunk_start + pcx_png_chunk_size(in);
    uint64_t size = in->taken;
    if (fseeko(in->file, 0, SEEK_END) == 0) {
        const off_t end = ftello(in->file);
        if (end > 0) size = uint64_t(end);
    }
    return pcx_refused(why, PCX_REFUSED_CUT_SHORT, size, needed > size ? needed : size + 1);
}

// Follows `count` bytes just read through the chunks they belong to.
static void pcx_png_follow(PngInput* in, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        size_t n = 1;
        if (in->at < PCX_PNG_CHUNK_HEAD) {
            in->head[in->at] = *bytes;
            if (in->at + 1 == PCX_PNG_CHUNK_HEAD) {
                in->length = pcx_png_be32(in->head);
                in->crc = crc32(0, in->head + 4, 4);
            }
        } else if (in->at < PCX_PNG_CHUNK_HEAD + uint64_t(in->length)) {
            n = size_t(std::min<uint64_t>(count, PCX_PNG_CHUNK_HEAD + uint64_t(in->length) - in->at));
            in->crc = crc32(in->crc, bytes, uInt(n));
        } else {
            in->stored_crc[in->at - PCX_PNG_CHUNK_HEAD - in->length] = *bytes;
        }
        in->at += n;
        bytes += n;
        count -= n;
        if (in->at == pcx_png_chunk_size(in)) {
            in->crc_right = pcx_png_be32(in->stored_crc) == in->crc;
            in->at = 0;
        }
    }
}

// The rest of the chunk libpng was in when it was stopped, read through and
// its CRC checked, as libpng would have; false when it is damaged or cut
// short.
static bool pcx_png_finish_chunk(PngInput* in, PcxRefusal* why)
{
    if (in->at == 0) return true;
    uint8_t bytes[4096];
    while (in->at != 0) {
        const uint64_t left = in->at < PCX_PNG_CHUNK_HEAD ? PCX_PNG_CHUNK_HEAD - in->at : pcx_png_chunk_size(in) - in->at;
        const size_t n = size_t(std::min<uint64_t>(left, sizeof bytes));
        const uint64_t chunk_start = in->taken - in->at;
        if (!pcx_png_take(in, bytes, n)) return pcx_png_cut_short(in, chunk_start, why);
        pcx_png_follow(in, bytes, n);
    }
    if (in->crc_right) return true;
    // In libpng's words, which name the chunk.
    char words[16];
    std::snprintf(words, sizeof words, "%.4s: CRC error", reinterpret_cast<const char*>(in->head + 4));
    return pcx_refused(why, PCX_REFUSED_PNG_DAMAGED, 0, 0, 0, 0, words);
}

// Four letters, as PNG spells every chunk type.
static bool pcx_png_type_valid(const uint8_t* type)
{
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
    return true;
}

// After the pixels, the chunks up to the end chunk, found by their lengths
// and never inflated. The picture's own (critical) chunks, more image data
// and the end chunk, are read for their CRC, as libpng would; the others
// are passed over unread. Refused: a file that ends before its end chunk
// or inside a chunk, a length or a type PNG does not allow, a second
// header, a damaged critical chunk.
static bool pcx_png_walk_to_end(PngInput* in, PcxRefusal* why)
{
    for (;;) {
        uint8_t head[PCX_PNG_CHUNK_HEAD];
        const uint64_t chunk_start = in->taken;
        if (!pcx_png_take(in, head, sizeof head)) return pcx_png_cut_short(in, chunk_start, why);
        pcx_png_follow(in, head, sizeof head);
        const uint8_t* type = head + 4;
        if (in->length > PCX_PNG_CHUNK_MAX_LENGTH || !pcx_png_type_valid(type) || std::memcmp(type, "IHDR", 4) == 0)
            return pcx_refused(why, PCX_REFUSED_PNG_DAMAGED, 0, 0, 0, 0, "a chunk no PNG has, after the pixels");
        const bool critical = (type[0] & 0x20) == 0;  // an upper-case first letter
        if (critical) {
            if (!pcx_png_finish_chunk(in, why)) return false;
        } else {
            if (!pcx_png_skip(in, uint64_t(in->length) + PCX_PNG_CHUNK_CRC)) return pcx_png_cut_short(in, chunk_start, why);
            in->at = 0;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return true;
    }
}

// ---------------------------------------------------------------- libpng's reports

// libpng reports an error by calling this, which must not return. Its words
// go with the refusal, unless the reading said why first.
static void pcx_png_failed(png_structp png, png_const_charp message)
{
    PngSheetRead* read = static_cast<PngSheetRead*>(png_get_error_ptr(png));
    if (read != nullptr && read->why != nullptr && read->why->kind == PCX_REFUSED_NOTHING)
        pcx_refuse(read->why, PCX_REFUSED_PNG_DAMAGED, 0, 0, 0, 0, message);
    png_longjmp(png, 1);
}

static void pcx_png_warned(png_structp, png_const_charp) {}

// Whether libpng is past its last row: the row counter past the height, or
// the pass counter past the last pass of an interlaced picture.
static bool pcx_png_past_rows(png_structp png, png_uint_32 height)
{
    return png_get_current_pass_number(png) >= PCX_PNG_PASSES || png_get_current_row_number(png) >= height;
}

// libpng's source of bytes. Once it has the last row it would inflate all
// compressed data that follows, to the end of the stream however long, and
// then read every chunk after: it is stopped at its first request past
// that row, and the reading ends without it.
static void pcx_png_source(png_structp png, png_bytep out, size_t size)
{
    PngSheetRead* read = static_cast<PngSheetRead*>(png_get_io_ptr(png));
    if (read->reading_rows && pcx_png_past_rows(png, read->height)) {
        read->rows_done = true;
        png_longjmp(png, 1);
    }
    const uint64_t chunk_start = read->input.taken - read->input.at;
    if (!pcx_png_take(&read->input, out, size)) {
        pcx_png_cut_short(&read->input, chunk_start, read->why);
        png_error(png, "cut short");
    }
    pcx_png_follow(&read->input, out, size);
}

// ---------------------------------------------------------------- the record

// The PNG's entries as the DAC takes them, the top six bits, and as the
// file holds them. The rest of the 256 stay black.
static void pcx_png_palette(png_structp png, png_infop info, PcxPngSheet* sheet)
{
    Palette* palette = &sheet->image.palette;
    std::memset(palette->rgb, 0, sizeof palette->rgb);
    std::memset(sheet->colours, 0, sizeof sheet->colours);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0) return;
    if (count > PCX_PNG_COLOURS) count = PCX_PNG_COLOURS;
    for (int i = 0; i < count; ++i) {
        const uint8_t rgb[3] = {entries[i].red, entries[i].green, entries[i].blue};
        for (int c = 0; c < 3; ++c) {
            palette->rgb[3 * i + c] = uint8_t(rgb[c] >> 2);
            sheet->colours[i][c] = rgb[c];
        }
    }
}

// ---------------------------------------------------------------- decoding

static bool pcx_png_usable(png_structp png, png_infop info, PcxRefusal* why)
{
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0) return pcx_refused(why, PCX_REFUSED_NO_PIXELS);
    if (width > PCX_PNG_MAX_SIDE || height > PCX_PNG_MAX_SIDE || size_t(width) * size_t(height) > PCX_MAX_PIXELS)
        return pcx_refused(why, PCX_REFUSED_TOO_LARGE, width, height);
    return true;
}

// Every row of every pass, one byte a pixel; libpng puts each pass's pixels
// in their places, so after the last pass the picture is whole.
static void pcx_png_rows(png_structp png, int passes, uint8_t* pixels, png_uint_32 width, png_uint_32 height)
{
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + size_t(y) * width, nullptr);
}

// Where libpng puts row y of a true-colour sheet: all rows of an
// interlaced one, whose passes fill them in bit by bit; one row buffer else.
static uint8_t* pcx_png_rgba_row(const PngSheetRead* read, png_uint_32 y)
{
    return read->rgba + (read->interlaced ? size_t(y) * read->width * PCX_PNG_RGBA : 0);
}

static void pcx_png_number_row(PngSheetRead* read, png_uint_32 y)
{
    pcx_exact_map_row(&read->colours, pcx_png_rgba_row(read, y), read->width, read->pixels + size_t(y) * read->width);
    read->rows_numbered = y + 1;
}

// The rows read whole and not numbered yet: an interlaced picture's once
// its last pass is in, or the last row, whose reading libpng may have
// left for the rest of the file (pcx_png_source).
static void pcx_png_number_rest(PngSheetRead* read)
{
    while (read->rows_numbered < read->height) pcx_png_number_row(read, read->rows_numbered);
}

// A true-colour sheet's rows, each numbered as it comes unless the picture
// is interlaced: then they are numbered in reading order once it is whole.
static void pcx_png_colour_rows(PngSheetRead* read, int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < read->height; ++y) {
            png_read_row(read->png, pcx_png_rgba_row(read, y), nullptr);
            if (!read->interlaced) pcx_png_number_row(read, y);
        }
    pcx_png_number_rest(read);
}

// What libpng does to a picture of another colour type than palette: every
// kind becomes eight-bit RGBA. Grey below eight bits is widened, a
// transparent colour (tRNS) becomes alpha 0, 16-bit channels keep their
// top 8 bits, grey becomes RGB, and a picture without alpha gets it
// opaque.
static void pcx_png_to_rgba(png_structp png)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, PCX_PNG_OPAQUE, PNG_FILLER_AFTER);
}

// The buffers the rows are read into: the pixels at one byte each, and for
// a true-colour sheet its RGBA, a row or (interlaced) all of them.
static bool pcx_png_allocate(PngSheetRead* read, int passes)
{
    read->pixels = static_cast<uint8_t*>(std::malloc(size_t(read->width) * read->height));
    if (read->pixels == nullptr) return false;
    if (!read->true_colour) return true;
    read->interlaced = passes > 1;
    const size_t rows = read->interlaced ? read->height : 1;
    read->rgba = static_cast<uint8_t*>(std::malloc(size_t(read->width) * PCX_PNG_RGBA * rows));
    return read->rgba != nullptr && pcx_exact_begin(&read->colours);
}

// What libpng is told before it reads: where its bytes come from, and that it reads only the chunks a picture is made of:
// header, palette, transparency, pixels. Every other chunk (text, colour
// profiles, suggested palettes, other programs' chunks) is passed over as
// it comes, neither inflated nor kept; one a later reader needs is given
// back with PNG_HANDLE_CHUNK_AS_DEFAULT.
static void pcx_png_set_up(PngSheetRead* read)
{
    png_structp png = read->png;
    png_set_read_fn(png, read, pcx_png_source);
    png_set_sig_bytes(png, int(PCX_PNG_SIGNATURE_SIZE));
    // The sides are checked once the header is read, so that the refusal
    // can say what they are; nothing is allocated for the rows before.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, PCX_PNG_CHUNKS_CACHED);
    png_set_chunk_malloc_max(png, PCX_PNG_CHUNK_MAX_BYTES);
    // An index past the palette shows entry 0's black rather than refusing
    // the sheet: the entries a file lacks are black anyway.
    png_set_check_for_invalid_index(png, 0);
}

// ---------------------------------------------------------------- the watch's check

// The rows libpng gives the check of a pass of an interlaced picture (an
// interlaced picture is seven smaller ones, one after the other), or of the
// whole of one that is not: how many, and how many pixels each has. A pass
// without pixels is none that libpng reads.
static void pcx_png_pass_rows(const PngSheetRead* read, int pass, png_uint_32* rows, png_uint_32* columns)
{
    *rows = read->height;
    *columns = read->width;
    if (!read->interlaced) return;
    *columns = PNG_PASS_COLS(read->width, pass);
    *rows = *columns == 0 ? 0 : PNG_PASS_ROWS(read->height, pass);
}

// The row just read, taken by the check: a true-colour row's colours
// counted, an indexed row's indexes marked as the check wants. Once the
// colours are more than the check's limit they are counted no further (the
// table stays small), but the rows are read on: whether the file is whole
// is the check's question.
static bool pcx_png_check_row(PngSheetRead* read)
{
    read->row_pending = false;
    if (!read->true_colour) {
        pcx_row_check_indexes(read->check, read->row, read->row_width);
        return true;
    }
    if (read->colours.count <= read->check->colour_limit && !read->colours.failed)
        pcx_exact_map_row(&read->colours, read->row, read->row_width, read->numbers);
    return true;
}

// The check's buffers: one row as libpng gives it, full width, and for a
// true-colour picture its colours' numbers and their table.
static bool pcx_png_check_allocate(PngSheetRead* read)
{
    read->row = static_cast<uint8_t*>(std::malloc(png_get_rowbytes(read->png, read->info)));
    if (read->row == nullptr || !read->true_colour) return read->row != nullptr;
    read->numbers = static_cast<uint8_t*>(std::malloc(read->width));
    return read->numbers != nullptr && pcx_exact_begin(&read->colours);
}

// Every row libpng reads, into the one row and taken there, each pass of
// an interlaced picture as its own smaller picture: were libpng to put a
// pass's pixels in their places, it would need every row of the picture
// kept.
static int pcx_png_check_rows(PngSheetRead* read)
{
    if (!pcx_png_check_allocate(read)) return -1;
    read->reading_rows = true;
    const int passes = read->interlaced ? PCX_PNG_PASSES : 1;
    for (int pass = 0; pass < passes; ++pass) {
        png_uint_32 rows = 0, columns = 0;
        pcx_png_pass_rows(read, pass, &rows, &columns);
        for (png_uint_32 y = 0; y < rows; ++y) {
            read->row_width = columns;
            read->row_pending = true;
            png_read_row(read->png, read->row, nullptr);
            if (!pcx_png_check_row(read)) return -1;
        }
    }
    return 0;
}

// The check's end, once the file is found whole to its end chunk: the last
// row, which libpng may have left unread by the check when it was stopped
// (pcx_png_source), then what was found.
static int pcx_png_check_done(PngSheetRead* read)
{
    if (read->row_pending && !pcx_png_check_row(read)) return -1;
    read->check->true_colour = read->true_colour;
    read->check->colour_count = read->colours.count;
    return 0;
}

// ---------------------------------------------------------------- the end

// After the last row: the rest of the file up to its end chunk, for a file
// cut short after its pixels is cut short all the same; then the record
// takes the picture, or the check what it found.
static int pcx_png_finish(PngSheetRead* read, PcxPngSheet* sheet)
{
    if (!pcx_png_finish_chunk(&read->input, read->why) || !pcx_png_walk_to_end(&read->input, read->why)) return -1;
    if (read->check != nullptr) return pcx_png_check_done(read);
    if (read->true_colour) pcx_png_number_rest(read);
    if (read->colours.failed) return pcx_refuse(read->why, PCX_REFUSED_NO_MEMORY, read->width, read->height);
    PcxImage* image = &sheet->image;
    sheet->true_colour = read->true_colour;
    if (read->true_colour) {
        std::memset(image->palette.rgb, 0, sizeof image->palette.rgb);
        std::memset(sheet->colours, 0, sizeof sheet->colours);
        std::memcpy(sheet->colours, read->colours.colours, sizeof read->colours.colours);
        sheet->colour_count = read->colours.count;
    } else {
        pcx_png_palette(read->png, read->info, sheet);
    }
    image->header = pcx_header_for(int32_t(read->width), int32_t(read->height), &image->palette);
    image->pixels = read->pixels;
    read->pixels = nullptr;
    return 0;
}

// The libpng part, kept free of C++ objects and of locals changed after
// setjmp: an error comes back through the longjmp, and so does the stop
// after the last row, which goes on to the end. The caller releases what
// `read` holds.
static int pcx_png_decode(PngSheetRead* read, PcxPngSheet* sheet)
{
    if (setjmp(png_jmpbuf(read->png))) return read->rows_done ? pcx_png_finish(read, sheet) : -1;
    pcx_png_set_up(read);
    png_read_info(read->png, read->info);
    if (!pcx_png_usable(read->png, read->info, read->why)) return -1;
    read->width = png_get_image_width(read->png, read->info);
    read->height = png_get_image_height(read->png, read->info);
    read->true_colour = png_get_color_type(read->png, read->info) != PNG_COLOR_TYPE_PALETTE;
    if (read->true_colour) pcx_png_to_rgba(read->png);
    else png_set_packing(read->png);
    // The check takes an interlaced picture's passes as they come.
    const int passes = read->check == nullptr ? png_set_interlace_handling(read->png) : 1;
    if (read->check != nullptr) read->interlaced = png_get_interlace_type(read->png, read->info) == PNG_INTERLACE_ADAM7;
    png_read_update_info(read->png, read->info);
    const size_t pixel_bytes = read->true_colour ? PCX_PNG_RGBA : 1;
    if (png_get_rowbytes(read->png, read->info) != read->width * pixel_bytes)
        return pcx_refuse(read->why, PCX_REFUSED_PNG_DAMAGED, 0, 0, 0, 0, "rows of an unexpected size");
    if (read->check != nullptr) {
        read->check->width = read->width;
        read->check->height = read->height;
        return pcx_png_check_rows(read) == 0 ? pcx_png_finish(read, sheet) : -1;
    }
    if (!pcx_png_allocate(read, passes)) return pcx_refuse(read->why, PCX_REFUSED_NO_MEMORY, read->width, read->height);
    read->reading_rows = true;
    if (read->true_colour) pcx_png_colour_rows(read, passes);
    else pcx_png_rows(read->png, passes, read->pixels, read->width, read->height);
    return pcx_png_finish(read, sheet);
}

// ---------------------------------------------------------------- public operations

bool pcx_png_signature(const uint8_t* bytes)
{
    return png_sig_cmp(bytes, 0, PCX_PNG_SIGNATURE_SIZE) == 0;
}

// A read of the PNG whose signature has just been read from `file`: the
// loader's into `sheet`, or else the watch's check into `check`.
static int pcx_png_run(std::FILE* file, PcxPngSheet* sheet, PcxRowCheck* check, PcxRefusal* why)
{
    // Large (the input block): not on the stack.
    PngSheetRead* read = static_cast<PngSheetRead*>(std::calloc(1, sizeof(PngSheetRead)));
    if (read == nullptr) return pcx_refuse(why, PCX_REFUSED_NO_MEMORY);
    read->input.file = file;
    read->input.taken = PCX_PNG_SIGNATURE_SIZE;
    read->why = why;
    read->check = check;
    int result = -1;
    read->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, pcx_png_failed, pcx_png_warned);
    if (read->png != nullptr) read->info = png_create_info_struct(read->png);
    if (read->info != nullptr) result = pcx_png_decode(read, sheet);
    else pcx_refuse(why, PCX_REFUSED_NO_MEMORY);
    png_destroy_read_struct(&read->png, &read->info, nullptr);
    std::free(read->pixels);
    std::free(read->rgba);
    std::free(read->row);
    std::free(read->numbers);
    pcx_exact_end(&read->colours);
    std::free(read);
    return result;
}

int pcx_png_read(std::FILE* file, PcxPngSheet* sheet, PcxRefusal* why)
{
    if (file == nullptr || sheet == nullptr) return -1;
    sheet->image.pixels = nullptr;
    sheet->image.encoded = nullptr;
    sheet->true_colour = false;
    sheet->colour_count = 0;
    return pcx_png_run(file, sheet, nullptr, why);
}

int pcx_png_check(std::FILE* file, PcxRowCheck* check)
{
    if (file == nullptr || check == nullptr) return -1;
    return pcx_png_run(file, nullptr, check, nullptr);
}
