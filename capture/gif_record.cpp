// The GIF writer. A recording is written as it goes into a whole file
// (platform/whole_file.h), as the shots are, and takes its name when it
// ends: a reader never finds half an animation, and a recording that fails
// leaves nothing behind. The global colour table is known only at the end, so the
// screen is written with room for all 256 entries and the table goes into
// it when the file closes.
//
// A picture is written only once the next different one shows, since only
// then is its time known; and the picture before it is held back one step
// further, so that a last picture too short to stand alone can still be
// joined into it.
//
// The bytes are our own, not giflib's: giflib ties the LZW code size to the
// size of the colour table, and a frame of a few colours out of a table of
// 256 is smaller by far at the code size its indexes need. Of the frame
// with its unchanged pixels transparent and the frame without, the smaller
// is written.
//
// Compression is the costly part, and recordings show the same changes
// again and again (a played sequence loops over its tiles): the pictures
// shown lately are known by number, and the frame written for the change
// from one to another is kept and, when that change comes again, written
// again as it is, with its new delay. A frame that shows a known picture
// again is found as it lies in the scan, and that picture stands for it:
// each picture is taken once, and never copied after; and of a new picture
// only the rows that differ from the picture before it are taken, the
// others being that picture's. A frame whose indexes were compressed lately
// takes that code again: the steps of a fade are one set of indexes in
// colours that change.
#include "capture/gif_record.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "capture/colours.h"
#include "capture/gif_lzw.h"
#include "platform/whole_file.h"

namespace {

constexpr int COLOURS = 256;
constexpr double HUNDREDTHS_PER_SECOND = 100;
constexpr uint64_t SHORTEST_DELAY = 2;     // players show nothing faster
constexpr uint64_t LONGEST_DELAY = 65535;  // the delay field's 16 bits
constexpr size_t SINK_BUFFER = 64 * 1024;
constexpr size_t KEPT_PICTURES = 16;             // pictures known by number
constexpr size_t KEPT_FRAMES = 64;               // frames kept for reuse
constexpr size_t KEPT_BYTES = size_t(32) << 20;  // the memory either may take
// A bound on the pictures held, 2560 x 1920 at most, whatever a caller asks.
constexpr int SCALE_MAX = 8;

// ---- GIF89a, as far as a recording uses it
const uint8_t SIGNATURE[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr uint8_t EXTENSION = 0x21;
constexpr uint8_t GRAPHIC_CONTROL = 0xF9;
constexpr uint8_t APPLICATION = 0xFF;
constexpr uint8_t IMAGE = 0x2C;
constexpr uint8_t TRAILER = 0x3B;
constexpr uint8_t HAS_TABLE = 0x80;          // screen or image: a colour table follows
constexpr uint8_t EIGHT_BIT_COLOUR = 7 << 4;  // the screen's colour resolution, less one
constexpr uint8_t LEAVE_IN_PLACE = 1 << 2;   // disposal 1: the next frame draws over this one
constexpr uint8_t HAS_TRANSPARENT = 1;
constexpr size_t SUB_BLOCK = 255;
constexpr long GLOBAL_TABLE_AT = 13;  // after the signature and the screen descriptor
// The application extension that makes players loop: NETSCAPE2.0, sub-block
// 1, loop count 0 (forever).
const uint8_t LOOP_FOREVER[] = {EXTENSION, APPLICATION, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                '2', '.', '0', 3, 1, 0, 0, 0};

constexpr int CODE_SIZE_MIN = 2;  // the least LZW code size GIF has

// Where the bytes go: the file, through a buffer. The first failed write is
// kept and looked at after each frame and when the file closes.
struct GifSink {
    int fd = -1;
    int error = 0;  // errno of the first failed write, 0 while all went well
    size_t used = 0;
    uint8_t buffer[SINK_BUFFER];
};

// All of `count` bytes to the file, or the first error kept.
bool sink_put(GifSink& sink, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (sink.error == 0 && done < count) {
        const ssize_t n = write(sink.fd, bytes + done, count - done);
        if (n > 0) done += size_t(n);
        else if (n == 0) sink.error = EIO;
        else if (errno != EINTR) sink.error = errno;
    }
    return sink.error == 0;
}

bool sink_flush(GifSink& sink)
{
    const bool ok = sink_put(sink, sink.buffer, sink.used);
    sink.used = 0;
    return ok;
}

void sink_bytes(GifSink& sink, const uint8_t* bytes, size_t count)
{
    if (sink.used + count > SINK_BUFFER && !sink_flush(sink)) return;
    if (count > SINK_BUFFER) {
        sink_put(sink, bytes, count);
        return;
    }
    std::memcpy(sink.buffer + sink.used, bytes, count);
    sink.used += count;
}

// The bits that hold every index below `count`, at least `least`.
int bits_for(int count, int least)
{
    int bits = least;
    while ((1 << bits) < count) ++bits;
    return bits;
}

// Colours as one number, 0xRRGGBB, for comparing and looking up.
using Colour = uint32_t;
constexpr Colour NO_COLOUR = 0xFFFFFFFF;

// A small set of colours with the index each was given: open addressing
// over twice the table's entries, so a probe is short.
struct ColourSlots {
    static constexpr int SIZE = 2 * COLOURS;
    Colour keys[SIZE];
    uint8_t values[SIZE];

    ColourSlots() { clear(); }
    void clear() { std::fill(std::begin(keys), std::end(keys), NO_COLOUR); }
    static int home(Colour c) { return int((c * 0x9E3779B1u) >> 23); }
    int find(Colour c) const
    {
        for (int i = home(c);; i = (i + 1) % SIZE) {
            if (keys[i] == c) return values[i];
            if (keys[i] == NO_COLOUR) return -1;
        }
    }
    void add(Colour c, uint8_t index)
    {
        int i = home(c);
        while (keys[i] != NO_COLOUR) i = (i + 1) % SIZE;
        keys[i] = c;
        values[i] = index;
    }
};

// Rows of pixels one picture took, which the pictures after it share.
using GifRows = std::vector<uint8_t>;

// One picture as recorded: the region's colour indexes, unscaled, row by
// row, and the colours the frame showed them in (colours_of). A row that is
// the one the picture before it showed is that picture's row, not a copy:
// a recording of a tile that changes takes the rest of the panel once.
struct GifPicture {
    std::vector<const uint8_t*> rows;
    std::vector<uint16_t> row_storage;                   // which of `storage` each row lies in
    std::vector<std::shared_ptr<const GifRows>> storage;  // its own rows, then those it shares
    size_t own_bytes = 0;
    uint8_t rgb[COLOURS][3] = {};
    Colour colour[COLOURS] = {};

    const uint8_t* row(int y) const { return rows[size_t(y)]; }
};

void pack_colours(const uint8_t (*rgb)[3], Colour* out)
{
    for (int i = 0; i < COLOURS; ++i) out[i] = Colour(rgb[i][0]) << 16 | Colour(rgb[i][1]) << 8 | rgb[i][2];
}

// A picture shown lately, known by a number that is never given again, so
// that a change from one to another can be found when it comes back. Once
// known it is not changed: it is shared by every place it stands in.
struct GifKnown {
    uint64_t id = 0;
    std::shared_ptr<GifPicture> picture;
    uint64_t next = 0;  // the picture that came after it last time, 0 for none yet
};

// A frame as written for the change from picture `from` to picture `to`:
// all its bytes, the delay among them at DELAY_AT.
struct GifKept {
    uint64_t from = 0, to = 0;
    std::vector<uint8_t> bytes;
};
constexpr size_t DELAY_AT = 4;  // in the graphic control extension, after 21h F9h 04h and the flags

uint64_t hundredths(double seconds) { return uint64_t(std::llround(seconds * HUNDREDTHS_PER_SECOND)); }

// The path from the working directory as it is now, as the file system
// would take it.
std::string absolute_path(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

// A 16-bit field, low byte first.
void put_word(std::vector<uint8_t>& out, int word)
{
    out.push_back(uint8_t(word & 0xFF));
    out.push_back(uint8_t(word >> 8 & 0xFF));
}

// The part of the picture a frame rewrites, in unscaled pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One way to write a frame: its table, its indexes and their code.
struct GifForm {
    bool local = false;                // a table of its own, else the global one
    int table_size = 0;                // a local table's entries
    Colour table[COLOURS];             // a local table's colours
    int added = 0;                     // colours new to the global table, from its end on
    Colour adding[COLOURS];
    int transparent = -1;              // the transparent index, -1 for none
    int code_size = CODE_SIZE_MIN;
    std::vector<uint8_t> indexes;      // the rectangle's, unscaled
    std::vector<uint8_t> code;         // the LZW bytes, packed, without the sub-blocks' lengths

    size_t bytes() const { return code.size() + size_t(local ? 3 * table_size : 0); }
};

// The code of a form compressed lately, for one that comes again: a fade
// changes colours and leaves every pixel's index, so its steps are the
// same indexes again and again, each in a table of its own.
struct GifCoded {
    int width = 0, height = 0, scale = 0, code_size = 0;
    std::vector<uint8_t> indexes;
    std::vector<uint8_t> code;
};
constexpr size_t CODED_KEPT = 8;                 // the two forms of a few frames, weighed and at scale
constexpr size_t CODED_BYTES = size_t(8) << 20;  // the memory they may take

}  // namespace

struct GifRecordingState {
    // ---- the file
    WholeFile file;
    GifSink sink;
    GifRegion region;
    int scale = 1;
    bool screen_written = false;
    // Neither it nor the sink's buffer is cleared before use: a recording
    // touches only the memory it needs.
    std::unique_ptr<GifLzwDictionary> lzw{new GifLzwDictionary};

    // ---- the global colour table, filled as colours first appear and
    // written into its place when the file closes
    Colour global[COLOURS] = {};
    int global_count = 0;
    ColourSlots global_slots;

    // ---- what the GIF shows so far, for the next frame's changes; the
    // pictures shown lately, and the frames written between them, the
    // newest last
    GifKnown shown;
    std::deque<GifKnown> known;
    size_t known_bytes = 0;
    uint64_t next_id = 1;
    std::deque<GifKept> kept;
    size_t kept_bytes = 0;

    // ---- the pictures and their times
    GifKnown current;  // the picture showing, its time growing
    GifKnown held;     // the last closed, not yet written
    // Room to take a frame that does not cover the region.
    std::unique_ptr<GifPicture> scratch;
    bool has_current = false;
    // The last frame added is the current picture, index for index and in
    // the same colours, so that the rows the next leaves as they were are
    // known without a look.
    bool frame_is_current = false;
    bool showing = false;  // the last frame added showed the current picture
    bool has_held = false;
    double current_seconds = 0;
    double shown_seconds = 0;  // display time of every picture closed
    uint64_t held_delay = 0;
    uint64_t assigned = 0;     // hundredths given to the held and written pictures

    // ---- work space for a frame, kept so that it is allocated once
    std::vector<uint8_t> changed;  // per pixel of the rectangle: its colour changed
    std::vector<uint8_t> frame;    // the frame's bytes
    GifForm forms[2];
    std::deque<GifCoded> coded;
    size_t coded_bytes = 0;
    ColourSlots trial_slots;
};

namespace {

using State = GifRecordingState;

bool write_failed(const State& s, std::string& reason)
{
    if (s.sink.error == 0) return true;
    reason = std::strerror(s.sink.error);
    return false;
}

// The frame's row y of the region.
const uint8_t* frame_row(const State& s, const pc::ScanFrame& frame, int y)
{
    return frame.pixels + size_t(s.region.y + y) * size_t(frame.width) + size_t(s.region.x);
}

bool covers(const pc::ScanFrame& frame, const GifRegion& r)
{
    return r.x + r.width <= frame.width && r.y + r.height <= frame.height;
}

// The region's pixels from the frame, every row its own; what lies beyond
// the frame's rows (a rectangle of 240 rows over a display of 200) shows
// colour 0, as the monitor's border does.
void take_whole(const State& s, const pc::ScanFrame& frame, GifPicture& out)
{
    const GifRegion& r = s.region;
    const int columns = std::max(0, std::min(r.width, frame.width - r.x));
    const int rows = std::max(0, std::min(r.height, frame.height - r.y));
    auto storage = std::make_shared<GifRows>(size_t(r.width) * size_t(r.height));
    if (columns < r.width || rows < r.height) std::fill(storage->begin(), storage->end(), 0);
    for (int y = 0; y < rows; ++y)
        std::memcpy(storage->data() + size_t(y) * size_t(r.width), frame_row(s, frame, y), size_t(columns));
    out.rows.resize(size_t(r.height));
    out.row_storage.assign(size_t(r.height), 0);
    for (int y = 0; y < r.height; ++y) out.rows[size_t(y)] = storage->data() + size_t(y) * size_t(r.width);
    out.own_bytes = storage->size();
    out.storage.assign(1, std::move(storage));
}

// The region's pixels from the frame, sharing each row that is `base`'s:
// those outside `look` are, and the others are looked at.
void take_sharing(const State& s, const pc::ScanFrame& frame, const GifPicture& base, const GifChangedRows& look,
                  GifPicture& out)
{
    const int w = s.region.width, h = s.region.height;
    const size_t width = size_t(w);
    bool own[pc::SCAN_MAX_HEIGHT_PX];  // a region the frame covers has no more rows
    size_t owned = 0;
    for (int y = 0; y < h; ++y) {
        const bool unchanged = y < look.first || y >= look.end;
        own[size_t(y)] = !unchanged && std::memcmp(frame_row(s, frame, y), base.row(y), width) != 0;
        owned += own[size_t(y)] ? 1 : 0;
    }
    auto storage = std::make_shared<GifRows>(owned * width);
    out.storage.assign(1, storage);
    out.rows.resize(size_t(h));
    out.row_storage.resize(size_t(h));
    // Where each of base's storage is in the picture's, once it shares a row of it.
    std::vector<int> shared(base.storage.size(), -1);
    size_t next = 0;
    for (int y = 0; y < h; ++y) {
        if (own[size_t(y)]) {
            uint8_t* row = storage->data() + next++ * width;
            std::memcpy(row, frame_row(s, frame, y), width);
            out.rows[size_t(y)] = row;
            out.row_storage[size_t(y)] = 0;
            continue;
        }
        const uint16_t from = base.row_storage[size_t(y)];
        if (shared[from] < 0) {
            shared[from] = int(out.storage.size());
            out.storage.push_back(base.storage[from]);
        }
        out.rows[size_t(y)] = base.row(y);
        out.row_storage[size_t(y)] = uint16_t(shared[from]);
    }
    out.own_bytes = storage->size();
}

// The rows of the region whose pixels the frame may have changed: where
// the frame before was the current picture, only those the scan says
// changed.
GifChangedRows rows_to_look_at(const State& s, const GifChangedRows& changed)
{
    if (!s.frame_is_current) return GifChangedRows{0, s.region.height};
    return GifChangedRows{std::max(changed.first, 0), std::min(changed.end, s.region.height)};
}

// The region's pixels from the frame, and its colours.
void take_picture(const State& s, const pc::ScanFrame& frame, const FrameColours& colours,
                  const GifChangedRows& changed, GifPicture& out)
{
    if (s.has_current && covers(frame, s.region))
        take_sharing(s, frame, *s.current.picture, rows_to_look_at(s, changed), out);
    else
        take_whole(s, frame, out);
    std::memcpy(out.rgb, colours.rgb, sizeof out.rgb);
    pack_colours(out.rgb, out.colour);
}

// Whether two rows of pixels look the same, each in its own colours.
bool rows_look_alike(const uint8_t* a, const Colour* a_colour, const uint8_t* b, const Colour* b_colour, int n)
{
    for (int x = 0; x < n; ++x)
        if (a_colour[a[x]] != b_colour[b[x]]) return false;
    return true;
}

// The frame taken, for the few that do not cover the region, which are
// compared as taken.
const GifPicture& taken(State& s, const pc::ScanFrame& frame, const FrameColours& colours)
{
    if (!s.scratch) s.scratch = std::make_unique<GifPicture>();
    take_whole(s, frame, *s.scratch);
    std::memcpy(s.scratch->rgb, colours.rgb, sizeof s.scratch->rgb);
    pack_colours(s.scratch->rgb, s.scratch->colour);
    return *s.scratch;
}

// Whether the frame looks as `picture`, the current one, does, compared
// where it lies, without a copy: most frames show what the one before them
// showed, in the same indexes and colours, which a comparison of the bytes
// of the rows that may have changed settles; `exact` then says so.
bool frame_shows(State& s, const pc::ScanFrame& frame, const FrameColours& colours, const GifPicture& picture,
                 const GifChangedRows& changed, bool& exact)
{
    exact = false;
    const GifRegion& r = s.region;
    const size_t width = size_t(r.width);
    if (!covers(frame, r)) {
        const GifPicture& in = taken(s, frame, colours);
        for (int y = 0; y < r.height; ++y)
            if (!rows_look_alike(in.row(y), in.colour, picture.row(y), picture.colour, r.width)) return false;
        return true;
    }
    const bool same_colours = std::memcmp(colours.rgb, picture.rgb, sizeof picture.rgb) == 0;
    if (same_colours) {
        const GifChangedRows look = rows_to_look_at(s, changed);
        int y = look.first;
        while (y < look.end && std::memcmp(frame_row(s, frame, y), picture.row(y), width) == 0) ++y;
        if (y >= look.end) {
            exact = true;
            return true;
        }
    }
    Colour colour[COLOURS];
    pack_colours(colours.rgb, colour);
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* row = frame_row(s, frame, y);
        if (same_colours && std::memcmp(row, picture.row(y), width) == 0) continue;
        if (!rows_look_alike(row, colour, picture.row(y), picture.colour, r.width)) return false;
    }
    return true;
}

// The logical screen with room for a global table of all 256 colours, which
// close_file fills in, and the loop.
void write_screen(State& s, const pc::ScanFrame& frame)
{
    if (s.region.width == 0) s.region = GifRegion{0, 0, frame.width, frame.height};
    std::vector<uint8_t>& out = s.frame;
    out.assign(std::begin(SIGNATURE), std::end(SIGNATURE));
    put_word(out, s.region.width * s.scale);
    put_word(out, s.region.height * s.scale);
    out.push_back(HAS_TABLE | EIGHT_BIT_COLOUR | 7);
    out.push_back(0);  // background: entry 0
    out.push_back(0);  // square pixels
    out.resize(out.size() + 3 * COLOURS);
    out.insert(out.end(), std::begin(LOOP_FOREVER), std::end(LOOP_FOREVER));
    sink_bytes(s.sink, out.data(), out.size());
    s.screen_written = true;
}

// The smallest rectangle holding every pixel whose colour is not what the
// GIF shows already, and which of its pixels those are; the whole picture
// for the first frame, whose every pixel is drawn (no `changed` then). A picture that looks as the GIF does already still
// needs a frame for its time: one pixel, unchanged.
Rect changed_rect(State& s, const GifPicture& picture)
{
    const int w = s.region.width, h = s.region.height;
    Rect r{0, 0, w, h};
    if (s.shown.picture) {
        const GifPicture& was = *s.shown.picture;
        const bool same_colours = std::memcmp(picture.rgb, was.rgb, sizeof was.rgb) == 0;
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const uint8_t* a = picture.row(y);
            const uint8_t* b = was.row(y);
            if (same_colours && (a == b || std::memcmp(a, b, size_t(w)) == 0)) continue;
            int left = 0;
            while (left < w && picture.colour[a[left]] == was.colour[b[left]]) ++left;
            if (left == w) continue;
            int right = w - 1;
            while (picture.colour[a[right]] == was.colour[b[right]]) --right;
            x0 = std::min(x0, left);
            x1 = std::max(x1, right);
            y0 = std::min(y0, y);
            y1 = y;
        }
        r = x1 < 0 ? Rect{0, 0, 1, 1} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    s.changed.clear();
    if (!s.shown.picture) return r;
    s.changed.resize(size_t(r.width) * size_t(r.height));
    const GifPicture& was = *s.shown.picture;
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* a = picture.row(r.y + y) + r.x;
        const uint8_t* b = was.row(r.y + y) + r.x;
        uint8_t* changed = s.changed.data() + size_t(y) * size_t(r.width);
        for (int x = 0; x < r.width; ++x) changed[x] = picture.colour[a[x]] != was.colour[b[x]];
    }
    return r;
}

// The table a form's pixels take and the index of each of their colours:
// the global table where their colours are in it or still fit, else a
// table of the frame's own. `needed` says which of the picture's indexes
// the form draws; with a transparent index, one index more is needed that
// none of them takes. False when no table can hold them.
bool choose_table(State& s, const GifPicture& picture, const bool* needed, bool transparent, GifForm& form,
                  uint8_t* index_of)
{
    // Global: the colours it has, and the new ones after its end.
    bool taken[COLOURS] = {};
    form.local = false;
    form.added = 0;
    s.trial_slots.clear();
    bool fits = true;
    int top = 0;  // one more than the highest index drawn
    for (int i = 0; i < COLOURS && fits; ++i) {
        if (!needed[i]) continue;
        const Colour c = picture.colour[i];
        int slot = s.global_slots.find(c);
        if (slot < 0) slot = s.trial_slots.find(c);
        if (slot < 0) {
            if (s.global_count + form.added == COLOURS) {
                fits = false;
                break;
            }
            slot = s.global_count + form.added;
            form.adding[form.added++] = c;
            s.trial_slots.add(c, uint8_t(slot));
        }
        index_of[i] = uint8_t(slot);
        taken[slot] = true;
        top = std::max(top, slot + 1);
    }
    if (fits && transparent) {
        int free = 0;
        while (free < COLOURS && taken[free]) ++free;
        if (free == COLOURS) fits = false;
        form.transparent = free;
        top = std::max(top, free + 1);
    }
    if (fits) {
        form.code_size = bits_for(top, CODE_SIZE_MIN);
        return true;
    }
    // A table of its own: the colours drawn, each once.
    form.local = true;
    form.added = 0;
    s.trial_slots.clear();
    int count = 0;
    for (int i = 0; i < COLOURS; ++i) {
        if (!needed[i]) continue;
        const Colour c = picture.colour[i];
        int slot = s.trial_slots.find(c);
        if (slot < 0) {
            slot = count++;
            form.table[slot] = c;
            s.trial_slots.add(c, uint8_t(slot));
        }
        index_of[i] = uint8_t(slot);
    }
    if (transparent) {
        if (count == COLOURS) return false;
        form.transparent = count;
        form.table[count++] = 0;
    }
    // A table has 2 entries at least, a code size is 2 bits at least.
    form.table_size = 1 << bits_for(count, 1);
    form.code_size = bits_for(count, CODE_SIZE_MIN);
    for (int i = count; i < form.table_size; ++i) form.table[i] = 0;
    return true;
}

// The form's indexes compressed, each pixel a square of scale x scale; the
// code of the same indexes compressed lately as it was.
void compress(State& s, GifForm& form, const Rect& r, int scale)
{
    for (const GifCoded& c : s.coded)
        if (c.width == r.width && c.height == r.height && c.scale == scale && c.code_size == form.code_size &&
            c.indexes == form.indexes) {
            form.code = c.code;
            return;
        }
    gif_lzw_encode(*s.lzw, form.indexes.data(), r.width, r.height, scale, form.code_size, form.code);
    const size_t bytes = form.indexes.size() + form.code.size();
    GifCoded kept;
    while (!s.coded.empty() && (s.coded.size() == CODED_KEPT || s.coded_bytes + bytes > CODED_BYTES)) {
        kept = std::move(s.coded.front());
        s.coded_bytes -= kept.indexes.size() + kept.code.size();
        s.coded.pop_front();
    }
    if (bytes > CODED_BYTES) return;
    kept.width = r.width;
    kept.height = r.height;
    kept.scale = scale;
    kept.code_size = form.code_size;
    kept.indexes = form.indexes;
    kept.code = form.code;
    s.coded_bytes += bytes;
    s.coded.push_back(std::move(kept));
}

// A form of the frame, its table and indexes: with every pixel of the
// rectangle drawn, or with those whose colour stays as the transparent
// index. False when it cannot be made.
bool make_form(State& s, const GifPicture& picture, const Rect& r, bool transparent, GifForm& form)
{
    bool needed[COLOURS] = {};
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* row = picture.row(r.y + y) + r.x;
        const uint8_t* changed = transparent ? s.changed.data() + size_t(y) * size_t(r.width) : nullptr;
        for (int x = 0; x < r.width; ++x)
            if (!transparent || changed[x]) needed[row[x]] = true;
    }
    uint8_t index_of[COLOURS] = {};
    form.transparent = -1;
    if (!choose_table(s, picture, needed, transparent, form, index_of)) return false;
    form.indexes.resize(size_t(r.width) * size_t(r.height));
    const uint8_t clear = uint8_t(std::max(form.transparent, 0));
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* row = picture.row(r.y + y) + r.x;
        const uint8_t* changed = transparent ? s.changed.data() + size_t(y) * size_t(r.width) : nullptr;
        uint8_t* out = form.indexes.data() + size_t(y) * size_t(r.width);
        for (int x = 0; x < r.width; ++x) out[x] = !transparent || changed[x] ? index_of[row[x]] : clear;
    }
    return true;
}

// A colour table as the file holds it: red, green and blue bytes.
void table_bytes(const Colour* table, int count, uint8_t* out)
{
    for (int i = 0; i < count; ++i) {
        out[3 * i] = uint8_t(table[i] >> 16);
        out[3 * i + 1] = uint8_t(table[i] >> 8);
        out[3 * i + 2] = uint8_t(table[i]);
    }
}

// The frame's blocks: its transparent index (the delay is put in as it is
// written), where it lies, its own table if it has one, and its code in
// sub-blocks.
void frame_bytes(const State& s, const GifForm& form, const Rect& r, std::vector<uint8_t>& out)
{
    out.clear();
    out.reserve(32 + size_t(3 * form.table_size) + form.code.size() + form.code.size() / SUB_BLOCK + 1);
    const uint8_t control[] = {EXTENSION, GRAPHIC_CONTROL, 4,
                               uint8_t(LEAVE_IN_PLACE | (form.transparent >= 0 ? HAS_TRANSPARENT : 0)), 0, 0,
                               uint8_t(std::max(form.transparent, 0)), 0};
    out.insert(out.end(), std::begin(control), std::end(control));
    out.push_back(IMAGE);
    put_word(out, r.x * s.scale);
    put_word(out, r.y * s.scale);
    put_word(out, r.width * s.scale);
    put_word(out, r.height * s.scale);
    if (form.local) {
        out.push_back(uint8_t(HAS_TABLE | (bits_for(form.table_size, 1) - 1)));
        const size_t at = out.size();
        out.resize(at + size_t(3 * form.table_size));
        table_bytes(form.table, form.table_size, out.data() + at);
    } else {
        out.push_back(0);
    }
    out.push_back(uint8_t(form.code_size));
    for (size_t at = 0; at < form.code.size(); at += SUB_BLOCK) {
        const size_t n = std::min(SUB_BLOCK, form.code.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), form.code.begin() + long(at), form.code.begin() + long(at + n));
    }
    out.push_back(0);
}

// The frame for what changed since the picture the GIF shows, in the
// smaller of its two forms, into s.frame; its new colours join the global
// table.
void make_frame(State& s, const GifPicture& picture)
{
    const Rect r = changed_rect(s, picture);
    GifForm& opaque = s.forms[0];
    GifForm& transparent = s.forms[1];
    make_form(s, picture, r, false, opaque);
    // With every pixel changed, the transparent index would stand for none.
    const bool some_stay = std::find(s.changed.begin(), s.changed.end(), 0) != s.changed.end();  // none for the first
    const bool both = some_stay && make_form(s, picture, r, true, transparent);
    // Scaled, the two forms are weighed by their unscaled code, which ranks
    // them as the scaled does at a fraction of the work, and only the one
    // chosen is compressed at scale.
    const int weighing = both ? 1 : s.scale;
    compress(s, opaque, r, weighing);
    if (both) compress(s, transparent, r, weighing);
    GifForm& best = both && transparent.bytes() < opaque.bytes() ? transparent : opaque;
    if (weighing != s.scale) compress(s, best, r, s.scale);
    for (int i = 0; i < best.added; ++i) {
        const Colour c = best.adding[i];
        s.global_slots.add(c, uint8_t(s.global_count));
        s.global[s.global_count++] = c;
    }
    frame_bytes(s, best, r, s.frame);
}

GifKnown* known_by_id(State& s, uint64_t id)
{
    for (GifKnown& k : s.known)
        if (k.id == id) return &k;
    return nullptr;
}

// The known picture the frame is, index for index and in the same
// colours, found where the frame lies; null for none. A sequence that
// loops shows its pictures in the same order again, so the one that came
// after the picture showing last time is looked at first, then the others
// newest first; the picture showing is not among them: the frame looks
// otherwise. The rows the frame did not change are the current picture's,
// and a known picture that shares such a row needs no look at it.
const GifKnown* find_known(State& s, const pc::ScanFrame& frame, const FrameColours& colours,
                           const GifChangedRows& changed)
{
    const GifRegion& r = s.region;
    const size_t width = size_t(r.width);
    const GifPicture* in = covers(frame, r) ? nullptr : &taken(s, frame, colours);
    const GifChangedRows look = rows_to_look_at(s, changed);
    const GifPicture* current = s.has_current ? s.current.picture.get() : nullptr;
    const auto row = [&](int y) {
        if (in != nullptr) return in->row(y);
        if (current != nullptr && (y < look.first || y >= look.end)) return current->row(y);
        return frame_row(s, frame, y);
    };
    const auto is = [&](const GifKnown& k) {
        const GifPicture& p = *k.picture;
        if (std::memcmp(colours.rgb, p.rgb, sizeof p.rgb) != 0) return false;
        for (int y = 0; y < r.height; ++y) {
            const uint8_t* a = row(y);
            if (a != p.row(y) && std::memcmp(a, p.row(y), width) != 0) return false;
        }
        return true;
    };
    const GifKnown* showing = s.has_current ? known_by_id(s, s.current.id) : nullptr;
    const GifKnown* after = showing != nullptr && showing->next != 0 ? known_by_id(s, showing->next) : nullptr;
    if (after != nullptr && is(*after)) return after;
    for (auto k = s.known.rbegin(); k != s.known.rend(); ++k)
        if (&*k != showing && &*k != after && is(*k)) return &*k;
    return nullptr;
}

// The oldest known picture is forgotten.
void forget_oldest(State& s)
{
    s.known_bytes -= s.known.front().picture->own_bytes;
    s.known.pop_front();
}

// The frame as a new picture, known from now on under a new number; the
// oldest go when there are too many or they take too much.
GifKnown remember(State& s, const pc::ScanFrame& frame, const FrameColours& colours, const GifChangedRows& changed)
{
    auto picture = std::make_shared<GifPicture>();
    take_picture(s, frame, colours, changed, *picture);
    s.known.push_back(GifKnown{s.next_id++, picture});
    s.known_bytes += picture->own_bytes;
    while (s.known.size() > KEPT_PICTURES || (s.known.size() > 1 && s.known_bytes > KEPT_BYTES)) forget_oldest(s);
    return s.known.back();
}

GifKept* find_kept(State& s, uint64_t from, uint64_t to)
{
    for (GifKept& k : s.kept)
        if (k.from == from && k.to == to) return &k;
    return nullptr;
}

// The frame's bytes are kept as they are, not copied.
void keep(State& s, uint64_t from, uint64_t to, std::vector<uint8_t>&& bytes)
{
    s.kept_bytes += bytes.size();
    s.kept.push_back(GifKept{from, to, std::move(bytes)});
    while (s.kept.size() > KEPT_FRAMES || (s.kept.size() > 1 && s.kept_bytes > KEPT_BYTES)) {
        s.kept_bytes -= s.kept.front().bytes.size();
        s.kept.pop_front();
    }
}

// One GIF frame, drawn over the picture the GIF shows: the frame written
// for the same change before, or a new one, kept.
bool write_frame(State& s, const GifKnown& to, uint64_t delay, std::string& reason)
{
    GifKept* kept = find_kept(s, s.shown.id, to.id);
    if (kept == nullptr) {
        make_frame(s, *to.picture);
        keep(s, s.shown.id, to.id, std::move(s.frame));
        kept = &s.kept.back();
    }
    kept->bytes[DELAY_AT] = uint8_t(delay & 0xFF);
    kept->bytes[DELAY_AT + 1] = uint8_t(delay >> 8);
    sink_bytes(s.sink, kept->bytes.data(), kept->bytes.size());
    s.shown = to;
    return write_failed(s, reason);
}

}  // namespace

GifRecording::GifRecording() = default;

GifRecording::~GifRecording() { abandon(); }

bool GifRecording::start(const std::string& path, const GifRegion& region, int scale, std::string& reason)
{
    abandon();
    frames_written_ = 0;
    hundredths_written_ = 0;
    path_ = absolute_path(path);
    std::unique_ptr<GifRecordingState> s(new GifRecordingState);
    s->region = region;
    s->scale = std::clamp(scale, 1, SCALE_MAX);
    if (!s->file.begin(path_, reason)) return false;
    s->sink.fd = s->file.fd();
    state_ = std::move(s);
    return true;
}

bool GifRecording::has_picture() const { return state_ && state_->screen_written; }

GifRegion GifRecording::region() const { return state_ ? state_->region : GifRegion{}; }

// Pictures that look the same are one; a new picture closes the one before.
bool GifRecording::add_frame(const pc::ScanFrame& frame, double seconds, std::string& reason,
                             const GifChangedRows& changed)
{
    if (state_) state_->showing = frame.graphics;
    if (state_ && !frame.graphics) state_->frame_is_current = false;
    if (!state_ || !frame.graphics) return true;
    State& s = *state_;
    if (!s.screen_written) write_screen(s, frame);
    FrameColours colours;
    colours_of(frame, colours);
    bool exact = false;
    if (s.has_current && frame_shows(s, frame, colours, *s.current.picture, changed, exact)) {
        s.current_seconds += seconds;
        s.frame_is_current = exact;
        return true;
    }
    const GifKnown* known = find_known(s, frame, colours, changed);
    const GifKnown picture = known != nullptr ? *known : remember(s, frame, colours, changed);
    if (GifKnown* showing = s.has_current ? known_by_id(s, s.current.id) : nullptr) showing->next = picture.id;
    if (s.has_current && !close_current(reason)) {
        abandon();
        return false;
    }
    s.current = picture;
    s.has_current = true;
    s.frame_is_current = covers(frame, s.region);
    s.current_seconds = seconds;
    return true;
}

void GifRecording::add_same_frame(double seconds)
{
    if (state_ && state_->showing) state_->current_seconds += seconds;
}

bool GifRecording::finish(std::string& reason)
{
    if (!state_) {
        reason = "no recording is open";
        return false;
    }
    State& s = *state_;
    bool ok = close_last(reason);
    if (ok && !s.has_held) {
        reason = "no picture was shown";
        ok = false;
    }
    ok = ok && write_held(reason);
    if (!ok) {
        abandon();
        return false;
    }
    return close_file(reason);
}

// The picture showing has ended: its delay is what the total time has
// grown to, in hundredths, less what the pictures before it were given.
// Shorter than players can show, it is joined into the next.
bool GifRecording::close_current(std::string& reason)
{
    State& s = *state_;
    s.has_current = false;
    s.shown_seconds += s.current_seconds;
    const uint64_t total = hundredths(s.shown_seconds);
    const uint64_t delay = total - s.assigned;
    if (delay < SHORTEST_DELAY) return true;
    if (s.has_held && !write_held(reason)) return false;
    s.held = s.current;
    s.has_held = true;
    s.held_delay = delay;
    s.assigned = total;
    return true;
}

// The last picture, with nothing after it to be joined into: too short, it
// is joined into the one before; with none before, it is shown as briefly
// as players can.
bool GifRecording::close_last(std::string& reason)
{
    State& s = *state_;
    if (!s.has_current) return true;
    s.has_current = false;
    s.shown_seconds += s.current_seconds;
    const uint64_t total = hundredths(s.shown_seconds);
    const uint64_t delay = total - s.assigned;
    if (delay < SHORTEST_DELAY && s.has_held) {
        s.held_delay += delay;
        s.assigned = total;
        return true;
    }
    if (s.has_held && !write_held(reason)) return false;
    s.held = s.current;
    s.has_held = true;
    s.held_delay = std::max(delay, SHORTEST_DELAY);
    s.assigned += s.held_delay;
    return true;
}

// A delay longer than the field holds is the same picture several times.
bool GifRecording::write_held(std::string& reason)
{
    State& s = *state_;
    const uint64_t delay = s.held_delay;
    const uint64_t parts = (delay + LONGEST_DELAY - 1) / LONGEST_DELAY;
    for (uint64_t i = 0; i < parts; ++i) {
        const uint64_t part = delay / parts + (i < delay % parts ? 1 : 0);
        if (!write_frame(s, s.held, part, reason)) return false;
        ++frames_written_;
    }
    hundredths_written_ += delay;
    s.has_held = false;
    return true;
}

// The trailer, the global table into the room left for it, then the file
// under its name.
bool GifRecording::close_file(std::string& reason)
{
    State& s = *state_;
    sink_bytes(s.sink, &TRAILER, 1);
    sink_flush(s.sink);
    uint8_t table[3 * COLOURS] = {};
    table_bytes(s.global, s.global_count, table);
    if (s.sink.error == 0) {
        const ssize_t n = pwrite(s.sink.fd, table, sizeof table, GLOBAL_TABLE_AT);
        if (n != ssize_t(sizeof table)) s.sink.error = n < 0 ? errno : EIO;
    }
    bool ok = write_failed(s, reason);
    ok = ok && s.file.commit(reason);
    if (!ok) s.file.abandon();
    state_.reset();
    return ok;
}

void GifRecording::abandon()
{
    if (!state_) return;
    state_->file.abandon();
    state_.reset();
}
