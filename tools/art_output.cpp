/*
 * Turns a finished canvas and its palette into a file, either PCX at its own size or PNG enlarged
 * by a whole factor. Both keep pixels as palette indices.
 */
#include "tools/art_output.h"

#include <cstdint>
#include <vector>

#include "pcx/png_write.h"
#include "pcx/pcx_write.h"
#include "platform/machine.h"

namespace {

// The canvas blown up, each pixel a scale x scale block.
std::vector<uint8_t> scaled_pixels(const Canvas& canvas, int scale)
{
    const int width = canvas.width * scale, height = canvas.height * scale;
    std::vector<uint8_t> big(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            big[size_t(y) * size_t(width) + size_t(x)] = canvas_get(canvas, x / scale, y / scale);
    return big;
}

}  // namespace

bool art_save_pcx(const std::string& path, const Canvas& canvas, const Palette& palette)
{
    PcxImage image{};
    image.header = pcx_header_for(canvas.width, canvas.height, &palette);
    image.palette = palette;
    // The image only borrows this copy, which has to outlive the save.
    std::vector<uint8_t> pixels = canvas.pixels;
    image.pixels = pixels.data();
    // The result is held back so that the clean-up below runs after a failed save too.
    const int result = pcx_save(path.c_str(), &image);
    image.pixels = nullptr;  // the vector owns them
    pcx_free(&image);
    return result == 0;
}

bool art_save_png(const std::string& path, const Canvas& canvas, const Palette& palette, int scale, int transparent)
{
    const std::vector<uint8_t> big = scaled_pixels(canvas, scale);
    // The colours as the VGA's DAC shows the six-bit values.
    uint8_t colours[PCX_PNG_WRITE_COLOURS][3];
    // Entries lie as consecutive red, green and blue values, so the green of entry 17 is at 52.
    for (int i = 0; i < PCX_PNG_WRITE_COLOURS; ++i)
        for (int c = 0; c < 3; ++c) colours[i][c] = pc::dac_eight_bits(palette.rgb[3 * i + c]);
    std::string reason;
    return pcx_png_write(path, canvas.width * scale, canvas.height * scale, big.data(), colours, reason, transparent);
}
