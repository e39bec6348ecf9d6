// Sprites: rectangular pictures of palette indices drawn into back_buffer,
// the slots that own them, and the four ways to fill one.
#pragma once

#include <cstdint>

// One sprite. Raw form: `pixels` holds width x height indices row after row.
// Run-length form (`compressed` set): `pixels` holds the run stream that
// sprite_compress makes and `row_offsets` the start of each row in it.
// Colour 0 is the transparent colour.
struct Sprite {
    uint8_t* pixels;        // owned; null while the sprite has no picture
    uint32_t size;          // bytes in `pixels`
    uint32_t* row_offsets;  // owned; run-length form only, `height` entries
    int32_t width;
    int32_t height;
    int32_t transparent;    // raw form: nonzero leaves colour 0 out
    int32_t compressed;     // nonzero: `pixels` is the run stream
};

// The part of a width x height rectangle at (x, y) that lies on back_buffer,
// in rectangle columns L..R-1 and rows T..B-1. Drawing and capture share it,
// so a capture and a draw at the same place cover the same pixels.
struct SpriteWindow {
    bool empty;  // no column or no row of the rectangle is on the frame
    int32_t left, top, right, bottom;
};
SpriteWindow sprite_window(int32_t x, int32_t y, int32_t width, int32_t height);

// Frees whatever the slot holds, then puts a new all-zero record in it.
// 0 done; 1 out of memory, the slot then holds null.
int32_t sprite_new(Sprite** slot);

// Frees the sprite in the slot with both its arrays; the slot holds null.
void sprite_free(Sprite** slot);

// Copies the width x height rectangle at (src_x, src_y) of a pixel array of
// src_pitch bytes a row into the sprite as its new raw picture. The source
// rectangle is the caller's to keep inside its array.
// 0 done; 1 refused (destination other than (0, 0), negative size; nothing
// changed) or out of memory (the sprite is left without a pixel array).
int32_t sprite_grab(int32_t dest_x, int32_t dest_y, int32_t src_x, int32_t src_y,
                    int32_t width, int32_t height, int32_t src_pitch,
                    const uint8_t* src_pixels, Sprite* sprite, int32_t transparent);

// Copies the part of back_buffer under the sprite's rectangle at (x, y) into
// the sprite's raw pixels, each pixel where a draw at (x, y) would read it.
// Pixels off the frame keep their values. A sprite without a raw pixel array
// of its full size is left alone.
void sprite_capture(int32_t x, int32_t y, Sprite* sprite);

// Loads a rectangle of a PCX file into a new sprite in the slot; a width or
// height of 0 stands for the picture's own.
// 0 done; 1 the file cannot be loaded or does not hold the rectangle (the
// slot is not touched); 2 out of memory (the slot then holds null).
int32_t sprite_load_pcx(const char* file_name, Sprite** slot, int32_t src_x, int32_t src_y,
                        int32_t width, int32_t height, int32_t transparent);
