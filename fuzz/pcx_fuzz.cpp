// The PCX loaders under fuzzing: the bytes in memory and the bytes as a
// file, and for what decodes, the writer's output read back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "pcx/pcx.h"

namespace {

// A round trip costs the stream's size a few times over; past this the
// fuzzer would spend its time filling memory rather than trying inputs.
constexpr size_t ROUND_TRIP_MAX_BYTES = size_t(1) << 16;

[[noreturn]] void breach(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

size_t width_of(const PcxHeader& h) { return size_t(int64_t(h.xmax) - h.xmin + 1); }
size_t height_of(const PcxHeader& h) { return size_t(int64_t(h.ymax) - h.ymin + 1); }

// The bytes of the stream the header describes: rows of bytes_per_line
// when that is more than the width.
size_t stream_bytes(const PcxHeader& h)
{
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
    if (stream_bytes(image.header) > ROUND_TRIP_MAX_BYTES) return;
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

}  // namespace

int fuzz_pcx_decode_memory(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    PcxImage image = {};
    const int result = pcx_decode_memory(data, uint32_t(size), &image);
    check_outcome(result, image);
    if (result == 0) check_round_trip(image);
    pcx_free(&image);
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
    pcx_free(&image);
    return 0;
}
