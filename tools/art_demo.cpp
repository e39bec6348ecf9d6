#include "tools/art_demo.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tools/art_font.h"
#include "tools/art_palette.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr std::string_view TILE_KEYS = "QWERASDFZXCV";

// One tile being drawn: coordinates are the tile's own, 0..63, and nothing
// spills into the neighbours.
struct Tile {
    Canvas* canvas;
    int x0, y0;
};

void tile_put(Tile t, int x, int y, uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < TILE_SIZE && y < TILE_SIZE) canvas_put(*t.canvas, t.x0 + x, t.y0 + y, colour);
}

void tile_fill(Tile t, int x0, int y0, int x1, int y1, uint8_t colour)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) tile_put(t, x, y, colour);
}

void tile_disc(Tile t, double cx, double cy, double r, uint8_t colour)
{
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r) tile_put(t, x, y, colour);
        }
}

// A limb: a segment drawn as a row of discs.
void tile_limb(Tile t, double x0, double y0, double x1, double y1, double width, uint8_t colour)
{
    const int steps = int(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double f = double(i) / steps;
        tile_disc(t, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, width / 2, colour);
    }
}

// The tile of quadrant q for frame f (0..11), in the order of its key.
Tile frame_tile(Canvas& canvas, int quadrant, int frame)
{
    return {&canvas, (quadrant % 2) * 256 + (frame % 4) * TILE_SIZE, (quadrant / 2) * 192 + (frame / 4) * TILE_SIZE};
}

// The tile's key in its top-left corner, so a frame can be found by key.
void tile_key(Tile t, int frame, uint8_t colour)
{
    text_draw(*t.canvas, TILE_KEYS.substr(size_t(frame), 1), t.x0 + 2, t.y0 + 2, colour);
}

int clamp_shade(double shade)
{
    return std::clamp(int(std::lround(shade)), 0, 15);
}

// ---- Quadrant 1: a walk cycle -------------------------------------------

struct Leg {
    double knee_x, knee_y, foot_x, foot_y;  // relative to the hip
};

// A leg at phase p of its stride: the thigh swings, the knee bends while
// the foot travels forward through the air.
Leg walk_leg(double p)
{
    const double thigh = 0.45 * std::sin(p);
    const double bend = 0.9 * std::max(0.0, std::cos(p)) * std::max(0.0, std::sin(p + 0.6));
    const double shin = thigh - bend;
    Leg leg;
    leg.knee_x = 10 * std::sin(thigh);
    leg.knee_y = 10 * std::cos(thigh);
    leg.foot_x = leg.knee_x + 10 * std::sin(shin);
    leg.foot_y = leg.knee_y + 10 * std::cos(shin);
    return leg;
}

void walk_background(Tile t)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) tile_put(t, x, y, ramp_colour(RAMP_SKY, 14 - y / 12));
    tile_fill(t, 0, 57, 63, 63, ramp_colour(RAMP_MOSS, 6));
    tile_fill(t, 0, 56, 63, 56, ramp_colour(RAMP_MOSS, 9));
    for (int x = 3; x < 64; x += 9) tile_put(t, x, 59 + x % 3, ramp_colour(RAMP_MOSS, 4));
}

void walk_leg_draw(Tile t, double hx, double hy, const Leg& leg, int light)
{
    const uint8_t trousers = ramp_colour(RAMP_INDIGO, 5 + light);
    tile_limb(t, hx, hy, hx + leg.knee_x, hy + leg.knee_y, 4.2, trousers);
    tile_limb(t, hx + leg.knee_x, hy + leg.knee_y, hx + leg.foot_x, hy + leg.foot_y, 3.6, trousers);
    tile_limb(t, hx + leg.foot_x, hy + leg.foot_y + 0.5, hx + leg.foot_x + 3.5, hy + leg.foot_y + 0.5, 2.6,
              ramp_colour(RAMP_SEPIA, 2 + light));
}

void walk_arm_draw(Tile t, double sx, double sy, double swing, int light)
{
    const double ex = sx + 7 * std::sin(swing), ey = sy + 7 * std::cos(swing);
    const double fore = swing + 0.5;
    const double wx = ex + 6 * std::sin(fore), wy = ey + 6 * std::cos(fore);
    tile_limb(t, sx, sy, ex, ey, 3.4, ramp_colour(RAMP_TEAL, 5 + 2 * light));
    tile_limb(t, ex, ey, wx, wy, 2.8, ramp_colour(RAMP_COPPER, 9 + light));
}

void walk_head_draw(Tile t, double cx, double cy)
{
    tile_disc(t, cx, cy, 5.6, ramp_colour(RAMP_COPPER, 11));
    tile_disc(t, cx - 1.2, cy - 2.2, 4.6, ramp_colour(RAMP_SEPIA, 3));  // hair
    tile_disc(t, cx + 1.4, cy + 0.8, 3.6, ramp_colour(RAMP_COPPER, 11));
    tile_put(t, int(cx + 3), int(cy), ramp_colour(RAMP_SEPIA, 1));       // eye
    tile_put(t, int(cx + 5), int(cy + 1), ramp_colour(RAMP_COPPER, 9));  // nose
}

void walk_frame(Tile t, int frame)
{
    walk_background(t);
    const double p = 2 * PI * frame / FRAMES;
    const Leg near_leg = walk_leg(p), far_leg = walk_leg(p + PI);
    // The body rides on whichever foot is lower, so the walker bobs.
    const double hy = 55.5 - std::max(near_leg.foot_y, far_leg.foot_y);
    const double hx = 31;
    walk_arm_draw(t, hx + 1, hy - 15, -0.5 * std::sin(p + PI), 0);
    walk_leg_draw(t, hx, hy, far_leg, 0);
    tile_limb(t, hx, hy - 2, hx + 1, hy - 15, 7.5, ramp_colour(RAMP_TEAL, 8));  // body
    tile_limb(t, hx - 2, hy - 3, hx - 1, hy - 14, 2, ramp_colour(RAMP_TEAL, 6));
    tile_fill(t, int(hx - 3), int(hy - 3), int(hx + 3), int(hy - 2), ramp_colour(RAMP_SEPIA, 4));  // belt
    walk_head_draw(t, hx + 2, hy - 22);
    walk_leg_draw(t, hx, hy, near_leg, 3);
    walk_arm_draw(t, hx + 1, hy - 15, -0.5 * std::sin(p), 3);
    tile_key(t, frame, ramp_colour(RAMP_SKY, 9));
}

// ---- Quadrant 2: a bouncing ball ------------------------------------------

void ball_background(Tile t)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) tile_put(t, x, y, ramp_colour(RAMP_GREY, 12 - y / 16));
    tile_fill(t, 0, 54, 63, 63, ramp_colour(RAMP_SEPIA, 8));
    tile_fill(t, 0, 54, 63, 54, ramp_colour(RAMP_SEPIA, 11));
    for (int y = 57; y < 64; y += 3) tile_fill(t, 0, y, 63, y, ramp_colour(RAMP_SEPIA, 7));
}

// The shadow on the floor shrinks as the ball rises.
void ball_shadow(Tile t, double cx, double height)
{
    const double half = 11 - height / 5;
    for (int x = int(cx - half); x <= int(cx + half); ++x)
        for (int y = 54; y <= 56; ++y)
            if (std::pow((x + 0.5 - cx) / half, 2) + std::pow((y - 55) / 1.6, 2) <= 1)
                tile_put(t, x, y, ramp_colour(RAMP_SEPIA, 5));
}

// A shiny ball of radii rx, ry centred on (cx, cy), lit from the top left.
void ball_body(Tile t, double cx, double cy, double rx, double ry)
{
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            const double d = u * u + v * v;
            if (d > 1) continue;
            const double light = std::max(0.0, -0.5 * u - 0.6 * v + 0.62 * std::sqrt(1 - d));
            const double shine = std::pow(light, 12);
            tile_put(t, x, y, ramp_colour(RAMP_CRIMSON, clamp_shade(2 + 9 * light + 5 * shine)));
        }
}

void ball_frame(Tile t, int frame)
{
    ball_background(t);
    // One bounce per loop: on the floor at frame 0, at the top at frame 6.
    const double f = double(frame) / FRAMES;
    const double height = 30 * 4 * f * (1 - f);
    const double speed = std::fabs(1 - 2 * f);  // 1 at the floor, 0 at the top
    // Squashed flat on the floor, stretched along its path when fast; the
    // area stays that of a circle of radius 9.
    const double ry = frame == 0 ? 6.5 : 9 * (1 + 0.22 * speed * speed);
    const double rx = frame == 0 ? 12.5 : 81 / ry;
    ball_shadow(t, 32, height);
    ball_body(t, 32, 54 - height - ry, rx, ry);
    tile_key(t, frame, ramp_colour(RAMP_GREY, 7));
}

// ---- Quadrant 3: a spinning coin -------------------------------------------

// A five-pointed star of outer radius r, point up, centred on the origin:
// the even-odd test against its ten corners.
bool in_star(double u, double v, double r)
{
    double corner_x[10], corner_y[10];
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? r : r * 0.42;
        corner_x[i] = radius * std::sin(PI * i / 5);
        corner_y[i] = -radius * std::cos(PI * i / 5);
    }
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((corner_y[i] > v) != (corner_y[j] > v) &&
            u < (corner_x[j] - corner_x[i]) * (v - corner_y[i]) / (corner_y[j] - corner_y[i]) + corner_x[i])
            inside = !inside;
    return inside;
}

void coin_background(Tile t)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) tile_put(t, x, y, ramp_colour(RAMP_VIOLET, 1 + (y + x / 3) / 22));
}

constexpr double COIN_RADIUS = 22;

// The shade of the face at (fu, fv), the face as seen square on: a raised
// rim, a sunken field, and a raised star on the front or a ring on the back.
int coin_face_shade(double fu, double fv, bool front)
{
    const double radius = std::hypot(fu, fv);
    const double slope = 0.5 + 0.35 * (-fu - fv) / COIN_RADIUS;  // lit from the top left
    if (radius > COIN_RADIUS - 3) return clamp_shade(9 + 5 * slope);
    if (front ? in_star(fu, fv, 13) : (radius < 11 && radius > 7)) return clamp_shade(10 + 6 * slope);
    return clamp_shade(6 + 6 * slope);
}

// A glint when the face is square on.
void coin_glint(Tile t)
{
    const uint8_t glint = ramp_colour(RAMP_LIME, 15);
    for (int i = -4; i <= 4; ++i) {
        tile_put(t, 20 + i, 16, glint);
        tile_put(t, 20, 16 + i, glint);
    }
}

void coin_frame(Tile t, int frame)
{
    coin_background(t);
    const double turn = 2 * PI * frame / FRAMES;
    const double squeeze = std::cos(turn);      // the face's width, signed: below 0 the back shows
    const double thick = 3.0 * std::sin(turn);  // the edge, seen as the coin turns
    const double fw = std::max(std::fabs(squeeze) * COIN_RADIUS, 0.6);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double px = x + 0.5 - 32, py = y + 0.5 - 32;
            const double u = px / fw, v = py / COIN_RADIUS;
            if (fw >= 1.5 && u * u + v * v <= 1) {
                // Edge-on the face is too thin to show; the edge alone does.
                const int shade = coin_face_shade(px * COIN_RADIUS / fw, py, squeeze >= 0);
                tile_put(t, x, y, ramp_colour(RAMP_AMBER, shade));
            } else if (std::fabs(v) <= 1) {
                // The edge: the face swept back by the coin's thickness, ribbed.
                const double a = fw * std::sqrt(1 - v * v);
                const double lo = thick >= 0 ? -thick - a : -a, hi = thick >= 0 ? a : a - thick;
                if (px >= lo && px <= hi) tile_put(t, x, y, ramp_colour(RAMP_AMBER, (y % 3 == 0) ? 3 : 5));
            }
        }
    if (frame == 0 || frame == FRAMES / 2) coin_glint(t);
    tile_key(t, frame, ramp_colour(RAMP_VIOLET, 8));
}

// ---- Quadrant 4: a campfire -------------------------------------------------

// Flicker: waves that all come round again after twelve frames.
double flicker(double x, double y, int frame)
{
    const double p = 2 * PI * frame / FRAMES;
    return 0.5 * std::sin(0.35 * x + 0.55 * y + 2 * p) + 0.35 * std::sin(0.9 * x - 0.3 * y - 3 * p) +
           0.25 * std::sin(0.2 * x + 1.1 * y + p);
}

void fire_logs(Tile t)
{
    for (int i = 0; i < 2; ++i) {
        const double dir = i == 0 ? 1 : -1;
        tile_limb(t, 32 - 17 * dir, 58, 32 + 15 * dir, 51, 5.5, ramp_colour(RAMP_SEPIA, 3 + 2 * i));
        tile_limb(t, 32 - 17 * dir, 57, 32 + 15 * dir, 50, 1.5, ramp_colour(RAMP_SEPIA, 6 + 2 * i));
        tile_disc(t, 32 + 15 * dir, 51, 2.8, ramp_colour(RAMP_SEPIA, 9));
    }
}

// How hot the flame is at (x, y): above 0.1 it shows, hotter is brighter.
// It narrows as it rises, sways, breathes and flickers.
double flame_heat(int x, int y, int frame)
{
    const double p = 2 * PI * frame / FRAMES;
    const double rise = (54 - y) / 46.0;  // 0 at the base, 1 at the tip
    if (rise < 0 || rise > 1) return 0;
    const double sway = 3 * rise * std::sin(p + rise * 3);
    const double half = 13 * (1 - rise) * (0.8 + 0.2 * std::sin(2 * p + rise * 5));
    const double across = std::fabs(x + 0.5 - 32 - sway) / std::max(half, 0.5);
    return 1.25 - across - 0.75 * rise + 0.22 * flicker(x, y, frame);
}

// Red at the edges, through orange and amber, to a pale yellow core.
uint8_t flame_colour(double heat)
{
    if (heat > 0.85) return ramp_colour(RAMP_LIME, 15);
    if (heat > 0.65) return ramp_colour(RAMP_AMBER, clamp_shade(10 + 5 * (heat - 0.65) / 0.2));
    if (heat > 0.35) return ramp_colour(RAMP_COPPER, clamp_shade(7 + 3 * (heat - 0.35) / 0.3));
    return ramp_colour(RAMP_CRIMSON, clamp_shade(6 + 4 * (heat - 0.1) / 0.25));
}

// The night around the fire, lit by it.
void fire_background(Tile t)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double glow = std::max(0.0, 1 - std::hypot(x - 32, (y - 50) * 1.4) / 34);
            tile_put(t, x, y, glow > 0.05 ? ramp_colour(RAMP_PLUM, clamp_shade(glow * 4)) : 0);
        }
    tile_fill(t, 0, 58, 63, 63, ramp_colour(RAMP_SEPIA, 1));
}

// Sparks rise above the flame and come round again with the loop.
void fire_sparks(Tile t, int frame)
{
    const double p = 2 * PI * frame / FRAMES;
    for (int s = 0; s < 3; ++s) {
        const int y = 44 - ((frame * 4 + s * 16) % 44);
        const int x = 26 + s * 6 + int(2 * std::sin(p * 2 + s));
        if (flame_heat(x, y, frame) <= 0.1) tile_put(t, x, y, ramp_colour(RAMP_AMBER, 14));
    }
}

void fire_frame(Tile t, int frame)
{
    fire_background(t);
    for (int y = 6; y < 56; ++y)
        for (int x = 8; x < 56; ++x) {
            const double heat = flame_heat(x, y, frame);
            if (heat > 0.1) tile_put(t, x, y, flame_colour(heat));
        }
    fire_logs(t);
    fire_sparks(t, frame);
    tile_key(t, frame, ramp_colour(RAMP_PLUM, 6));
}

// ---- The small sheet ---------------------------------------------------------

// A green blob that hops across three tiles and squashes in three more.
void blob_frame(Tile t, int frame)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) tile_put(t, x, y, ramp_colour(RAMP_STEEL, 13 - y / 20));
    tile_fill(t, 0, 52, 63, 63, ramp_colour(RAMP_STEEL, 6));
    static const double lift[] = {0, 10, 0, 0, 0, 0};
    static const double squash[] = {1, 0.85, 1.05, 1.3, 1.1, 0.9};
    const double ry = 11 / squash[frame], rx = 11 * squash[frame];
    const double cx = 32, cy = 52 - lift[frame] - ry;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            if (u * u + v * v > 1 || y + 0.5 > 52) continue;
            tile_put(t, x, y, ramp_colour(RAMP_LIME, clamp_shade(8 - 4 * u - 3 * v)));
        }
    tile_disc(t, cx - 3, cy - 2, 1.6, grey(0));
    tile_disc(t, cx + 4, cy - 2, 1.6, grey(0));
    tile_key(t, frame < 3 ? frame : frame + 1, ramp_colour(RAMP_STEEL, 4));
}

}  // namespace

Canvas demo_draw()
{
    Canvas canvas = canvas_new(DEMO_WIDTH, DEMO_HEIGHT, 0);
    for (int f = 0; f < FRAMES; ++f) {
        walk_frame(frame_tile(canvas, 0, f), f);
        ball_frame(frame_tile(canvas, 1, f), f);
        coin_frame(frame_tile(canvas, 2, f), f);
        fire_frame(frame_tile(canvas, 3, f), f);
    }
    return canvas;
}

Canvas small_draw()
{
    Canvas canvas = canvas_new(SMALL_WIDTH, SMALL_HEIGHT, ramp_colour(RAMP_GREY, 3));
    // Q W E hop, A S D squash; R, F and the third row are cut off by the
    // sheet's edges, and the cut parts say so.
    for (int f = 0; f < 6; ++f) blob_frame({&canvas, (f % 3) * TILE_SIZE, (f / 3) * TILE_SIZE}, f);
    for (int y = 0; y < SMALL_HEIGHT; ++y)
        for (int x = 0; x < SMALL_WIDTH; ++x)
            if ((x >= 192 || y >= 128) && (x + y) % 6 == 0) canvas_put(canvas, x, y, ramp_colour(RAMP_GREY, 6));
    text_draw(canvas, "200 X 150: Q-E AND A-D WHOLE,", 4, 132, ramp_colour(RAMP_GREY, 14));
    text_draw(canvas, "R, F AND Z-V ONLY IN PART", 4, 140, ramp_colour(RAMP_GREY, 14));
    return canvas;
}
