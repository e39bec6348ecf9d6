// Sprites: the record, its slots, and grabbing, capturing and loading.
#include "sprites/sprite.h"

#include <cstdlib>
#include <cstring>

#include "pcx/pcx.h"
#include "vga/vga.h"

namespace {

constexpr int64_t FRAME_WIDTH = 320;

// The bytes a raw width x height picture takes, or -1 when no pixel array of
// ours (its length is a 32-bit `size`) can hold it.
int64_t raw_bytes(int32_t width, int32_t height)
{
    if (width < 0 || height < 0) return -1;
    const int64_t bytes = int64_t(width) * int64_t(height);
    return bytes > int64_t(UINT32_MAX) ? -1 : bytes;
}

}  // namespace

SpriteWindow sprite_window(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // 64-bit sums: a position near the ends of the int range must not wrap
    // round onto the frame.
    const int64_t x0 = x, y0 = y, frame_height = back_buffer_height;
    SpriteWindow window{true, 0, 0, 0, 0};
    if (width <= 0 || height <= 0) return window;
    if (x0 >= FRAME_WIDTH || y0 >= frame_height || x0 + width <= 0 || y0 + height <= 0) return window;
    window.empty = false;
    window.left = x0 < 0 ? int32_t(-x0) : 0;
    window.top = y0 < 0 ? int32_t(-y0) : 0;
    window.right = x0 + width > FRAME_WIDTH ? int32_t(FRAME_WIDTH - x0) : width;
    window.bottom = y0 + height > frame_height ? int32_t(frame_height - y0) : height;
    return window;
}

int32_t sprite_new(Sprite** slot)
{
    if (*slot != nullptr) sprite_free(slot);
    auto* sprite = static_cast<Sprite*>(std::malloc(sizeof(Sprite)));
    if (sprite == nullptr) {
        *slot = nullptr;
        return 1;
    }
    *sprite = Sprite{nullptr, 0, nullptr, 0, 0, 0, 0};
    *slot = sprite;
    return 0;
}

void sprite_free(Sprite** slot)
{
    Sprite* sprite = *slot;
    if (sprite == nullptr) return;
    std::free(sprite->pixels);
    std::free(sprite->row_offsets);
    std::free(sprite);
    *slot = nullptr;
}

int32_t sprite_grab(int32_t dest_x, int32_t dest_y, int32_t src_x, int32_t src_y,
                    int32_t width, int32_t height, int32_t src_pitch,
                    const uint8_t* src_pixels, Sprite* sprite, int32_t transparent)
{
    // The new array holds exactly width x height bytes, so a rectangle put
    // anywhere but at (0, 0) would run past its end: refuse it outright.
    if (dest_x != 0 || dest_y != 0 || width < 0 || height < 0) return 1;

    if (sprite->pixels != nullptr) {
        std::free(sprite->pixels);
        sprite->pixels = nullptr;
    }
    const int64_t bytes = raw_bytes(width, height);
    if (bytes < 0) return 1;
    // An empty picture needs no array; malloc(0) could answer null and pass
    // for a failure.
    uint8_t* pixels = nullptr;
    if (bytes > 0) {
        pixels = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
        if (pixels == nullptr) return 1;
    }

    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* src = src_pixels + (int64_t(src_y) + i) * src_pitch + src_x;
        uint8_t* dst = pixels + int64_t(i) * width;
        for (int32_t j = 0; j < width; ++j) dst[j] = src[j];
    }

    sprite->pixels = pixels;
    sprite->width = width;
    sprite->height = height;
    sprite->size = uint32_t(bytes);
    sprite->transparent = transparent;
    return 0;
}

void sprite_capture(int32_t x, int32_t y, Sprite* sprite)
{
    // Only a raw picture of the sprite's full size can take the frame's bytes.
    const int64_t bytes = raw_bytes(sprite->width, sprite->height);
    if (sprite->compressed || bytes < 0 || sprite->size < bytes) return;
    if (bytes > 0 && sprite->pixels == nullptr) return;

    const SpriteWindow w = sprite_window(x, y, sprite->width, sprite->height);
    if (w.empty) return;
    // Each visible pixel goes where the drawing routines read it, column L
    // of row T onward, so a capture and a draw at one place give the frame
    // back even off the top or left edge.
    const size_t run = size_t(w.right - w.left);
    for (int32_t i = w.top; i < w.bottom; ++i) {
        const uint8_t* src = back_buffer + (int64_t(y) + i) * FRAME_WIDTH + x + w.left;
        uint8_t* dst = sprite->pixels + int64_t(i) * sprite->width + w.left;
        std::memcpy(dst, src, run);
    }
}

int32_t sprite_load_pcx(const char* file_name, Sprite** slot, int32_t src_x, int32_t src_y,
                        int32_t width, int32_t height, int32_t transparent)
{
    PcxImage picture{};
    if (pcx_load(file_name, &picture) == -1) return 1;

    const int32_t picture_width = picture.header.xmax - picture.header.xmin + 1;
    const int32_t picture_height = picture.header.ymax - picture.header.ymin + 1;
    if (width == 0) width = picture_width;
    if (height == 0) height = picture_height;

    // The grab trusts its source rectangle; here we know the picture's size,
    // so a rectangle that is not wholly in it is a file we cannot load from.
    const bool inside = src_x >= 0 && src_y >= 0 && width >= 0 && height >= 0 &&
                        int64_t(src_x) + width <= picture_width &&
                        int64_t(src_y) + height <= picture_height;
    if (!inside) {
        pcx_free(&picture);
        return 1;
    }

    if (sprite_new(slot) != 0) {
        pcx_free(&picture);
        return 2;
    }
    // A picture array that cannot be had is as much a lack of memory as a
    // record that cannot: same code, same empty slot.
    const int32_t grabbed = sprite_grab(0, 0, src_x, src_y, width, height, picture_width,
                                        picture.pixels, *slot, transparent);
    pcx_free(&picture);
    if (grabbed != 0) {
        sprite_free(slot);
        return 2;
    }
    return 0;
}
