// The sheet: the loaded picture laid out as four quadrants of 4 x 3 tiles,
// its thumbnail, the quadrant and tile selection with their button
// highlights, and the small drawing routines every screen of the viewer uses.
#pragma once

#include <cstdint>

#include "pcx/pcx.h"
#include "viewer/layout.h"

constexpr int SHEET_WIDTH = 512;
constexpr int SHEET_HEIGHT = 384;
constexpr int THUMB_WIDTH = 128;
constexpr int THUMB_HEIGHT = 96;
// One 64 x 64 tile of the sheet, as the tile view shows it.
constexpr int TILE_SIZE = 64;

extern uint8_t sheet[SHEET_WIDTH * SHEET_HEIGHT];
extern uint8_t thumbnail[THUMB_WIDTH * THUMB_HEIGHT];
extern int32_t current_quadrant;
extern int32_t current_tile_key;

// Refills sheet and thumbnail from the picture's top-left 512 x 384 pixels.
void sheet_build(const PcxImage* picture);

// Copies the thumbnail into its well and outlines the current quadrant on it.
void draw_thumbnail();

// The keys 1..4 of the quadrants and the twelve of the tiles.
bool is_quadrant_key(int32_t key);
bool is_tile_key(int32_t key);

// Carries out a quadrant key or a tile key; any other key changes nothing.
void select_key(int32_t key);

// Toggles the highlight of a tile key's button; other keys do nothing.
void toggle_tile_button(int32_t key);

// XOR 0Fh over the inclusive rectangle: sets a button highlight, or removes it.
void toggle_highlight(int x0, int y0, int x1, int y1);

// A button's highlight covers exactly its click rectangle; being an XOR, one
// call sets it and the next removes it.
void toggle_button(const PanelRect& button);

// A one-pixel outline of the inclusive rectangle in colour 255.
void outline_rect(int x0, int y0, int x1, int y1);

// Copies a width x height rectangle at (src_x, src_y) of an array of
// src_pitch bytes a row to (dest_x, dest_y) of back_buffer.
void blit_rect(int dest_x, int dest_y, int src_x, int src_y, int width, int height,
               int src_pitch, const uint8_t* src);
