// The PCX loaders under fuzzing: the bytes in memory and the bytes as a
// file, the one checked against the other, and for what decodes, the
// writer's output read back. A file with PNG's signature is an indexed PNG
// sheet to the file loader alone: its picture is checked for the record it
// must be, and the PNG reader is fuzzed on its own as well. The watch's
// check, which reads a row at a time and keeps none, answers for every
// file as the load does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "pcx/pcx.h"
#include "pcx/pcx_write.h"
#include "pcx/png_sheet.h"

namespace {

// What the memory loader takes at least: header, palette and one byte.
constexpr size_t MEMORY_MIN_BYTES = sizeof(PcxHeader) + PALETTE_SIZE + 1;
// The checks cost the stream's size a few times over; past this the fuzzer
// would spend its time filling memory rather than trying inputs.
constexpr size_t CHECKED_MAX_BYTES = size_t(1) << 16;

[[noreturn]] void breach(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

size_t width_of(const PcxHeader& h) { return size_t(int64_t(h.xmax) - h.xmin + 1); }
size_t height_of(const PcxHeader& h) { return size_t(int64_t(h.ymax) - h.ymin + 1); }

// The bytes of the stream the header describes, rows of bytes_per_line
// when that is more than the width; 0 for a window with no pixels.
size_t stream_bytes(const PcxHeader& h)
{
    if (h.xmax < h.xmin || h.ymax < h.ymin) return 0;
    const size_t width = width_of(h);
    return (h.bytes_per_line > width ? h.bytes_per_line : width) * height_of(h);
}

// A load either holds pixels or nothing at all.
void check_outcome(int result, const PcxImage& image)
{
    if (result != 0 && result != -1) breach("a result other than 0 and -1");
    if (result == -1 && (image.pixels != nullptr || image.encoded != nullptr)) breach("a failed load holds something");
    if (result == 0 && (image.pixels == nullptr || image.encoded != nullptr)) breach("a load holds no pixels");
}

// What the writer makes of a picture, as a file in memory with the
// trailing byte the memory loader counts, decodes to the same pixels.
void check_round_trip(PcxImage& image)
{
    const size_t count = width_of(image.header) * height_of(image.header);
    if (pcx_encode(&image) == 0) breach("a decoded picture does not encode");
    std::vector<uint8_t> file(image.encoded, image.encoded + image.encoded_size);
    file.insert(file.begin(), reinterpret_cast<const uint8_t*>(&image.header),
                reinterpret_cast<const uint8_t*>(&image.header) + sizeof image.header);
    file.push_back(0x0C);
    for (uint8_t v : image.palette.rgb) file.push_back(uint8_t(v << 2));
    file.push_back(0);
    PcxImage again = {};
    if (pcx_decode_memory(file.data(), uint32_t(file.size()), &again) != 0) breach("the writer's output does not decode");
    if (std::memcmp(again.pixels, image.pixels, count) != 0) breach("the writer's output decodes to other pixels");
    if (std::memcmp(again.palette.rgb, image.palette.rgb, sizeof image.palette.rgb) != 0)
        breach("the writer's output decodes to another palette");
    pcx_free(&again);
}

// The file loader against the memory loader, which takes the same bytes
// plus one after the palette. Decoded with two different trailing bytes,
// a pixel the trailing byte does not reach comes out alike in both, and
// the file, which lacks that byte, must give it too; a pixel that differs
// came from the trailing byte, which the file has not, so there it is 255.
void check_against_memory(const uint8_t* data, size_t size, int loaded, const PcxImage& from_file)
{
    if (size + 1 < MEMORY_MIN_BYTES || size >= UINT32_MAX) return;
    std::vector<uint8_t> bytes(data, data + size);
    bytes.push_back(0x00);
    PcxImage low = {}, high = {};
    const int low_result = pcx_decode_memory(bytes.data(), uint32_t(bytes.size()), &low);
    bytes.back() = 0xFF;
    const int high_result = pcx_decode_memory(bytes.data(), uint32_t(bytes.size()), &high);
    if (low_result != loaded || high_result != loaded) breach("the file and memory loaders disagree on a file");
    if (loaded == 0) {
        const size_t count = width_of(from_file.header) * height_of(from_file.header);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t expected = low.pixels[i] == high.pixels[i] ? low.pixels[i] : 255;
            if (from_file.pixels[i] != expected) breach("the file loader decodes a pixel the memory loader does not");
        }
        if (std::memcmp(low.palette.rgb, from_file.palette.rgb, sizeof low.palette.rgb) != 0)
            breach("the file and memory loaders read other palettes");
    }
    pcx_free(&low);
    pcx_free(&high);
}

// A PNG sheet is a version-5 picture from column and row 0, of no more
// pixels than the loader takes, and the writer round-trips it as any other.
void check_png_sheet(PcxImage& image)
{
    const PcxHeader& h = image.header;
    if (h.version != 5 || h.xmin != 0 || h.ymin != 0 || h.xmax < 0 || h.ymax < 0)
        breach("a PNG sheet with another header than a PCX file's of its size");
    if (width_of(h) * height_of(h) > PCX_MAX_PIXELS) breach("a PNG sheet past the pixel limit");
    if (stream_bytes(h) <= CHECKED_MAX_BYTES) check_round_trip(image);
}

bool png_signed(const uint8_t* data, size_t size)
{
    return size >= PCX_PNG_SIGNATURE_SIZE && pcx_png_signature(data);
}

// The bytes as a file in memory, past their first eight, where a PNG's
// signature stands: what the PNG reader takes.
std::FILE* past_signature(const uint8_t* data, size_t size)
{
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) breach("fmemopen failed");
    if (std::fseek(file, long(PCX_PNG_SIGNATURE_SIZE), SEEK_SET) != 0) breach("cannot pass the signature");
    return file;
}

// The watch's check of the same bytes takes what the reader takes, and
// finds in the rows it drops what the reader's picture holds: every colour
// of a true-colour one, every index of an indexed one.
void check_the_check(const uint8_t* data, size_t size, int read, const PcxPngSheet& sheet)
{
    std::FILE* file = past_signature(data, size);
    PcxRowCheck check = {};
    check.colour_limit = UINT64_MAX;
    check.mark_indexes = true;
    const int checked = pcx_png_check(file, &check);
    std::fclose(file);
    if (checked != read) breach("the watch's check and the PNG reader disagree on a file");
    if (read != 0) return;
    if (check.true_colour != sheet.true_colour) breach("the watch's check and the PNG reader see other colour types");
    if (sheet.true_colour) {
        if (check.colour_count != sheet.colour_count) breach("the watch's check counts other colours");
        return;
    }
    bool used[256] = {};
    const size_t count = width_of(sheet.image.header) * height_of(sheet.image.header);
    for (size_t i = 0; i < count; ++i) used[sheet.image.pixels[i]] = true;
    if (std::memcmp(used, check.used, sizeof used) != 0) breach("the watch's check finds other indexes");
}

}  // namespace

int fuzz_pcx_decode_memory(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    PcxImage image = {};
    const int result = pcx_decode_memory(data, uint32_t(size), &image);
    check_outcome(result, image);
    if (result == 0 && stream_bytes(image.header) <= CHECKED_MAX_BYTES) check_round_trip(image);
    pcx_free(&image);
    return 0;
}

int fuzz_png_read(const uint8_t* data, size_t size)
{
    if (size < PCX_PNG_SIGNATURE_SIZE) return 0;
    // The reader takes the file past its signature, which it never sees:
    // whatever the first eight bytes are, the rest is its input.
    std::FILE* file = past_signature(data, size);
    PcxPngSheet sheet = {};
    PcxRefusal why = {};
    const int result = pcx_png_read(file, &sheet, &why);
    std::fclose(file);
    check_outcome(result, sheet.image);
    if (result != 0 && why.kind == PCX_REFUSED_NOTHING) breach("a PNG refused without a reason");
    if (result == 0) check_png_sheet(sheet.image);
    check_the_check(data, size, result, sheet);
    pcx_free(&sheet.image);
    return 0;
}

int fuzz_pcx_load(const uint8_t* data, size_t size)
{
    // A file in memory, by its name under /proc: no disk, nothing to clean.
    static int fd = memfd_create("fuzz.pcx", 0);
    static char path[64];
    if (fd < 0) breach("memfd_create failed");
    if (path[0] == '\0') std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) breach("cannot write the file");
    PcxImage image = {};
    const int result = pcx_load(path, &image);
    check_outcome(result, image);
    // A whole file loads; a PNG that loads is whole.
    const int checked = pcx_check_whole(path);
    if (checked == 0 && result != 0) breach("the watch's check finds whole a file the load refuses");
    if (png_signed(data, size) && checked != result) breach("the watch's check and the load disagree on a PNG");
    if (png_signed(data, size)) {
        if (result == 0) check_png_sheet(image);
        pcx_free(&image);
        return 0;
    }
    PcxHeader header = {};
    std::memcpy(&header, data, size < sizeof header ? size : sizeof header);
    if (stream_bytes(header) <= CHECKED_MAX_BYTES) check_against_memory(data, size, result, image);
    pcx_free(&image);
    return 0;
}
