// Sprite drawing: a dispatcher over twelve routines, each doing only the work
// of its case, and the run-length compression they draw from.
#include "sprites/sprite_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "vga/vga.h"

namespace {

constexpr int32_t FRAME_WIDTH = 320;
constexpr int32_t MAX_RUN = 127;  // bits 7-1 of a run header

using DrawRoutine = void (*)(int32_t x, int32_t y, const Sprite& sprite);

uint8_t* frame_at(int32_t x, int32_t y)
{
    return back_buffer + std::ptrdiff_t(y) * FRAME_WIDTH + x;
}

const uint8_t* sprite_row(const Sprite& sprite, int32_t row)
{
    return sprite.pixels + std::ptrdiff_t(row) * sprite.width;
}

// Moves a block of pixels in one go: memcpy splits it into the widest moves
// the machine has (an odd byte, an odd word, then whole doublewords and up),
// which is all the opaque copies and the runs want.
void move_block(uint8_t* dst, const uint8_t* src, int32_t count)
{
    std::memcpy(dst, src, size_t(count));
}

// ---- raw routines, unclipped: the whole rectangle is on the frame

void draw_opaque(int32_t x, int32_t y, const Sprite& s)
{
    for (int32_t i = 0; i < s.height; ++i) move_block(frame_at(x, y + i), sprite_row(s, i), s.width);
}

void draw_transparent(int32_t x, int32_t y, const Sprite& s)
{
    for (int32_t i = 0; i < s.height; ++i) {
        const uint8_t* src = sprite_row(s, i);
        uint8_t* dst = frame_at(x, y + i);
        for (int32_t j = 0; j < s.width; ++j)
            if (src[j] != 0) dst[j] = src[j];
    }
}

void draw_opaque_mirrored(int32_t x, int32_t y, const Sprite& s)
{
    for (int32_t i = 0; i < s.height; ++i) {
        const uint8_t* src = sprite_row(s, i) + s.width - 1;
        uint8_t* dst = frame_at(x, y + i);
        for (int32_t j = 0; j < s.width; ++j) dst[j] = *(src - j);
    }
}

void draw_transparent_mirrored(int32_t x, int32_t y, const Sprite& s)
{
    for (int32_t i = 0; i < s.height; ++i) {
        const uint8_t* src = sprite_row(s, i) + s.width - 1;
        uint8_t* dst = frame_at(x, y + i);
        for (int32_t j = 0; j < s.width; ++j)
            if (*(src - j) != 0) dst[j] = *(src - j);
    }
}

// ---- raw routines, clipped: rectangle columns L..R-1 of rows T..B-1, the
// frame written from column x + L on

void draw_opaque_clipped(int32_t x, int32_t y, const Sprite& s)
{
    const SpriteWindow w = sprite_window(x, y, s.width, s.height);
    for (int32_t i = w.top; i < w.bottom; ++i)
        move_block(frame_at(x + w.left, y + i), sprite_row(s, i) + w.left, w.right - w.left);
}

void draw_transparent_clipped(int32_t x, int32_t y, const Sprite& s)
{
    const SpriteWindow w = sprite_window(x, y, s.width, s.height);
    const int32_t count = w.right - w.left;
    for (int32_t i = w.top; i < w.bottom; ++i) {
        const uint8_t* src = sprite_row(s, i) + w.left;
        uint8_t* dst = frame_at(x + w.left, y + i);
        for (int32_t k = 0; k < count; ++k)
            if (src[k] != 0) dst[k] = src[k];
    }
}

void draw_opaque_mirrored_clipped(int32_t x, int32_t y, const Sprite& s)
{
    const SpriteWindow w = sprite_window(x, y, s.width, s.height);
    const int32_t count = w.right - w.left;
    for (int32_t i = w.top; i < w.bottom; ++i) {
        const uint8_t* src = sprite_row(s, i) + (s.width - 1 - w.left);
        uint8_t* dst = frame_at(x + w.left, y + i);
        for (int32_t k = 0; k < count; ++k) dst[k] = *(src - k);
    }
}

void draw_transparent_mirrored_clipped(int32_t x, int32_t y, const Sprite& s)
{
    const SpriteWindow w = sprite_window(x, y, s.width, s.height);
    const int32_t count = w.right - w.left;
    for (int32_t i = w.top; i < w.bottom; ++i) {
        const uint8_t* src = sprite_row(s, i) + (s.width - 1 - w.left);
        uint8_t* dst = frame_at(x + w.left, y + i);
        for (int32_t k = 0; k < count; ++k)
            if (*(src - k) != 0) dst[k] = *(src - k);
    }
}

// ---- run-length routines

// One run of the stream. The routines trust the stream to describe the
// sprite, but never read past its end: a header beyond it, or an opaque run
// whose payload would run past it, ends the reading.
struct Run {
    bool opaque;
    int32_t length;
    const uint8_t* payload;  // the run's pixels, when opaque
    uint32_t next;           // offset of the following header
};

bool read_run(const Sprite& s, uint32_t at, Run& run)
{
    if (at >= s.size) return false;
    const uint8_t header = s.pixels[at];
    run.opaque = (header & 1) != 0;
    run.length = header >> 1;
    run.payload = s.pixels + at + 1;
    const uint64_t next = uint64_t(at) + 1 + (run.opaque ? uint32_t(run.length) : 0);
    if (next > s.size) return false;
    run.next = uint32_t(next);
    return true;
}

// Unclipped: the rows follow each other in the stream, so it is read from its
// start and the row table is not needed. A run that would end past the
// rectangle's edge is cut at it.
void draw_runs(int32_t x, int32_t y, const Sprite& s)
{
    uint32_t at = 0;
    for (int32_t i = 0; i < s.height; ++i) {
        uint8_t* dst = frame_at(x, y + i);
        for (int32_t c = 0; c < s.width;) {
            Run run;
            if (!read_run(s, at, run)) return;
            if (run.opaque) move_block(dst + c, run.payload, std::min(run.length, s.width - c));
            c += run.length;
            at = run.next;
        }
    }
}

// From the right edge leftwards: with to_go pixels left, the next one falls
// on rectangle column to_go - 1.
void draw_runs_mirrored(int32_t x, int32_t y, const Sprite& s)
{
    uint32_t at = 0;
    for (int32_t i = 0; i < s.height; ++i) {
        uint8_t* dst = frame_at(x, y + i);
        for (int32_t to_go = s.width; to_go > 0;) {
            Run run;
            if (!read_run(s, at, run)) return;
            if (run.opaque) {
                const int32_t count = std::min(run.length, to_go);
                for (int32_t p = 0; p < count; ++p) dst[to_go - 1 - p] = run.payload[p];
            }
            to_go -= run.length;
            at = run.next;
        }
    }
}

// Clipped: each visible row starts at its row offset; the runs before column
// L are stepped over, only their part from L on being drawn, and what lies
// past column R is not read. The frame row is addressed from column x + L.
void draw_runs_clipped(int32_t x, int32_t y, const Sprite& s)
{
    const SpriteWindow w = sprite_window(x, y, s.width, s.height);
    for (int32_t i = w.top; i < w.bottom; ++i) {
        uint8_t* dst = frame_at(x + w.left, y + i);
        uint32_t at = s.row_offsets[i];
        int32_t c = 0;
        Run run;
        bool more = true;
        while (c < w.left && (more = read_run(s, at, run))) {
            const int32_t end = c + run.length;
            if (run.opaque && end > w.left)
                move_block(dst, run.payload + (w.left - c), std::min(end, w.right) - w.left);
            c = end;
            at = run.next;
        }
        while (more && c < w.right && read_run(s, at, run)) {
            if (run.opaque) move_block(dst + (c - w.left), run.payload, std::min(run.length, w.right - c));
            c += run.length;
            at = run.next;
        }
    }
}

// Clipped and mirrored: sprite column s shows at rectangle column width-1-s.
// g counts the columns still to go, so the next pixel falls on column g - 1;
// the runs right of column R are stepped over.
void draw_runs_mirrored_clipped(int32_t x, int32_t y, const Sprite& s)
{
    const SpriteWindow w = sprite_window(x, y, s.width, s.height);
    for (int32_t i = w.top; i < w.bottom; ++i) {
        uint8_t* dst = frame_at(x + w.left, y + i);
        uint32_t at = s.row_offsets[i];
        int32_t g = s.width;
        Run run;
        bool more = true;
        while (g > w.right && (more = read_run(s, at, run))) {
            const int32_t end = g - run.length;
            if (run.opaque && end < w.right) {
                const uint8_t* src = run.payload + (g - w.right);
                for (int32_t col = w.right - 1; col >= std::max(end, w.left); --col) dst[col - w.left] = *src++;
            }
            g = end;
            at = run.next;
        }
        while (more && g > w.left && read_run(s, at, run)) {
            if (run.opaque) {
                const int32_t count = std::min(run.length, g - w.left);
                for (int32_t p = 0; p < count; ++p) dst[g - 1 - p - w.left] = run.payload[p];
            }
            g -= run.length;
            at = run.next;
        }
    }
}

// ---- the dispatcher's table, indexed by compressed, mirror and transparent,
// the order in which the choice is made. The run-length form always leaves
// colour 0 out, so both of its transparent entries name the same routines.
struct DrawRoutines {
    DrawRoutine unclipped;
    DrawRoutine clipped;
};

constexpr DrawRoutines draw_routines[2][2][2] = {
    {
        {{draw_opaque, draw_opaque_clipped}, {draw_transparent, draw_transparent_clipped}},
        {{draw_opaque_mirrored, draw_opaque_mirrored_clipped},
         {draw_transparent_mirrored, draw_transparent_mirrored_clipped}},
    },
    {
        {{draw_runs, draw_runs_clipped}, {draw_runs, draw_runs_clipped}},
        {{draw_runs_mirrored, draw_runs_mirrored_clipped},
         {draw_runs_mirrored, draw_runs_mirrored_clipped}},
    },
};

// Whether the sprite's arrays hold what its fields promise, so no routine
// reads past them: a raw picture of width x height bytes, or a stream with
// its row table.
bool has_picture(const Sprite& s)
{
    if (s.compressed) return s.row_offsets != nullptr && (s.pixels != nullptr || s.size == 0);
    return s.pixels != nullptr && int64_t(s.size) >= int64_t(s.width) * s.height;
}

}  // namespace

void sprite_draw(int32_t x, int32_t y, const Sprite* sprite, int32_t mirror)
{
    if (sprite == nullptr || back_buffer == nullptr) return;
    const Sprite& s = *sprite;
    if (s.width <= 0 || s.height <= 0 || !has_picture(s)) return;

    // In 64 bits, so that no position wraps round onto the frame.
    const int64_t left = x, top = y, right = left + s.width, bottom = top + s.height;
    if (left >= FRAME_WIDTH || top >= back_buffer_height || right <= 0 || bottom <= 0) return;
    const bool fits = left >= 0 && top >= 0 && right <= FRAME_WIDTH && bottom <= back_buffer_height;

    const DrawRoutines& routines = draw_routines[s.compressed != 0][mirror != 0][s.transparent != 0];
    (fits ? routines.unclipped : routines.clipped)(x, y, s);
}

int32_t sprite_compress(Sprite** slot)
{
    const Sprite* raw = *slot;
    if (raw == nullptr || raw->compressed || raw->width < 0 || raw->height < 0) return 1;
    const int32_t width = raw->width, height = raw->height;
    const int64_t raw_size = int64_t(width) * height;
    if (int64_t(raw->size) < raw_size || (raw_size > 0 && raw->pixels == nullptr)) return 1;

    Sprite* packed = nullptr;
    if (sprite_new(&packed) != 0) return 1;
    packed->width = width;
    packed->height = height;
    packed->transparent = raw->transparent;
    packed->compressed = 1;

    // The longest stream: one-pixel runs alternating, an opaque one first, so
    // at most width + ceil(width / 2) bytes a row. Splitting a long stretch
    // costs a header per 127 pixels, never more than that.
    const int64_t longest = int64_t(height) * (int64_t(width) + (int64_t(width) + 1) / 2);
    if (longest > int64_t(UINT32_MAX)) {
        sprite_free(&packed);
        return 1;
    }
    uint8_t* stream = longest > 0 ? static_cast<uint8_t*>(std::malloc(size_t(longest))) : nullptr;
    packed->row_offsets =
        height > 0 ? static_cast<uint32_t*>(std::malloc(size_t(height) * sizeof(uint32_t))) : nullptr;
    if ((longest > 0 && stream == nullptr) || (height > 0 && packed->row_offsets == nullptr)) {
        std::free(stream);
        sprite_free(&packed);
        return 1;
    }

    // Each row as its maximal stretches of opaque (nonzero) and transparent
    // pixels; a stretch longer than a header can count is stored as several
    // runs of its class, which every drawing routine takes.
    uint32_t length = 0;
    for (int32_t r = 0; r < height; ++r) {
        packed->row_offsets[r] = length;
        const uint8_t* row = raw->pixels + std::ptrdiff_t(r) * width;
        for (int32_t j = 0; j < width;) {
            const bool opaque = row[j] != 0;
            int32_t n = 1;
            while (j + n < width && n < MAX_RUN && (row[j + n] != 0) == opaque) ++n;
            stream[length++] = uint8_t(n * 2 + (opaque ? 1 : 0));
            if (opaque) {
                std::memcpy(stream + length, row + j, size_t(n));
                length += uint32_t(n);
            }
            j += n;
        }
    }

    packed->size = length;
    if (length > 0) {
        packed->pixels = static_cast<uint8_t*>(std::malloc(length));
        if (packed->pixels == nullptr) {
            std::free(stream);
            sprite_free(&packed);
            return 1;
        }
        std::memcpy(packed->pixels, stream, length);
    }
    std::free(stream);

    sprite_free(slot);
    *slot = packed;
    return 0;
}
