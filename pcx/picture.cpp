#include "pcx/picture.h"

#include <cstdlib>

constexpr uint8_t PCX_ENCODING_NONE = 0;  // the pixels as they stand, one byte each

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

bool pcx_stream_layout(const PcxHeader* header, PcxLayout* layout)
{
    if (!pcx_window_size(header, &layout->width, &layout->height)) return false;
    layout->row_bytes = header->bytes_per_line > layout->width ? header->bytes_per_line : layout->width;
    layout->raw = header->encoding == PCX_ENCODING_NONE;
    return true;
}

void pcx_row_check_indexes(PcxRowCheck* check, const uint8_t* row, size_t count)
{
    if (!check->mark_indexes) return;
    for (size_t i = 0; i < count; ++i) check->used[row[i]] = true;
}

void pcx_free(PcxImage* image)
{
    if (image == nullptr) return;
    std::free(image->pixels);
    image->pixels = nullptr;
    std::free(image->encoded);
    image->encoded = nullptr;
}

PcxHeader pcx_header_for(int32_t width, int32_t height, const Palette* palette)
{
    PcxHeader header{};
    header.manufacturer = 10;
    header.version = PCX_VERSION;
    header.encoding = 1;
    header.bits_per_pixel = PCX_BITS_PER_PIXEL;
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
