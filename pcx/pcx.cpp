#include "pcx/pcx.h"

#include "pcx/png_sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- definitions

constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_ENCODING_NONE = 0;  // the pixels as they stand, one byte each
constexpr uint8_t PCX_BITS_PER_PIXEL = 8;
constexpr int PCX_MAX_LINKS = 40;  // symbolic links followed to the file a save replaces
constexpr size_t PCX_HEADER_SIZE = sizeof(PcxHeader);
constexpr size_t PCX_READ_BLOCK = 5120;
constexpr uint8_t PCX_COUNT_FLAG = 0xC0;  // a byte at or above it is a count byte
constexpr uint8_t PCX_COUNT_MASK = 0x3F;  // its repeat count
constexpr size_t PCX_MAX_RUN = 63;
constexpr uint8_t PCX_PALETTE_MARKER = 0x0C;
constexpr uint8_t PCX_UNREACHED = 255;  // pixels the data ran out before
constexpr long PCX_FILE_TAIL = 1 + PALETTE_SIZE;  // the marker and the palette
// A file in memory carries one byte after its palette.
constexpr uint32_t PCX_MEMORY_TAIL = PALETTE_SIZE + 1;
constexpr uint32_t PCX_MEMORY_MIN = PCX_HEADER_SIZE + PCX_MEMORY_TAIL;

// ---------------------------------------------------------------- types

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
};

// How a header lays its pixels out in the stream.
struct PcxLayout {
    size_t width, height;
    size_t row_bytes;  // bytes of the stream per row, width of them pixels
    bool raw;          // encoding 0: no run-length coding
};

// ---------------------------------------------------------------- module state

static FILE* pcx_file = nullptr;  // the file pcx_load reads
static uint8_t pcx_buffer[PCX_READ_BLOCK];
static size_t pcx_buffer_fill = 0;  // bytes the last block read delivered
static size_t pcx_buffer_pos = 0;   // next byte of the buffer to decode
static long pcx_data_end = 0;       // file offset past the pixel data the last load decoded
static bool pcx_cut_short = false;  // the last load's file did not end as a finished save leaves it

static uint64_t pcx_files_opened = 0;  // what pcx_load_count tells

static FILE* pcx_save_file = nullptr;     // the temporary file pcx_save writes
static FILE* pcx_palette_file = nullptr;  // pcx_read_palette's and palette_write_file's

// ---------------------------------------------------------------- the picture window

// Width and height of the header's window, from the sign-extended 16-bit
// fields. In 64 bits nothing overflows: each side is at most 65536. A
// window with a side of 0 or less holds no pixels, and neither does one
// with both sides negative, whatever its product says. A count of 2^31 or
// more is what the format's 32-bit count turns into zero or less: refused
// alike, so the counts we accept are exactly those the 32-bit rule accepts.
static bool pcx_window_size(const PcxHeader* header, size_t* width, size_t* height)
{
    const int64_t w = int64_t(header->xmax) - int64_t(header->xmin) + 1;
    const int64_t h = int64_t(header->ymax) - int64_t(header->ymin) + 1;
    if (w <= 0 || h <= 0 || w * h > INT32_MAX) return false;
    *width = size_t(w);
    *height = size_t(h);
    return true;
}

// How the header lays the stream out; false when its window holds no
// pixels. Rows of the stream are bytes_per_line long when that is more
// than the width, as the format keeps lines even and other writers pad
// them; the bytes past the width are filler. A value not larger (all our
// own files, and nonsense) leaves rows exactly width bytes long. Encoding
// 0 stores the pixels as they stand; every other value is decoded as
// run-length data.
static bool pcx_stream_layout(const PcxHeader* header, PcxLayout* layout)
{
    if (!pcx_window_size(header, &layout->width, &layout->height)) return false;
    layout->row_bytes = header->bytes_per_line > layout->width ? header->bytes_per_line : layout->width;
    layout->raw = header->encoding == PCX_ENCODING_NONE;
    return true;
}

// The layout of a picture we can load: version 5, one byte a pixel in one
// plane (a 24-bit or 16-colour file is no 256-colour picture, whatever it
// would decode to), and a window within the pixel limit.
static bool pcx_loadable_layout(const PcxHeader* header, PcxLayout* layout)
{
    if (header->version != PCX_VERSION) return false;
    if (header->planes > 1 || header->bits_per_pixel != PCX_BITS_PER_PIXEL) return false;
    if (!pcx_stream_layout(header, layout)) return false;
    return layout->width * layout->height <= PCX_MAX_PIXELS;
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

// Reads the last 768 bytes of the file as the palette. A file too short to
// hold them leaves the palette untouched.
static bool pcx_read_last_palette(FILE* file, Palette* palette)
{
    uint8_t bytes[PALETTE_SIZE];
    if (std::fseek(file, -long(PALETTE_SIZE), SEEK_END) != 0) return false;
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    pcx_palette_from_file_bytes(palette, bytes);
    return true;
}

// ---------------------------------------------------------------- loading from a file

// Opens path for reading when it names a regular file. A FIFO would block
// the open until a writer came, and a device may never end; O_NONBLOCK
// keeps the open itself from waiting, and means nothing for a regular file.
static FILE* pcx_open_regular_file(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

// Refills the module buffer with the next block of the file. A read error
// ends the data as the end of the file does: the rest stays 255.
static bool pcx_refill_from_file(PcxSource* source)
{
    pcx_buffer_fill = std::fread(pcx_buffer, 1, sizeof pcx_buffer, pcx_file);
    pcx_buffer_pos = 0;
    source->next = pcx_buffer + pcx_buffer_pos;
    source->end = pcx_buffer + pcx_buffer_fill;
    return pcx_buffer_fill > 0;
}

static bool pcx_read_file_header(PcxImage* image)
{
    if (std::fseek(pcx_file, 0, SEEK_SET) != 0) return false;
    return std::fread(&image->header, PCX_HEADER_SIZE, 1, pcx_file) == 1;
}

static int pcx_decode_file_pixels(PcxImage* image, const PcxLayout* layout)
{
    pcx_buffer_fill = 0;
    pcx_buffer_pos = 0;
    PcxSource source = {pcx_buffer, pcx_buffer, pcx_refill_from_file, 0, 0};
    const int result = pcx_decode_pixels(image, layout, &source);
    pcx_buffer_pos = size_t(source.next - pcx_buffer);
    // A source that ran dry was read to the end of the file, and its window
    // no longer lies in the buffer's last block.
    if (source.refill == nullptr) pcx_data_end = std::ftell(pcx_file);
    else pcx_data_end = std::ftell(pcx_file) - long(pcx_buffer_fill - pcx_buffer_pos);
    return result;
}

// Whether the file goes on past the pixel data to a palette marker 769
// bytes before its end: what a save that has finished leaves. A file cut
// short anywhere, even after the marker, fails it.
static bool pcx_marker_in_place()
{
    if (std::fseek(pcx_file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(pcx_file);
    if (pcx_data_end < 0 || size < pcx_data_end + PCX_FILE_TAIL) return false;
    uint8_t marker = 0;
    if (std::fseek(pcx_file, size - PCX_FILE_TAIL, SEEK_SET) != 0) return false;
    return std::fread(&marker, 1, 1, pcx_file) == 1 && marker == PCX_PALETTE_MARKER;
}

static void pcx_close_load_file()
{
    std::fclose(pcx_file);
    pcx_file = nullptr;
}

// A failed load holds nothing and leaves no file open.
static int pcx_load_failed(PcxImage* image)
{
    pcx_free(image);
    pcx_close_load_file();
    return -1;
}

// A sheet may be an indexed PNG: its signature says so, and no PCX file
// starts with it.
static bool pcx_file_is_png()
{
    uint8_t signature[PCX_PNG_SIGNATURE_SIZE];
    return std::fread(signature, 1, sizeof signature, pcx_file) == sizeof signature &&
           pcx_png_signature(signature);
}

static int pcx_load_png(PcxImage* image)
{
    const int result = pcx_png_read(pcx_file, image);
    pcx_close_load_file();
    return result;
}

// ---------------------------------------------------------------- encoding

// Encodes one row of the stream: a run is at most 63 bytes and ends with
// the row; a single byte below C0h stands for itself, and every value of
// C0h or more carries a count byte, even alone. The output needs at most
// twice the row.
static size_t pcx_encode_row(const uint8_t* p, size_t length, uint8_t* out)
{
    const uint8_t* const row_end = p + length;
    size_t j = 0;
    while (p != row_end) {
        const uint8_t v = *p;
        const size_t left = size_t(row_end - p);
        const uint8_t* const run_end = p + (left < PCX_MAX_RUN ? left : PCX_MAX_RUN);
        const uint8_t* q = p + 1;
        while (q != run_end && *q == v) ++q;
        const size_t run = size_t(q - p);
        if (run > 1 || v >= PCX_COUNT_FLAG) out[j++] = uint8_t(PCX_COUNT_FLAG + run);
        out[j++] = v;
        p = q;
    }
    return j;
}

// One row of the stream as the layout stores it, from a row of row_bytes.
static size_t pcx_store_row(const uint8_t* row, const PcxLayout* layout, uint8_t* out)
{
    if (!layout->raw) return pcx_encode_row(row, layout->row_bytes, out);
    std::memcpy(out, row, layout->row_bytes);
    return layout->row_bytes;
}

// The stream the reader takes back: row by row, and when the header's rows
// are longer than the width, each padded with filler 0. False without
// memory for the padded row.
static bool pcx_store_rows(const uint8_t* pixels, const PcxLayout* layout, uint8_t* out, size_t* used)
{
    size_t j = 0;
    if (layout->row_bytes == layout->width) {
        for (size_t row = 0; row < layout->height; ++row)
            j += pcx_store_row(pixels + row * layout->width, layout, out + j);
        *used = j;
        return true;
    }
    uint8_t* padded = static_cast<uint8_t*>(std::calloc(layout->row_bytes, 1));
    if (padded == nullptr) return false;
    for (size_t row = 0; row < layout->height; ++row) {
        std::memcpy(padded, pixels + row * layout->width, layout->width);
        j += pcx_store_row(padded, layout, out + j);
    }
    std::free(padded);
    *used = j;
    return true;
}

// Replaces the record's encoded form with an exact-size copy of the
// encoder's output. Without memory for the copy the record holds none.
static uint32_t pcx_store_encoded(PcxImage* image, const uint8_t* output, size_t size)
{
    uint8_t* encoded = static_cast<uint8_t*>(std::malloc(size));
    std::free(image->encoded);
    image->encoded = encoded;
    if (encoded == nullptr) return 0;
    std::memcpy(encoded, output, size);
    image->encoded_size = uint32_t(size);
    return image->encoded_size;
}

// ---------------------------------------------------------------- writing files

// The palette as files hold it, 8 bits a value, made with an 8-bit shift:
// values above 63 lose their top bits. The caller's palette comes back as
// its low six bits, as the shift and the shift back would leave it.
static void pcx_palette_to_file_bytes(Palette* palette, uint8_t* bytes)
{
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        bytes[i] = uint8_t(palette->rgb[i] << 2);
        palette->rgb[i] = uint8_t(palette->rgb[i] & 0x3F);
    }
}

static bool pcx_write(FILE* file, const void* bytes, size_t size)
{
    return std::fwrite(bytes, 1, size, file) == size;
}

// The file mode fopen would give a new file: 0666 less the umask. The
// umask can only be read by setting it, so it is put straight back.
static mode_t pcx_new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mode_t(0666) & ~mask;
}

// A new string of the first `length` bytes of head followed by tail.
static char* pcx_join(const char* head, size_t length, const char* tail)
{
    const size_t tail_length = std::strlen(tail);
    char* joined = static_cast<char*>(std::malloc(length + tail_length + 1));
    if (joined == nullptr) return nullptr;
    std::memcpy(joined, head, length);
    std::memcpy(joined + length, tail, tail_length + 1);
    return joined;
}

// The name the symbolic link `link` holds, as a path from where we stand:
// a relative one is taken from the link's own folder. size is the link's
// length as lstat gave it.
static char* pcx_read_link(const char* link, size_t size)
{
    char* name = static_cast<char*>(std::malloc(size + 1));
    if (name == nullptr) return nullptr;
    const ssize_t n = readlink(link, name, size + 1);
    if (n < 0 || size_t(n) > size) {
        std::free(name);
        return nullptr;
    }
    name[n] = '\0';
    const char* slash = std::strrchr(link, '/');
    if (name[0] == '/' || slash == nullptr) return name;
    char* joined = pcx_join(link, size_t(slash + 1 - link), name);
    std::free(name);
    return joined;
}

// The file a save replaces: path itself or, when path is a symbolic link,
// the file the links finally name (which need not exist yet), so that the
// link stays a link and the file it points to takes the picture, as
// writing through the link would. nullptr for a loop of links.
static char* pcx_save_target(const char* path)
{
    char* target = pcx_join(path, std::strlen(path), "");
    for (int hops = 0; target != nullptr && hops <= PCX_MAX_LINKS; ++hops) {
        struct stat st;
        if (lstat(target, &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        char* next = pcx_read_link(target, size_t(st.st_size));
        std::free(target);
        target = next;
    }
    std::free(target);
    return nullptr;
}

// Whether a save may replace target, and the file that stands there now,
// if any. A save fails where opening the file for writing would (a
// read-only file, another user's, a read-only file system), and it
// replaces nothing but a regular file: not a folder, a FIFO or a device.
static bool pcx_may_replace(const char* target, struct stat* existing, bool* exists)
{
    *exists = lstat(target, existing) == 0;
    if (!*exists) return errno == ENOENT;
    return S_ISREG(existing->st_mode) && faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) == 0;
}

// Only root may give a file away, and only to a group of ours may anyone
// else; what cannot be kept becomes ours, as on any new file.
static void pcx_keep_owner(int fd, const struct stat* existing)
{
    if (existing->st_uid == geteuid() && existing->st_gid == getegid()) return;
    if (fchown(fd, existing->st_uid, existing->st_gid) == 0) return;
    if (fchown(fd, uid_t(-1), existing->st_gid) == 0) return;
}

// The new file keeps what the user set up on the one it replaces: its
// permission bits and, as far as we may give them, its owner and group. A
// file that is new gets the mode fopen would give it.
static bool pcx_keep_attributes(int fd, const struct stat* existing, bool exists)
{
    if (!exists) return fchmod(fd, pcx_new_file_mode()) == 0;
    pcx_keep_owner(fd, existing);
    return fchmod(fd, existing->st_mode & 0777) == 0;
}

// Opens a new, uniquely named file beside the file path names for writing,
// and says which file it will replace. Saves go to it and take the name
// only when complete, so a failed save never destroys the file it was
// meant to replace nor leaves one that looks whole.
static FILE* pcx_create_temporary(const char* path, char** target, char** temporary)
{
    static const char suffix[] = ".tmpXXXXXX";
    if (path[0] == '\0') return nullptr;
    char* replaced = pcx_save_target(path);
    if (replaced == nullptr) return nullptr;
    struct stat existing;
    bool exists = false;
    char* name = nullptr;
    int fd = -1;
    if (pcx_may_replace(replaced, &existing, &exists)) name = pcx_join(replaced, std::strlen(replaced), suffix);
    if (name != nullptr) fd = mkstemp(name);
    FILE* file = nullptr;
    if (fd >= 0 && pcx_keep_attributes(fd, &existing, exists)) file = fdopen(fd, "wb");
    if (file == nullptr) {
        if (fd >= 0) {
            close(fd);
            unlink(name);
        }
        std::free(name);
        std::free(replaced);
        return nullptr;
    }
    *target = replaced;
    *temporary = name;
    return file;
}

// Closes the temporary file and, when every byte of it was written and has
// reached the disk, renames it over the target; otherwise removes it.
static int pcx_finish_temporary(FILE* file, char* temporary, char* target, bool written)
{
    written = std::fflush(file) == 0 && written;
    written = written && fsync(fileno(file)) == 0;
    written = std::fclose(file) == 0 && written;
    written = written && std::rename(temporary, target) == 0;
    if (!written) unlink(temporary);
    std::free(temporary);
    std::free(target);
    return written ? 0 : -1;
}

// Writes the marker byte and the palette block after the encoded pixels.
static bool pcx_write_palette_block(FILE* file, Palette* palette)
{
    uint8_t block[1 + PALETTE_SIZE];
    block[0] = PCX_PALETTE_MARKER;
    pcx_palette_to_file_bytes(palette, block + 1);
    return pcx_write(file, block, sizeof block);
}

// ---------------------------------------------------------------- public operations

int pcx_load(const char* path, PcxImage* image)
{
    pcx_cut_short = false;
    if (image == nullptr) return -1;
    image->pixels = nullptr;
    image->encoded = nullptr;
    if (path == nullptr) return -1;
    pcx_file = pcx_open_regular_file(path);
    if (pcx_file == nullptr) return -1;
    ++pcx_files_opened;
    // The module buffer is the only one: blocks go straight into it.
    std::setvbuf(pcx_file, nullptr, _IONBF, 0);
    if (pcx_file_is_png()) return pcx_load_png(image);
    PcxLayout layout;
    if (!pcx_read_file_header(image)) return pcx_load_failed(image);
    if (!pcx_loadable_layout(&image->header, &layout)) return pcx_load_failed(image);
    if (pcx_decode_file_pixels(image, &layout) != 0) return pcx_load_failed(image);
    if (!pcx_read_last_palette(pcx_file, &image->palette)) return pcx_load_failed(image);
    pcx_cut_short = !pcx_marker_in_place();
    pcx_close_load_file();
    return 0;
}

uint64_t pcx_load_count() { return pcx_files_opened; }

int pcx_check_whole(const char* path)
{
    PcxImage image = {};
    const int loaded = pcx_load(path, &image);
    pcx_free(&image);
    return loaded == 0 && !pcx_cut_short ? 0 : -1;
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
    if (!pcx_loadable_layout(&image->header, &layout)) return -1;
    PcxSource source = {data + PCX_HEADER_SIZE, data + length, nullptr, 0, 0};
    if (pcx_decode_pixels(image, &layout, &source) != 0) return -1;
    pcx_palette_from_file_bytes(&image->palette, data + length - PCX_MEMORY_TAIL);
    return 0;
}

PcxHeader pcx_header_for(int32_t width, int32_t height, const Palette* palette)
{
    PcxHeader header{};
    header.manufacturer = 10;
    header.version = 5;
    header.encoding = 1;
    header.bits_per_pixel = 8;
    header.xmax = int16_t(width - 1);
    header.ymax = int16_t(height - 1);
    header.hdpi = 72;
    header.vdpi = 72;
    for (int i = 0; i < 48; ++i) header.colormap[i] = uint8_t(palette->rgb[i] << 2);
    header.planes = 1;
    header.bytes_per_line = uint16_t(width + (width & 1));  // kept even, as readers expect
    header.palette_info = 1;
    return header;
}

void pcx_free(PcxImage* image)
{
    if (image == nullptr) return;
    std::free(image->pixels);
    image->pixels = nullptr;
    std::free(image->encoded);
    image->encoded = nullptr;
}

uint32_t pcx_encode(PcxImage* image)
{
    if (image == nullptr || image->pixels == nullptr) return 0;
    PcxLayout layout;
    if (!pcx_stream_layout(&image->header, &layout)) return 0;
    if (layout.row_bytes > SIZE_MAX / 2 / layout.height) return 0;
    // Sized for the worst case, so the encoder never checks for room.
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(2 * layout.row_bytes * layout.height));
    if (scratch == nullptr) return 0;
    size_t used = 0;
    uint32_t result = 0;
    if (pcx_store_rows(image->pixels, &layout, scratch, &used) && used <= UINT32_MAX)
        result = pcx_store_encoded(image, scratch, used);
    std::free(scratch);
    return result;
}

int pcx_save(const char* path, PcxImage* image)
{
    if (path == nullptr || image == nullptr) return -1;
    char *target = nullptr, *temporary = nullptr;
    pcx_save_file = pcx_create_temporary(path, &target, &temporary);
    if (pcx_save_file == nullptr) return -1;
    bool written = pcx_write(pcx_save_file, &image->header, PCX_HEADER_SIZE);
    written = written && pcx_encode(image) != 0;
    written = written && pcx_write(pcx_save_file, image->encoded, image->encoded_size);
    written = written && pcx_write_palette_block(pcx_save_file, &image->palette);
    const int result = pcx_finish_temporary(pcx_save_file, temporary, target, written);
    pcx_save_file = nullptr;
    return result;
}

int pcx_read_palette(const char* path, Palette* palette)
{
    if (path == nullptr || palette == nullptr) return -1;
    pcx_palette_file = pcx_open_regular_file(path);
    if (pcx_palette_file == nullptr) return -1;
    const bool read = pcx_read_last_palette(pcx_palette_file, palette);
    std::fclose(pcx_palette_file);
    pcx_palette_file = nullptr;
    return read ? 0 : -1;
}

int palette_write_file(const char* path, Palette* palette)
{
    if (path == nullptr || palette == nullptr) return -1;
    char *target = nullptr, *temporary = nullptr;
    pcx_palette_file = pcx_create_temporary(path, &target, &temporary);
    if (pcx_palette_file == nullptr) return -1;
    uint8_t bytes[PALETTE_SIZE];
    pcx_palette_to_file_bytes(palette, bytes);
    const bool written = pcx_write(pcx_palette_file, bytes, sizeof bytes);
    const int result = pcx_finish_temporary(pcx_palette_file, temporary, target, written);
    pcx_palette_file = nullptr;
    return result;
}
