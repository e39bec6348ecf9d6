// The panel's places and the keys the viewer answers, each named once: the
// viewer hit-tests, highlights and draws at these places, and the art
// generator (tools/art_panel.cpp) paints the panel picture at them, so the
// picture and the program cannot drift apart. Data only, no code: the art
// tools include it without linking the viewer.
//
// Rectangles are inclusive, in pixels of the 320 x 200 screen: (x0, y0)-(x1,
// y1) covers columns x0..x1 and rows y0..y1.
#pragma once

#include <cstdint>

struct PanelRect {
    int x0, y0, x1, y1;
};

struct PanelPoint {
    int x, y;
};

// ---- The KeyCodes the viewer acts on -------------------------------------
// Scan code set 1 make codes (199 is the separate Home key, E0h 47h), held
// as the commands are held: 32-bit, 0 meaning none.

constexpr int32_t KEY_QUIT = 1;  // Esc
// 1 2 3 4: quadrants 0..3, consecutive codes.
constexpr int32_t KEY_QUADRANT_1 = 2;
constexpr int32_t KEY_QUADRANT_2 = 3;
constexpr int32_t KEY_QUADRANT_3 = 4;
constexpr int32_t KEY_QUADRANT_4 = 5;
// The tile keys by the letter they carry, four columns by three rows.
constexpr int32_t KEY_TILE_Q = 16;
constexpr int32_t KEY_TILE_W = 17;
constexpr int32_t KEY_TILE_E = 18;
constexpr int32_t KEY_TILE_R = 19;
constexpr int32_t KEY_TILE_A = 30;
constexpr int32_t KEY_TILE_S = 31;
constexpr int32_t KEY_TILE_D = 32;
constexpr int32_t KEY_TILE_F = 33;
constexpr int32_t KEY_TILE_Z = 44;
constexpr int32_t KEY_TILE_X = 45;
constexpr int32_t KEY_TILE_C = 46;
constexpr int32_t KEY_TILE_V = 47;
constexpr int32_t KEY_PLAY = 25;         // P
constexpr int32_t KEY_STOP = 26;         // [
constexpr int32_t KEY_RECORD = 27;       // ]
constexpr int32_t KEY_LOOP = 58;         // Caps Lock
constexpr int32_t KEY_FASTER = 78;       // keypad +
constexpr int32_t KEY_EQUALS = 13;       // =, the key that also carries +: faster too
constexpr int32_t KEY_SLOWER = 12;       // -
constexpr int32_t KEY_KEYPAD_MINUS = 74; // slower too
constexpr int32_t KEY_SPEED_RESET = 199; // Home
constexpr int32_t KEY_RELOAD = 41;       // `
constexpr int32_t KEY_HELP = 59;         // F1
constexpr int32_t KEY_COLOURS = 60;      // F2, the title bar
constexpr int32_t KEY_DIRECTORY = 38;    // L

// ---- The control panel ---------------------------------------------------

// The mouse pointer's picture, taken from here and then blanked.
constexpr PanelRect POINTER_IMAGE = {0, 0, 12, 13};
constexpr int POINTER_WIDTH = POINTER_IMAGE.x1 - POINTER_IMAGE.x0 + 1;
constexpr int POINTER_HEIGHT = POINTER_IMAGE.y1 - POINTER_IMAGE.y0 + 1;

// The colour command's button.
constexpr PanelRect TITLE_BAR = {62, 13, 263, 30};

// The selected 64 x 64 tile.
constexpr PanelRect TILE_VIEW = {62, 41, 125, 104};

// The 128 x 96 thumbnail of the sheet.
constexpr PanelRect THUMBNAIL_WELL = {136, 41, 263, 136};

// The thumbnail's quarters, by quadrant, as clicks find them: they share the
// middle column and row and reach one pixel beyond the thumbnail.
constexpr PanelRect thumbnail_quarter[4] = {
    {136, 41, 200, 89}, {200, 41, 264, 89}, {136, 89, 200, 137}, {200, 89, 264, 137}};

// The current quadrant's outline on the thumbnail, by quadrant: the left and
// upper ones end on the first column and row of the other half.
constexpr PanelRect quadrant_outline[4] = {
    {136, 41, 200, 89}, {200, 41, 263, 89}, {136, 89, 200, 136}, {200, 89, 263, 136}};

// The quadrant buttons 1..4, by quadrant.
constexpr PanelRect quadrant_button[4] = {
    {137, 147, 166, 160}, {169, 147, 198, 160}, {201, 147, 230, 160}, {233, 147, 262, 160}};

// Each quadrant's top-left corner in the 512 x 384 sheet.
constexpr PanelPoint quadrant_origin[4] = {{0, 0}, {256, 0}, {0, 192}, {256, 192}};

// The tile buttons by the key they carry.
constexpr PanelRect TILE_BUTTON_Q = {63, 115, 76, 128};
constexpr PanelRect TILE_BUTTON_W = {79, 115, 92, 128};
constexpr PanelRect TILE_BUTTON_E = {95, 115, 108, 128};
constexpr PanelRect TILE_BUTTON_R = {111, 115, 124, 128};
constexpr PanelRect TILE_BUTTON_A = {63, 131, 76, 144};
constexpr PanelRect TILE_BUTTON_S = {79, 131, 92, 144};
constexpr PanelRect TILE_BUTTON_D = {95, 131, 108, 144};
constexpr PanelRect TILE_BUTTON_F = {111, 131, 124, 144};
constexpr PanelRect TILE_BUTTON_Z = {63, 147, 76, 160};
constexpr PanelRect TILE_BUTTON_X = {79, 147, 92, 160};
constexpr PanelRect TILE_BUTTON_C = {95, 147, 108, 160};
constexpr PanelRect TILE_BUTTON_V = {111, 147, 124, 160};

constexpr PanelRect PLAY_BUTTON = {63, 171, 92, 184};
constexpr PanelRect STOP_BUTTON = {95, 171, 124, 184};
constexpr PanelRect RECORD_BUTTON = {127, 171, 156, 184};
constexpr PanelRect LOOP_BUTTON = {22, 146, 43, 160};
constexpr PanelRect PLUS_BUTTON = {33, 115, 43, 123};   // faster
constexpr PanelRect MINUS_BUTTON = {33, 126, 43, 134};  // slower
constexpr PanelRect SPEED_RESET_BUTTON = {22, 137, 43, 143};
constexpr PanelRect RELOAD_BUTTON = {169, 171, 198, 184};
constexpr PanelRect QUIT_BUTTON = {201, 171, 230, 184};
constexpr PanelRect HELP_BUTTON = {233, 171, 262, 184};
constexpr PanelRect DIRECTORY_BUTTON = {22, 171, 43, 184};

// The speed dial's centre, where the needle turns; the dial is a disc of
// colour 0 around it.
constexpr int DIAL_X = 17;
constexpr int DIAL_Y = 125;

// ---- The directory screen ------------------------------------------------

// The well the directory's names are listed in.
constexpr PanelRect DIR_LIST_WELL = {59, 50, 107, 143};
constexpr PanelRect DIR_CLOSE_BUTTON = {110, 104, 129, 115};
// Where the screen's message begins.
constexpr int DIR_MESSAGE_X = 141;
constexpr int DIR_MESSAGE_Y = 49;
