/*
 * Rectangles, lines and edges all come down to canvas_fill, which like canvas_disc writes through
 * canvas_put, where the bounds check sits. Loops therefore walk the whole requested area, even the
 * part off the canvas. Nothing blends: a later call overwrites an earlier one.
 */
#include "tools/art_canvas.h"

#include <cstdlib>

Canvas canvas_new(int width, int height, uint8_t colour)
{
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    // Widened before multiplying, so the product cannot overflow int; a negative size would become
    // a huge count.
    canvas.pixels.assign(size_t(width) * size_t(height), colour);
    return canvas;
}

static bool canvas_inside(const Canvas& canvas, int x, int y)
{
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
}

uint8_t canvas_get(const Canvas& canvas, int x, int y)
{
    // A caller cannot tell this 0 from a stored colour 0.
    if (!canvas_inside(canvas, x, y)) return 0;
    return canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)];
}

void canvas_put(Canvas& canvas, int x, int y, uint8_t colour)
{
    if (canvas_inside(canvas, x, y)) canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)] = colour;
}

void canvas_fill(Canvas& canvas, Rect r, uint8_t colour)
{
    // Reversed corners draw nothing.
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) canvas_put(canvas, x, y, colour);
}

void canvas_hline(Canvas& canvas, int x0, int x1, int y, uint8_t colour)
{
    canvas_fill(canvas, {x0, y, x1, y}, colour);
}

void canvas_vline(Canvas& canvas, int x, int y0, int y1, uint8_t colour)
{
    canvas_fill(canvas, {x, y0, x, y1}, colour);
}

void canvas_frame(Canvas& canvas, Rect r, uint8_t colour)
{
    canvas_edge(canvas, r, colour, colour);
}

void canvas_edge(Canvas& canvas, Rect r, uint8_t light, uint8_t dark)
{
    // Dark owns the two shared corners: for (0, 0)-(3, 3) light stops at 2, leaving (3, 0) and (0,
    // 3) dark.
    canvas_hline(canvas, r.x0, r.x1, r.y1, dark);
    canvas_vline(canvas, r.x1, r.y0, r.y1, dark);
    canvas_hline(canvas, r.x0, r.x1 - 1, r.y0, light);
    canvas_vline(canvas, r.x0, r.y0, r.y1 - 1, light);
}

void canvas_disc(Canvas& canvas, int cx, int cy, double radius, uint8_t colour)
{
    // Radius 2.5 gives reach 3; offset (2, 1) passes as 5 <= 6.25, (2, 2) fails with 8.
    const int reach = int(radius) + 1;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (dx * dx + dy * dy <= radius * radius) canvas_put(canvas, cx + dx, cy + dy, colour);
}
