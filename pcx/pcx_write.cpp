#include "pcx/pcx_write.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/whole_file.h"

// ---------------------------------------------------------------- module state

static WholeFile pcx_save_file;     // the file pcx_save writes
static WholeFile pcx_palette_file;  // palette_write_file's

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

// Writes the marker byte and the palette block after the encoded pixels.
static bool pcx_write_palette_block(WholeFile* file, Palette* palette, std::string* reason)
{
    uint8_t block[1 + PALETTE_SIZE];
    block[0] = PCX_PALETTE_MARKER;
    pcx_palette_to_file_bytes(palette, block + 1);
    return file->write(block, sizeof block, *reason);
}

// The file takes its name when every byte of it was written; otherwise it
// goes, and the file it was to replace stays as it was.
static int pcx_finish(WholeFile* file, bool written, std::string* reason)
{
    if (written && file->commit(*reason)) return 0;
    file->abandon();
    return -1;
}

// ---------------------------------------------------------------- public operations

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
    std::string reason;
    if (!pcx_save_file.begin(path, reason)) return -1;
    bool written = pcx_save_file.write(&image->header, PCX_HEADER_SIZE, reason);
    written = written && pcx_encode(image) != 0;
    written = written && pcx_save_file.write(image->encoded, image->encoded_size, reason);
    written = written && pcx_write_palette_block(&pcx_save_file, &image->palette, &reason);
    return pcx_finish(&pcx_save_file, written, &reason);
}

int palette_write_file(const char* path, Palette* palette)
{
    if (path == nullptr || palette == nullptr) return -1;
    std::string reason;
    if (!pcx_palette_file.begin(path, reason)) return -1;
    uint8_t bytes[PALETTE_SIZE];
    pcx_palette_to_file_bytes(palette, bytes);
    const bool written = pcx_palette_file.write(bytes, sizeof bytes, reason);
    return pcx_finish(&pcx_palette_file, written, &reason);
}
