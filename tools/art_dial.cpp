#include "tools/art_dial.h"

#include <cmath>
#include <utility>

Point needle_end(int speed)
{
    const double angle = speed * 6.283184 / 70.0;
    return {int(std::sin(angle) * 10.0 + DIAL_X), int(std::cos(angle) * 10.0 + DIAL_Y)};
}

namespace {

// Where the line is: the current pixel and the two steps it moves by.
struct Pen {
    int x, y, step_x;
    std::vector<Point>* out;
};

void pen_write(Pen& pen, int count, int move_x, int move_y)
{
    for (int i = 0; i < count; ++i) {
        pen.out->push_back({pen.x, pen.y});
        pen.x += move_x;
        pen.y += move_y;
    }
}

// The sloped case, in terms of the major axis (the one with the longer
// span) and the minor one: one run of pixels along the major axis for
// every step along the minor.
void line_sliced(Pen& pen, int major, int minor, bool x_major)
{
    const int whole = major / minor;
    const int adjust_up = (major % minor) * 2;
    const int adjust_down = minor * 2;
    int error = major % minor - minor * 2;
    int initial = whole / 2 + 1;
    const int final_run = whole / 2 + 1;
    if (adjust_up == 0 && whole % 2 == 0) --initial;
    if (whole % 2 == 1) error += minor;
    // A run moves along the major axis, then one step along the minor.
    auto run = [&](int count) {
        if (x_major) {
            pen_write(pen, count, pen.step_x, 0);
            pen.y += 1;
        } else {
            pen_write(pen, count, 0, 1);
            pen.x += pen.step_x;
        }
    };
    run(initial);
    for (int i = 0; i < minor - 1; ++i) {
        error += adjust_up;
        int count = whole;
        if (error > 0) {
            ++count;
            error -= adjust_down;
        }
        run(count);
    }
    run(final_run);
}

}  // namespace

std::vector<Point> line_pixels(int x1, int y1, int x2, int y2)
{
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    std::vector<Point> out;
    Pen pen{x1, y1, x2 < x1 ? -1 : 1, &out};
    const int dx = x2 < x1 ? x1 - x2 : x2 - x1;
    const int dy = y2 - y1;
    if (dx == 0) pen_write(pen, dy + 1, 0, 1);
    else if (dy == 0) pen_write(pen, dx + 1, pen.step_x, 0);
    else if (dx == dy) pen_write(pen, dx + 1, pen.step_x, 1);
    else if (dx > dy) line_sliced(pen, dx, dy, true);
    else line_sliced(pen, dy, dx, false);
    return out;
}

std::vector<Point> needle_pixels(int speed)
{
    const Point end = needle_end(speed);
    return line_pixels(DIAL_X, DIAL_Y, end.x, end.y);
}
