#include "pcx/pcx_read.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pcx/sheet_refusal.h"
#include "platform/regular_file.h"

// ---------------------------------------------------------------- definitions

constexpr size_t PCX_READ_BLOCK = 5120;
constexpr uint8_t PCX_COUNT_MASK = 0x3F;  // a count byte's repeat count
constexpr uint8_t PCX_UNREACHED = 255;    // pixels the data ran out before
constexpr long PCX_FILE_TAIL = 1 + PALETTE_SIZE;  // the marker and the palette
// A file in memory carries one byte after its palette.
constexpr uint32_t PCX_MEMORY_TAIL = PALETTE_SIZE + 1;
constexpr uint32_t PCX_MEMORY_MIN = PCX_HEADER_SIZE + PCX_MEMORY_TAIL;

// ---------------------------------------------------------------- types

// A file the decoder takes in blocks.
struct PcxFileInput {
    FILE* file;
    uint8_t block[PCX_READ_BLOCK];
    size_t fill;  // bytes the last block read delivered
};

// Where the decoder takes its bytes: the window next..end, and a way to
// get the next window when it is used up (none for bytes in memory, nor
// once the source is exhausted). A run that one span of pixels cut short
// goes on in the next span: the stream knows no rows.
struct PcxSource {
    const uint8_t* next;
    const uint8_t* end;
    bool (*refill)(PcxSource* source);  // false: the source is exhausted
    size_t run_left;                    // pixels of a cut run still to come
    uint8_t run_value;
    PcxFileInput* input;                // the file refill reads from, if any
};

// ---------------------------------------------------------------- module state

static PcxFileInput pcx_input = {};  // the file pcx_read_file reads

static FILE* pcx_palette_file = nullptr;  // pcx_read_palette's

// ---------------------------------------------------------------- the picture window

constexpr uint8_t PCX_MANUFACTURER = 10;  // what every PCX file starts with
constexpr uint64_t PCX_SMALLEST_FILE = PCX_HEADER_SIZE + PCX_FILE_TAIL;

// The layout of a picture we can load: version 5, one byte a pixel in one
// plane (a 24-bit or 16-colour file is no 256-colour picture, whatever it
// would decode to), and a window within the pixel limit. A file whose
// version is wrong and that does not start as a PCX file does is no PCX
// file at all, as far as its user can tell.
static bool pcx_loadable_layout(const PcxHeader* header, PcxLayout* layout, PcxRefusal* why)
{
    if (header->version != PCX_VERSION) {
        if (header->manufacturer != PCX_MANUFACTURER) return pcx_refused(why, PCX_REFUSED_UNKNOWN);
        return pcx_refused(why, PCX_REFUSED_PCX_VERSION, header->version);
    }
    if (header->planes > 1 || header->bits_per_pixel != PCX_BITS_PER_PIXEL)
        return pcx_refused(why, PCX_REFUSED_PCX_DEPTH, header->planes, header->bits_per_pixel);
    const int64_t width = int64_t(header->xmax) - header->xmin + 1;
    const int64_t height = int64_t(header->ymax) - header->ymin + 1;
    if (!pcx_stream_layout(header, layout)) {
        if (width > 0 && height > 0) return pcx_refused(why, PCX_REFUSED_TOO_LARGE, uint64_t(width), uint64_t(height));
        return pcx_refused(why, PCX_REFUSED_NO_PIXELS);
    }
    if (layout->width * layout->height > PCX_MAX_PIXELS)
        return pcx_refused(why, PCX_REFUSED_TOO_LARGE, layout->width, layout->height);
    return true;
}

// ---------------------------------------------------------------- decoding

// Moves the decoder's window on from its end at `in`; false when the
// source is exhausted. An exhausted source stays an empty window and is
// not asked again: a picture much larger than its data would otherwise
// cost a read per row.
static bool pcx_source_more(PcxSource* source, const uint8_t** in, const uint8_t** end)
{
    source->next = *in;
    if (source->refill != nullptr && source->refill(source)) {
        *in = source->next;
        *end = source->end;
        return true;
    }
    source->refill = nullptr;
    source->next = source->end = *in;
    return false;
}

// The run length of a count byte: its low six bits, where 0 counts as one
// (C0h repeats once, as C1h does).
static size_t pcx_run_length(uint8_t count_byte)
{
    const size_t run = count_byte & PCX_COUNT_MASK;
    return run + (run == 0);
}

// The bulk of the decoding, eight bytes of the stream at a time: the
// single pixels before the first count byte among them (a byte with both
// top bits set) are copied at once, then that count byte's run is stored
// as 64 pixels of its value, of which the run's length are kept; what is
// stored beyond the kept pixels is overwritten later. So noise, mostly
// single pixels, takes one hard-to-predict branch per eight bytes instead
// of one per byte. Runs while the window holds a group and the pair after
// it, and the picture has room for every store; the rest is left to the
// byte-at-a-time loop.
static void pcx_decode_bulk(const uint8_t** in_at, const uint8_t* end, uint8_t** out_at, uint8_t* stop)
{
    constexpr size_t GROUP = 8;
    constexpr size_t RUN_STORE = PCX_MAX_RUN + 1;
    constexpr uint64_t TOP_BITS = 0x8080808080808080ull;
    const uint8_t* in = *in_at;
    uint8_t* out = *out_at;
    while (size_t(end - in) > GROUP && size_t(stop - out) >= GROUP + RUN_STORE) {
        uint64_t group;
        std::memcpy(&group, in, GROUP);
        std::memcpy(out, &group, GROUP);
        const uint64_t count_bytes = group & (group << 1) & TOP_BITS;
        if (count_bytes == 0) {
            in += GROUP;
            out += GROUP;
            continue;
        }
        // Little-endian: the lowest set bit belongs to the first count byte.
        const size_t singles = size_t(std::countr_zero(count_bytes)) / 8;
        in += singles;
        out += singles;
        const size_t run = pcx_run_length(in[0]);
        std::memset(out, in[1], RUN_STORE);
        in += 2;
        out += run;
    }
    *in_at = in;
    *out_at = out;
}

// The rest of a run the last span cut short, as far as this span reaches.
static uint8_t* pcx_resume_run(PcxSource* source, uint8_t* out, size_t count)
{
    const size_t run = source->run_left < count ? source->run_left : count;
    std::memset(out, source->run_value, run);
    source->run_left -= run;
    return out + run;
}

// Decodes the next count pixels of the run-length stream. A run reaching
// past the last of them is cut there and its rest kept for the next span.
// When the source runs dry the pixels not reached stay 255.
static void pcx_decode_stream(PcxSource* source, uint8_t* pixels, size_t count)
{
    uint8_t* out = pcx_resume_run(source, pixels, count);
    uint8_t* const stop = pixels + count;
    const uint8_t* in = source->next;
    const uint8_t* end = source->end;
    while (out != stop) {
        pcx_decode_bulk(&in, end, &out, stop);
        if (out == stop) break;
        // At the end of the window or near the end of the picture: one byte
        // at a time, taking more from the source as needed.
        if (in == end && !pcx_source_more(source, &in, &end)) break;
        const uint8_t b = *in++;
        if (b < PCX_COUNT_FLAG) {
            *out++ = b;
            continue;
        }
        // A count byte with its value still to come stores nothing if the
        // data ends here.
        if (in == end && !pcx_source_more(source, &in, &end)) break;
        source->run_value = *in++;
        source->run_left = pcx_run_length(b);
        out = pcx_resume_run(source, out, size_t(stop - out));
    }
    source->next = in;
    std::memset(out, PCX_UNREACHED, size_t(stop - out));
}

// Encoding 0: the next count bytes of the stream are the pixels.
static void pcx_copy_stream(PcxSource* source, uint8_t* pixels, size_t count)
{
    uint8_t* out = pixels;
    uint8_t* const stop = pixels + count;
    const uint8_t* in = source->next;
    const uint8_t* end = source->end;
    while (out != stop && (in != end || pcx_source_more(source, &in, &end))) {
        const size_t left = size_t(stop - out);
        const size_t n = size_t(end - in) < left ? size_t(end - in) : left;
        std::memcpy(out, in, n);
        in += n;
        out += n;
    }
    source->next = in;
    std::memset(out, PCX_UNREACHED, size_t(stop - out));
}

static void pcx_read_span(PcxSource* source, const PcxLayout* layout, uint8_t* out, size_t count)
{
    if (layout->raw) pcx_copy_stream(source, out, count);
    else pcx_decode_stream(source, out, count);
}

// Whether the source has nothing more to give: no bytes and no rest of a
// run.
static bool pcx_source_dry(PcxSource* source)
{
    return source->run_left == 0 && source->next == source->end && source->refill == nullptr;
}

// Rows longer than the width: each row's pixels, then its filler decoded
// into scratch and dropped. Once the source is dry the rest of the picture
// is 255 at once: a small file announcing rows of 64 KB must not cost
// gigabytes of filler decoded from nothing.
static bool pcx_read_padded_rows(PcxSource* source, const PcxLayout* layout, uint8_t* pixels)
{
    const size_t filler = layout->row_bytes - layout->width;
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(filler));
    if (scratch == nullptr) return false;
    for (size_t row = 0; row < layout->height; ++row) {
        uint8_t* const out = pixels + row * layout->width;
        pcx_read_span(source, layout, out, layout->width);
        if (pcx_source_dry(source)) {
            std::memset(out + layout->width, PCX_UNREACHED, (layout->height - row - 1) * layout->width);
            break;
        }
        pcx_read_span(source, layout, scratch, filler);
    }
    std::free(scratch);
    return true;
}

// Allocates the pixels at full size and reads them from source; -1 when
// the memory is not there.
static int pcx_decode_pixels(PcxImage* image, const PcxLayout* layout, PcxSource* source)
{
    const size_t count = layout->width * layout->height;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(count));
    if (pixels == nullptr) return -1;
    if (layout->row_bytes == layout->width) {
        pcx_read_span(source, layout, pixels, count);
    } else if (!pcx_read_padded_rows(source, layout, pixels)) {
        std::free(pixels);
        return -1;
    }
    image->pixels = pixels;
    return 0;
}

// The palette as the file holds it, 8 bits a value, made six-bit.
static void pcx_palette_from_file_bytes(Palette* palette, const uint8_t* bytes)
{
    for (int i = 0; i < PALETTE_SIZE; ++i) palette->rgb[i] = uint8_t(bytes[i] >> 2);
}

// Reads the last 768 bytes of the file as the palette, and as the file
// holds them into `file_bytes` when given. A file too short to hold them
// leaves the palette untouched.
static bool pcx_read_last_palette(FILE* file, Palette* palette, uint8_t* file_bytes = nullptr)
{
    uint8_t bytes[PALETTE_SIZE];
    if (std::fseek(file, -long(PALETTE_SIZE), SEEK_END) != 0) return false;
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    pcx_palette_from_file_bytes(palette, bytes);
    if (file_bytes != nullptr) std::memcpy(file_bytes, bytes, sizeof bytes);
    return true;
}

// ---------------------------------------------------------------- reading a file

// Refills the input's block with the next block of its file. A read error
// ends the data as the end of the file does: the rest stays 255.
static bool pcx_refill_from_file(PcxSource* source)
{
    PcxFileInput* input = source->input;
    input->fill = std::fread(input->block, 1, sizeof input->block, input->file);
    source->next = input->block;
    source->end = input->block + input->fill;
    return input->fill > 0;
}

static PcxSource pcx_file_source(PcxFileInput* input)
{
    input->fill = 0;
    return {input->block, input->block, pcx_refill_from_file, 0, 0, input};
}

// The file offset just past the pixel data the source has decoded. A
// source that ran dry was read to the end of the file, and its window no
// longer lies in the block last read.
static long pcx_data_end(const PcxSource* source)
{
    const long at = std::ftell(source->input->file);
    if (source->refill == nullptr || at < 0) return at;
    return at - long(source->end - source->next);
}

static uint64_t pcx_file_size(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file);
    return size > 0 ? uint64_t(size) : 0;
}

// A file too short for a header is empty, no PCX file, or one cut short,
// by what its first byte says.
static bool pcx_read_file_header(FILE* file, PcxHeader* header, PcxRefusal* why)
{
    if (std::fseek(file, 0, SEEK_SET) == 0 && std::fread(header, PCX_HEADER_SIZE, 1, file) == 1) return true;
    const uint64_t size = pcx_file_size(file);
    uint8_t first = 0;
    if (size == 0) return pcx_refused(why, PCX_REFUSED_EMPTY);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(&first, 1, 1, file) != 1 || first != PCX_MANUFACTURER)
        return pcx_refused(why, PCX_REFUSED_UNKNOWN);
    return pcx_refused(why, PCX_REFUSED_CUT_SHORT, size, PCX_SMALLEST_FILE);
}

static int pcx_decode_file_pixels(PcxImage* image, const PcxLayout* layout, long* data_end)
{
    PcxSource source = pcx_file_source(&pcx_input);
    const int result = pcx_decode_pixels(image, layout, &source);
    *data_end = pcx_data_end(&source);
    return result;
}

// Whether the file goes on past the pixel data to a palette marker 769
// bytes before its end: what a save that has finished leaves. A file cut
// short anywhere, even after the marker, fails it.
static bool pcx_marker_in_place(FILE* file, long data_end)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    if (data_end < 0 || size < data_end + PCX_FILE_TAIL) return false;
    uint8_t marker = 0;
    if (std::fseek(file, size - PCX_FILE_TAIL, SEEK_SET) != 0) return false;
    return std::fread(&marker, 1, 1, file) == 1 && marker == PCX_PALETTE_MARKER;
}

// The picture from pcx_input's file; on failure the caller releases what
// it holds.
static int pcx_read_open_file(PcxImage* image, bool* whole, uint8_t* file_palette, PcxRefusal* why)
{
    FILE* file = pcx_input.file;
    PcxLayout layout;
    if (!pcx_read_file_header(file, &image->header, why)) return -1;
    if (!pcx_loadable_layout(&image->header, &layout, why)) return -1;
    long data_end = -1;
    if (pcx_decode_file_pixels(image, &layout, &data_end) != 0)
        return pcx_refuse(why, PCX_REFUSED_NO_MEMORY, layout.width, layout.height);
    if (!pcx_read_last_palette(file, &image->palette, file_palette))
        return pcx_refuse(why, PCX_REFUSED_CUT_SHORT, pcx_file_size(file), PCX_SMALLEST_FILE);
    if (whole != nullptr) *whole = pcx_marker_in_place(file, data_end);
    return 0;
}

// ---------------------------------------------------------------- the watch's check

// The stream a row's span at a time into `row`, which holds that row only:
// its pixels' indexes marked as the check wants, its filler with them.
// False once the data runs dry: the rest would be 255, and the file no
// whole save.
static bool pcx_check_rows(PcxSource* source, const PcxLayout* layout, uint8_t* row, PcxRowCheck* check)
{
    for (size_t y = 0; y < layout->height; ++y) {
        pcx_read_span(source, layout, row, layout->row_bytes);
        if (pcx_source_dry(source)) return false;
        pcx_row_check_indexes(check, row, layout->width);
    }
    return true;
}

// ---------------------------------------------------------------- public operations

int pcx_read_file(std::FILE* file, PcxImage* image, bool* whole, uint8_t* file_palette, PcxRefusal* why)
{
    if (image == nullptr) return -1;
    image->pixels = nullptr;
    image->encoded = nullptr;
    if (file == nullptr) return -1;
    pcx_input.file = file;
    const int result = pcx_read_open_file(image, whole, file_palette, why);
    pcx_input.file = nullptr;
    if (result != 0) pcx_free(image);
    return result;
}

int pcx_check_file(std::FILE* file, PcxRowCheck* check)
{
    if (file == nullptr || check == nullptr) return -1;
    PcxHeader header;
    PcxLayout layout;
    if (!pcx_read_file_header(file, &header, nullptr) || !pcx_loadable_layout(&header, &layout, nullptr)) return -1;
    check->width = int64_t(layout.width);
    check->height = int64_t(layout.height);
    check->true_colour = false;
    uint8_t* row = static_cast<uint8_t*>(std::malloc(layout.row_bytes));
    PcxFileInput* input = static_cast<PcxFileInput*>(std::malloc(sizeof(PcxFileInput)));
    bool whole = false;
    if (row != nullptr && input != nullptr) {
        input->file = file;
        PcxSource source = pcx_file_source(input);
        whole = pcx_check_rows(&source, &layout, row, check) && pcx_marker_in_place(file, pcx_data_end(&source));
    }
    std::free(row);
    std::free(input);
    return whole ? 0 : -1;
}

int pcx_decode_memory(const uint8_t* data, uint32_t length, PcxImage* image)
{
    if (image == nullptr) return -1;
    image->pixels = nullptr;
    image->encoded = nullptr;
    // Shorter, the palette would lie before the data.
    if (data == nullptr || length < PCX_MEMORY_MIN) return -1;
    std::memcpy(&image->header, data, PCX_HEADER_SIZE);
    PcxLayout layout;
    if (!pcx_loadable_layout(&image->header, &layout, nullptr)) return -1;
    PcxSource source = {data + PCX_HEADER_SIZE, data + length, nullptr, 0, 0, nullptr};
    if (pcx_decode_pixels(image, &layout, &source) != 0) return -1;
    pcx_palette_from_file_bytes(&image->palette, data + length - PCX_MEMORY_TAIL);
    return 0;
}

int pcx_read_palette(const char* path, Palette* palette)
{
    if (path == nullptr || palette == nullptr) return -1;
    std::string reason;
    pcx_palette_file = regular_file_stream(path, reason);
    if (pcx_palette_file == nullptr) return -1;
    const bool read = pcx_read_last_palette(pcx_palette_file, palette);
    std::fclose(pcx_palette_file);
    pcx_palette_file = nullptr;
    return read ? 0 : -1;
}
