// A picture being drawn by the art tools: palette indexes, row-major, with
// the few drawing operations the pictures are made of. Everything outside
// the canvas is clipped away, so drawings near an edge need no care.
#pragma once

#include <cstdint>
#include <vector>

#include "viewer/layout.h"

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, pixel (x, y) at y * width + x
};

// An inclusive rectangle (x0, y0)-(x1, y1): the viewer's own, so that its
// places are drawn exactly where it uses them.
using Rect = PanelRect;

Canvas canvas_new(int width, int height, uint8_t colour);
uint8_t canvas_get(const Canvas& canvas, int x, int y);
void canvas_put(Canvas& canvas, int x, int y, uint8_t colour);
void canvas_fill(Canvas& canvas, Rect r, uint8_t colour);
void canvas_hline(Canvas& canvas, int x0, int x1, int y, uint8_t colour);
void canvas_vline(Canvas& canvas, int x, int y0, int y1, uint8_t colour);
void canvas_frame(Canvas& canvas, Rect r, uint8_t colour);

// A one-pixel edge: light along the top and left, dark along the bottom and
// right. Raised with light first, sunken with the two exchanged.
void canvas_edge(Canvas& canvas, Rect r, uint8_t light, uint8_t dark);

// Every pixel whose centre lies within radius of (cx, cy).
void canvas_disc(Canvas& canvas, int cx, int cy, double radius, uint8_t colour);
