// The sheet, its thumbnail and the selection of quadrants and tiles.
#include "viewer/sheet.h"

#include <algorithm>
#include <cstring>

#include "vga/vga.h"

// Lays a loaded picture out as a 512 x 384 sheet, samples the thumbnail from it and copies the
// chosen tile into the tile view. A tile's place is the current quadrant's origin plus the tile
// key's offset. Drawing goes straight into back_buffer without clipping, so callers pass
// rectangles that lie on the screen. Highlights are XORed, so the selection variables must match
// what is lit: the old highlight comes off before a selection changes.
uint8_t sheet[SHEET_WIDTH * SHEET_HEIGHT] = {};
uint8_t thumbnail[THUMB_WIDTH * THUMB_HEIGHT] = {};
int32_t current_quadrant = 0;
// 0 until a tile key is chosen; it matches no table entry, so toggling its button does nothing.
int32_t current_tile_key = 0;

namespace {

constexpr uint8_t OUTLINE_COLOUR = 255;
constexpr uint8_t HIGHLIGHT = 0x0F;

// blit_rect fills these wells at the fixed picture sizes, so a well of another size would be
// overrun or partly unfilled: 125 - 62 + 1 = 64.
static_assert(TILE_VIEW.x1 - TILE_VIEW.x0 + 1 == TILE_SIZE && TILE_VIEW.y1 - TILE_VIEW.y0 + 1 == TILE_SIZE);
static_assert(THUMBNAIL_WELL.x1 - THUMBNAIL_WELL.x0 + 1 == THUMB_WIDTH &&
              THUMBNAIL_WELL.y1 - THUMBNAIL_WELL.y0 + 1 == THUMB_HEIGHT);

// The quadrant a key selects is its distance from the first one's key.
static_assert(KEY_QUADRANT_2 == KEY_QUADRANT_1 + 1 && KEY_QUADRANT_3 == KEY_QUADRANT_1 + 2 &&
              KEY_QUADRANT_4 == KEY_QUADRANT_1 + 3);

struct TileKey {
    int32_t key;
    PanelPoint offset;  // in the quadrant
    PanelRect button;
};

constexpr TileKey tile_keys[12] = {
    {KEY_TILE_Q, {0, 0}, TILE_BUTTON_Q},     {KEY_TILE_W, {64, 0}, TILE_BUTTON_W},
    {KEY_TILE_E, {128, 0}, TILE_BUTTON_E},   {KEY_TILE_R, {192, 0}, TILE_BUTTON_R},
    {KEY_TILE_A, {0, 64}, TILE_BUTTON_A},    {KEY_TILE_S, {64, 64}, TILE_BUTTON_S},
    {KEY_TILE_D, {128, 64}, TILE_BUTTON_D},  {KEY_TILE_F, {192, 64}, TILE_BUTTON_F},
    {KEY_TILE_Z, {0, 128}, TILE_BUTTON_Z},   {KEY_TILE_X, {64, 128}, TILE_BUTTON_X},
    {KEY_TILE_C, {128, 128}, TILE_BUTTON_C}, {KEY_TILE_V, {192, 128}, TILE_BUTTON_V},
};

const TileKey* find_tile_key(int32_t key)
{
    for (const TileKey& t : tile_keys)
        if (t.key == key) return &t;
    return nullptr;
}

// Quadrant 3 with V reads from (256 + 192, 192 + 128) = (448, 320), the sheet's last tile.
void show_tile(const TileKey& tile)
{
    const PanelPoint origin = quadrant_origin[current_quadrant];
    blit_rect(TILE_VIEW.x0, TILE_VIEW.y0, origin.x + tile.offset.x, origin.y + tile.offset.y, TILE_SIZE, TILE_SIZE,
              SHEET_WIDTH, sheet);
    // Old off, then new on: choosing the same tile again toggles twice and leaves its button lit.
    toggle_tile_button(current_tile_key);
    toggle_button(tile.button);
    current_tile_key = tile.key;
}

}  // namespace

bool is_quadrant_key(int32_t key) { return key >= KEY_QUADRANT_1 && key <= KEY_QUADRANT_4; }

bool is_tile_key(int32_t key) { return find_tile_key(key) != nullptr; }

void sheet_build(const PcxImage* picture)
{
    // Cleared first, so a picture smaller than the sheet leaves colour 0 around it, not remains of
    // the previous one.
    std::memset(thumbnail, 0, sizeof thumbnail);
    std::memset(sheet, 0, sizeof sheet);
    // The header's bounds are inclusive: 0 to 511 is 512 pixels. The unclipped width stays the
    // source's row pitch below, while w limits what is copied.
    const int width = picture->header.xmax - picture->header.xmin + 1;
    const int height = picture->header.ymax - picture->header.ymin + 1;
    const int w = std::min(width, SHEET_WIDTH);
    const int h = std::min(height, SHEET_HEIGHT);
    for (int y = 0; y < h; ++y)
        std::memcpy(sheet + y * SHEET_WIDTH, picture->pixels + size_t(y) * size_t(width), size_t(w));
    // Point sampling: the top-left pixel of every 4 x 4 block.
    for (int ty = 0; ty < THUMB_HEIGHT; ++ty)
        for (int tx = 0; tx < THUMB_WIDTH; ++tx)
            thumbnail[ty * THUMB_WIDTH + tx] = sheet[(4 * ty) * SHEET_WIDTH + 4 * tx];
}

void draw_thumbnail()
{
    // The fresh copy also wipes the previous outline, which is painted over the pixels and cannot
    // be toggled away.
    blit_rect(THUMBNAIL_WELL.x0, THUMBNAIL_WELL.y0, 0, 0, THUMB_WIDTH, THUMB_HEIGHT, THUMB_WIDTH, thumbnail);
    const PanelRect& r = quadrant_outline[current_quadrant];
    outline_rect(r.x0, r.y0, r.x1, r.y1);
}

void select_key(int32_t key)
{
    // Must come before current_quadrant changes. For a tile key the two toggles cancel out; a
    // quadrant key leaves the tile view as it was.
    toggle_button(quadrant_button[current_quadrant]);
    if (is_quadrant_key(key)) current_quadrant = key - KEY_QUADRANT_1;
    if (const TileKey* tile = find_tile_key(key)) show_tile(*tile);
    toggle_button(quadrant_button[current_quadrant]);
}

void toggle_tile_button(int32_t key)
{
    if (const TileKey* tile = find_tile_key(key)) toggle_button(tile->button);
}

void toggle_highlight(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y) {
        uint8_t* row = back_buffer + y * 320;
        // Flips the low four bits: 13h becomes 1Ch, and 13h again the next time.
        for (int x = x0; x <= x1; ++x) row[x] ^= HIGHLIGHT;
    }
}

void toggle_button(const PanelRect& button) { toggle_highlight(button.x0, button.y0, button.x1, button.y1); }

void outline_rect(int x0, int y0, int x1, int y1)
{
    for (int x = x0; x <= x1; ++x) {
        back_buffer[y0 * 320 + x] = OUTLINE_COLOUR;
        back_buffer[y1 * 320 + x] = OUTLINE_COLOUR;
    }
    // The corner pixels are already set by the rows above.
    for (int y = y0 + 1; y <= y1 - 1; ++y) {
        back_buffer[y * 320 + x0] = OUTLINE_COLOUR;
        back_buffer[y * 320 + x1] = OUTLINE_COLOUR;
    }
}

// Each row moves as one odd byte, then a 16-bit word when bit 1 of the width
// is set, then 32-bit words: rows of any width take the widest moves.
void blit_rect(int dest_x, int dest_y, int src_x, int src_y, int width, int height, int src_pitch,
               const uint8_t* src)
{
    if (height <= 0) return;
    for (int i = 0; i < height; ++i) {
        const uint8_t* from = src + size_t(src_y + i) * size_t(src_pitch) + src_x;
        uint8_t* to = back_buffer + (dest_y + i) * 320 + dest_x;
        int left = width;
        if (left & 1) {
            *to++ = *from++;
            --left;
        }
        if (left & 2) {
            std::memcpy(to, from, 2);
            to += 2;
            from += 2;
            left -= 2;
        }
        // What remains is a multiple of four: a width of 7 moves as 1, 2 and 4 bytes.
        if (left > 0) std::memcpy(to, from, size_t(left));
    }
}
