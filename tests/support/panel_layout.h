// The control panel's layout as the tests know it, transcribed independently
// of the viewer's own tables so that a slip in either shows. A namespace of
// its own keeps it apart from the viewer's names where a test holds both.
#pragma once

#include <cstdint>

namespace panel_layout {

struct Rect {
    int x0, y0, x1, y1;
};

constexpr Rect QUADRANT_BUTTON[4] = {
    {137, 147, 166, 160}, {169, 147, 198, 160}, {201, 147, 230, 160}, {233, 147, 262, 160}};
constexpr Rect QUADRANT_OUTLINE[4] = {
    {136, 41, 200, 89}, {200, 41, 263, 89}, {136, 89, 200, 136}, {200, 89, 263, 136}};
constexpr Rect QUIT_BUTTON = {201, 171, 230, 184};
constexpr Rect PLAY_BUTTON = {63, 171, 92, 184};
constexpr Rect STOP_BUTTON = {95, 171, 124, 184};
constexpr Rect RECORD_BUTTON = {127, 171, 156, 184};
constexpr Rect LOOP_BUTTON = {22, 146, 43, 160};
constexpr Rect PLUS_BUTTON = {33, 115, 43, 123};
constexpr Rect MINUS_BUTTON = {33, 126, 43, 134};
constexpr Rect SPEED_RESET_BUTTON = {22, 137, 43, 143};
constexpr Rect RELOAD_BUTTON = {169, 171, 198, 184};
constexpr Rect HELP_BUTTON = {233, 171, 262, 184};
constexpr Rect DIRECTORY_BUTTON = {22, 171, 43, 184};
constexpr Rect TITLE_BAR = {62, 13, 263, 30};
constexpr Rect TILE_VIEW = {62, 41, 125, 104};
constexpr Rect THUMBNAIL = {136, 41, 263, 136};
// The thumbnail's click areas by quadrant: they share the column x = 200 and
// the row y = 89, and reach one pixel beyond the thumbnail.
constexpr Rect THUMBNAIL_QUARTER[4] = {
    {136, 41, 200, 89}, {200, 41, 264, 89}, {136, 89, 200, 137}, {200, 89, 264, 137}};

struct TileKey {
    int32_t key;
    const char* name;  // the script's key name
    int row, column;
    Rect button;
};
constexpr TileKey TILE_KEYS[12] = {
    {16, "q", 0, 0, {63, 115, 76, 128}},  {17, "w", 0, 1, {79, 115, 92, 128}},
    {18, "e", 0, 2, {95, 115, 108, 128}}, {19, "r", 0, 3, {111, 115, 124, 128}},
    {30, "a", 1, 0, {63, 131, 76, 144}},  {31, "s", 1, 1, {79, 131, 92, 144}},
    {32, "d", 1, 2, {95, 131, 108, 144}}, {33, "f", 1, 3, {111, 131, 124, 144}},
    {44, "z", 2, 0, {63, 147, 76, 160}},  {45, "x", 2, 1, {79, 147, 92, 160}},
    {46, "c", 2, 2, {95, 147, 108, 160}}, {47, "v", 2, 3, {111, 147, 124, 160}},
};

inline const TileKey* tile_key(int32_t key)
{
    for (const TileKey& t : TILE_KEYS)
        if (t.key == key) return &t;
    return nullptr;
}

}  // namespace panel_layout
