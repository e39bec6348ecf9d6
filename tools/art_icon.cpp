#include "tools/art_icon.h"

#include "tools/art_font.h"
#include "tools/art_palette.h"
#include "tools/art_widgets.h"

namespace {

constexpr Rect NONE = {0, 0, -1, -1};

bool present(Rect r)
{
    return r.x1 >= r.x0;
}

// Where the parts go at one size. Sizes drawn pixel by pixel have a layout
// of their own; the largest are the 64-pixel icon blown up, as the panel's
// own pixels are in the documentation's picture.
struct IconLayout {
    int size;
    Rect plate;        // the chassis, its dark outline one pixel outside
    Rect title;        // the title bar button, or NONE
    int title_scale;   // of the name's letters
    Rect strip;        // the inside of the tile view's well: a film strip
    int frames;        // frames of the falling ball along the strip
    int hole;          // the strip's sprocket holes, this many pixels a side
    Rect transport;    // where the play, stop and record buttons sit, or NONE
};

constexpr IconLayout LAYOUTS[] = {
    {16, {1, 1, 14, 14}, NONE, 0, {4, 4, 11, 11}, 1, 0, NONE},
    {24, {1, 1, 22, 22}, NONE, 0, {4, 4, 19, 19}, 2, 1, NONE},
    {32, {1, 1, 30, 30}, {3, 3, 28, 10}, 1, {5, 15, 26, 27}, 2, 1, NONE},
    {48, {1, 1, 46, 46}, {5, 5, 42, 18}, 2, {7, 24, 40, 42}, 3, 1, NONE},
    {64, {2, 2, 61, 61}, {6, 6, 57, 19}, 2, {8, 25, 55, 46}, 3, 2, {8, 52, 55, 59}},
};

constexpr int BLOWN_UP_FROM = 64;

const IconLayout* layout_for(int size)
{
    for (const IconLayout& layout : LAYOUTS)
        if (layout.size == size) return &layout;
    return nullptr;
}

// The chassis: the panel's plate, outlined so that it stands out on light
// and dark desktops alike, its outline's corners rounded off.
void chassis_draw(Canvas& canvas, Rect plate)
{
    const Rect outline = rect_grow(plate, 1);
    canvas_frame(canvas, outline, grey(1));
    for (const int x : {outline.x0, outline.x1})
        for (const int y : {outline.y0, outline.y1}) canvas_put(canvas, x, y, APP_ICON_CLEAR);
    plate_draw(canvas, plate);
}

// The demo sheet's red ball filling box (x, y, width, height), lit from
// the upper left: darker towards the lower right, one bright glint.
void ball_draw(Canvas& canvas, int x, int y, int width, int height)
{
    const double rx = width / 2.0, ry = height / 2.0;
    const double cx = x + rx, cy = y + ry;
    double brightest = -2.0;
    int glint_x = x, glint_y = y;
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px) {
            const double u = (px + 0.5 - cx) / rx, v = (py + 0.5 - cy) / ry;
            if (u * u + v * v > 1.0) continue;
            const double light = -(u + v) * 0.7071;
            canvas_put(canvas, px, py, ramp_colour(RAMP_CRIMSON, 8 + int(light * 3.0)));
            if (light > brightest) {
                brightest = light;
                glint_x = px;
                glint_y = py;
            }
        }
    canvas_put(canvas, glint_x + (width > 5), glint_y + (height > 5), ramp_colour(RAMP_CRIMSON, 14));
}

// One frame of the film: the ball over the demo sheet's floor, `fall` of
// the way down (0 at the top; 1 landed, squashed as the demo's ball is).
void frame_draw(Canvas& canvas, Rect frame, double fall)
{
    const int width = frame.x1 - frame.x0 + 1, height = frame.y1 - frame.y0 + 1;
    const int floor_rows = height >= 12 ? 2 : 1;
    const int floor_y = frame.y1 - floor_rows + 1;
    canvas_fill(canvas, frame, grey(10));
    canvas_fill(canvas, {frame.x0, floor_y, frame.x1, frame.y1}, ramp_colour(RAMP_SEPIA, 8));
    canvas_hline(canvas, frame.x0, frame.x1, floor_y, ramp_colour(RAMP_SEPIA, 11));
    const int across = int((width < height ? width : height) * 0.6 + 0.5);
    const bool landed = fall >= 1.0;
    const int ball_width = landed ? across + across / 3 + 1 : across;
    const int ball_height = landed ? across - across / 3 : across;
    const int top = frame.y0 + 1, bottom = floor_y - ball_height;
    const int y = top + int((bottom - top) * fall + 0.5);
    ball_draw(canvas, frame.x0 + (width - ball_width) / 2, y, ball_width, ball_height);
}

// A strip of film across r, in the tile view's well: sprocket holes along
// its top and bottom, and between them the frames of a ball that falls and
// lands.
void strip_draw(Canvas& canvas, Rect r, int frames, int hole)
{
    well_draw(canvas, r, grey(1));
    for (int x = r.x0 + hole; hole > 0 && x + hole - 1 <= r.x1 - hole; x += 3 * hole) {
        canvas_fill(canvas, {x, r.y0, x + hole - 1, r.y0 + hole - 1}, grey(9));
        canvas_fill(canvas, {x, r.y1 - hole + 1, x + hole - 1, r.y1}, grey(9));
    }
    // Without holes, the frame fills the well.
    const int margin = hole > 0 ? hole + 1 : 0;
    const int top = r.y0 + margin, bottom = r.y1 - margin;
    const int gap = hole, width = (r.x1 - r.x0 + 1 - (frames + 1) * gap) / frames;
    for (int f = 0; f < frames; ++f) {
        const int x0 = r.x0 + gap + f * (width + gap);
        const double fall = frames == 1 ? 0.5 : double(f) / (frames - 1);
        frame_draw(canvas, {x0, top, x0 + width - 1, bottom}, fall);
    }
}

// The play, stop and record buttons side by side across r, each with its
// symbol.
void transport_draw(Canvas& canvas, Rect r)
{
    static const char* const play[] = {"o", "oo", "ooo", "oo", "o"};
    static const char* const stop[] = {"oooo", "oooo", "oooo", "oooo"};
    static const char* const rec[] = {" rr", "rrrr", "rrrr", " rr"};
    static const IconInk ink[] = {{'o', shade::BUTTON_LABEL}, {'r', ramp_colour(RAMP_CRIMSON, 7)}};
    struct Symbol {
        const char* const* rows;
        int count, width;
    };
    const Symbol symbols[] = {{play, 5, 3}, {stop, 4, 4}, {rec, 4, 4}};
    const int gap = 3, width = (r.x1 - r.x0 + 1 - 2 * gap) / 3;
    for (int b = 0; b < 3; ++b) {
        const int x0 = r.x0 + b * (width + gap);
        const Rect button = {x0, r.y0, x0 + width - 1, r.y1};
        button_draw(canvas, button);
        const Symbol& s = symbols[b];
        const int height = r.y1 - r.y0 + 1;
        if (height < s.count + 2) continue;
        icon_draw(canvas, s.rows, s.count, x0 + (width - s.width) / 2, r.y0 + (height - s.count) / 2, ink, 2);
    }
}

Canvas icon_drawn(const IconLayout& layout)
{
    Canvas canvas = canvas_new(layout.size, layout.size, APP_ICON_CLEAR);
    chassis_draw(canvas, layout.plate);
    if (present(layout.title)) {
        button_draw(canvas, layout.title);
        const int scale = layout.title_scale;
        const Rect t = layout.title;
        const int x = t.x0 + (t.x1 - t.x0 + 1 - scale * text_width("KTV")) / 2;
        const int y = t.y0 + (t.y1 - t.y0 + 1 - scale * (GLYPH_HEIGHT - 1)) / 2;
        text_draw(canvas, "KTV", x, y, shade::BUTTON_LABEL, scale);
    }
    strip_draw(canvas, layout.strip, layout.frames, layout.hole);
    if (present(layout.transport)) transport_draw(canvas, layout.transport);
    return canvas;
}

Canvas blown_up(const Canvas& small, int scale)
{
    Canvas big = canvas_new(small.width * scale, small.height * scale, APP_ICON_CLEAR);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) canvas_put(big, x, y, canvas_get(small, x / scale, y / scale));
    return big;
}

}  // namespace

Canvas app_icon_draw(int size)
{
    if (const IconLayout* layout = layout_for(size)) return icon_drawn(*layout);
    const IconLayout* base = layout_for(BLOWN_UP_FROM);
    for (const int known : APP_ICON_SIZES)
        if (known == size && size % BLOWN_UP_FROM == 0) return blown_up(icon_drawn(*base), size / BLOWN_UP_FROM);
    return Canvas{};
}
