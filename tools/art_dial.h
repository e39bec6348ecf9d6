// The speed dial's needle, worked out as the viewer draws it, so the dial
// can be painted wide enough for the needle at every speed.
#pragma once

#include <vector>

#include "viewer/layout.h"  // DIAL_X, DIAL_Y: the needle's pivot

struct Point {
    int x, y;
};

constexpr int SPEED_MIN = 1;
constexpr int SPEED_MAX = 70;

// The needle's far end at a speed: the angle speed x 6.283184 / 70, the end
// sin and cos times 10 from the pivot, truncated.
Point needle_end(int speed);

// The pixels the viewer's line drawing sets from (x1, y1) to (x2, y2): the
// run-sliced Bresenham line, drawn from the upper end point downwards.
std::vector<Point> line_pixels(int x1, int y1, int x2, int y2);

// Every pixel of the needle at a speed.
std::vector<Point> needle_pixels(int speed);
