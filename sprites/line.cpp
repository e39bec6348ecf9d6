// Run-length slice lines: an x-major line is one horizontal run per row, a
// y-major line one vertical run per column. The straight and diagonal lines
// need no error term and have loops of their own.
#include "sprites/line.h"

#include <cstddef>

namespace {

constexpr std::ptrdiff_t PITCH = 320;

struct Pen {
    uint8_t* p;
    uint8_t colour;
};

// Writes n pixels, moving by `step` after each.
void write_run(Pen& pen, int32_t n, std::ptrdiff_t step)
{
    for (; n > 0; --n) {
        *pen.p = pen.colour;
        pen.p += step;
    }
}

// The long axis's runs: a run moves along `along` and ends with one move
// `across`. `major` and `minor` are the two axes' lengths, major > minor > 0.
void draw_sliced(Pen& pen, int32_t major, int32_t minor, std::ptrdiff_t along, std::ptrdiff_t across)
{
    const int32_t whole_step = major / minor;
    const int32_t adjust_up = (major % minor) * 2;
    const int32_t adjust_down = minor * 2;
    int32_t error_term = (major % minor) - minor * 2;
    int32_t initial_run = whole_step / 2 + 1;
    const int32_t final_run = whole_step / 2 + 1;
    // The pixel that could go to either end goes to the final run.
    if (adjust_up == 0 && whole_step % 2 == 0) initial_run -= 1;
    // The odd pixel is left to the full runs.
    if (whole_step % 2 != 0) error_term += minor;

    write_run(pen, initial_run, along);
    pen.p += across;
    for (int32_t i = 0; i < minor - 1; ++i) {
        int32_t run = whole_step;
        error_term += adjust_up;
        if (error_term > 0) {
            run += 1;
            error_term -= adjust_down;
        }
        write_run(pen, run, along);
        pen.p += across;
    }
    write_run(pen, final_run, along);
}

}  // namespace

void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, uint8_t* buffer)
{
    if (y1 > y2) {
        const int32_t tx = x1, ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    Pen pen{buffer + std::ptrdiff_t(y1) * PITCH + x1, uint8_t(colour)};
    int32_t dx = x2 - x1;
    std::ptrdiff_t x_step = 1;
    if (dx < 0) {
        x_step = -1;
        dx = -dx;
    }
    const int32_t dy = y2 - y1;

    if (dx == 0) return write_run(pen, dy + 1, PITCH);
    if (dy == 0) return write_run(pen, dx + 1, x_step);
    if (dx == dy) return write_run(pen, dx + 1, x_step + PITCH);
    if (dx > dy) return draw_sliced(pen, dx, dy, x_step, PITCH);
    draw_sliced(pen, dy, dx, PITCH, x_step);
}
