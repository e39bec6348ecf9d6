// The GIF writer over giflib. A recording is written as it goes into a
// whole file (platform/whole_file.h), as the shots are, and takes its
// name when it ends: a reader never finds half an animation, and a
// recording that fails leaves nothing behind.
//
// A picture is written only once the next different one shows, since only
// then is its time known; and the picture before it is held back one step
// further, so that a last picture too short to stand alone can still be
// joined into it. Compression is the costly part, and recordings show the
// same pictures again and again (a played sequence loops over its tiles, a
// fade keeps its pixels): a picture's compressed pixels are kept and, when
// it comes back, written again as they are, in its new colour table.
#include "capture/gif_record.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "capture/colours.h"
#include "platform/whole_file.h"

namespace {

constexpr int COLOURS = 256;
constexpr int COLOUR_RESOLUTION = 8;
constexpr double HUNDREDTHS_PER_SECOND = 100;
constexpr uint64_t SHORTEST_DELAY = 2;     // players show nothing faster
constexpr uint64_t LONGEST_DELAY = 65535;  // the delay field's 16 bits
constexpr size_t SINK_BUFFER = 64 * 1024;
constexpr size_t KEPT_PICTURES = 64;                   // compressed pictures kept for reuse
constexpr size_t KEPT_BYTES = size_t(32) << 20;        // and the memory they may take
// A bound on the pictures held, 2560 x 1920 at most, whatever a caller asks.
constexpr int SCALE_MAX = 8;
// The application extension that makes players loop: NETSCAPE2.0, sub-block
// 1, loop count 0 (forever).
const GifByteType LOOP_APPLICATION[] = "NETSCAPE2.0";
const GifByteType LOOP_FOREVER[] = {1, 0, 0};

// Where giflib's bytes go: the file, through a buffer of our own, as giflib
// writes a colour table three bytes at a time. giflib does not check the
// write of the trailer, so the first failed write is kept here and looked
// at when the file closes. While a picture is compressed its bytes are also
// caught, to be kept.
struct GifSink {
    int fd = -1;
    int error = 0;  // errno of the first failed write, 0 while all went well
    std::vector<uint8_t>* catching = nullptr;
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

int sink_write(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* sink = static_cast<GifSink*>(gif->UserData);
    const size_t n = size_t(count);
    if (sink->catching != nullptr) sink->catching->insert(sink->catching->end(), bytes, bytes + n);
    if (sink->used + n > SINK_BUFFER && !sink_flush(*sink)) return 0;
    if (n > SINK_BUFFER) return sink_put(*sink, bytes, n) ? count : 0;
    std::memcpy(sink->buffer + sink->used, bytes, n);
    sink->used += n;
    return count;
}

// One picture as recorded: the region's colour indexes, unscaled, and the
// colours the frame showed them in (colours_of).
struct GifPicture {
    std::vector<uint8_t> pixels;
    uint8_t palette[COLOURS][3] = {};
};

// A picture's pixels as compressed: the data sub-blocks giflib wrote for
// them, up to and with the empty block that ends them.
struct GifKept {
    uint64_t hash = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> code;
};

// FNV-1a over eight bytes at a time: enough to tell pictures apart before
// they are compared whole.
uint64_t hash_of(const std::vector<uint8_t>& pixels)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    size_t i = 0;
    for (; i + 8 <= pixels.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, pixels.data() + i, 8);
        hash = (hash ^ word) * 0x100000001B3ull;
    }
    for (; i < pixels.size(); ++i) hash = (hash ^ pixels[i]) * 0x100000001B3ull;
    return hash;
}

uint64_t hundredths(double seconds) { return uint64_t(std::llround(seconds * HUNDREDTHS_PER_SECOND)); }

std::string absolute_path(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

}  // namespace

struct GifRecordingState {
    // ---- the file
    WholeFile file;
    GifSink sink;
    GifFileType* gif = nullptr;
    ColorMapObject* colours = nullptr;  // refilled for every frame
    uint8_t first_colours[COLOURS][3] = {};  // the global table's
    GifRegion region;
    int scale = 1;
    bool screen_written = false;
    std::vector<uint8_t> row;    // one row as written, scaled
    std::deque<GifKept> kept;    // compressed pictures, the newest last
    size_t kept_bytes = 0;

    // ---- the pictures and their times
    // Swapped as the pictures move on, so held apart.
    std::unique_ptr<GifPicture> incoming = std::make_unique<GifPicture>();  // the frame being looked at
    std::unique_ptr<GifPicture> current = std::make_unique<GifPicture>();   // the picture showing, its time growing
    std::unique_ptr<GifPicture> held = std::make_unique<GifPicture>();      // the last closed, not yet written
    bool has_current = false;
    bool has_held = false;
    double current_seconds = 0;
    double shown_seconds = 0;  // display time of every picture closed
    uint64_t held_delay = 0;
    uint64_t assigned = 0;     // hundredths given to the held and written pictures

    ~GifRecordingState()
    {
        if (colours != nullptr) GifFreeMapObject(colours);
    }
};

namespace {

using State = GifRecordingState;

bool giflib_failed(State& s, int code, std::string& reason)
{
    reason = s.sink.error != 0 ? std::strerror(s.sink.error) : GifErrorString(code);
    return false;
}

void fill_colours(State& s, const uint8_t (*palette)[3])
{
    GifColorType* c = s.colours->Colors;
    for (int i = 0; i < COLOURS; ++i) {
        c[i].Red = palette[i][0];
        c[i].Green = palette[i][1];
        c[i].Blue = palette[i][2];
    }
}

// The region's pixels from the frame; what lies beyond the frame's rows
// (a rectangle of 240 rows over a display of 200) shows colour 0, as the
// monitor's border does.
void take_picture(const State& s, const pc::ScanFrame& frame, GifPicture& out)
{
    const GifRegion& r = s.region;
    const int columns = std::max(0, std::min(r.width, frame.width - r.x));
    const int rows = std::max(0, std::min(r.height, frame.height - r.y));
    if (columns == r.width && rows == r.height) out.pixels.resize(size_t(r.width) * size_t(r.height));
    else out.pixels.assign(size_t(r.width) * size_t(r.height), 0);
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.pixels.data() + size_t(y) * size_t(r.width),
                    frame.pixels + size_t(r.y + y) * size_t(frame.width) + size_t(r.x), size_t(columns));
    FrameColours colours;
    colours_of(frame, colours);
    std::memcpy(out.palette, colours.rgb, sizeof out.palette);
}

// Whether the frame shows `picture`, compared where it lies, without a
// copy: most frames show what the one before them showed.
bool frame_shows(State& s, const pc::ScanFrame& frame, const GifPicture& picture)
{
    FrameColours colours;
    colours_of(frame, colours);
    if (std::memcmp(colours.rgb, picture.palette, sizeof picture.palette) != 0) return false;
    const GifRegion& r = s.region;
    if (r.x + r.width > frame.width || r.y + r.height > frame.height) {
        take_picture(s, frame, *s.incoming);
        return s.incoming->pixels == picture.pixels;
    }
    for (int y = 0; y < r.height; ++y)
        if (std::memcmp(frame.pixels + size_t(r.y + y) * size_t(frame.width) + size_t(r.x),
                        picture.pixels.data() + size_t(y) * size_t(r.width), size_t(r.width)) != 0)
            return false;
    return true;
}

// The logical screen, its colours those of the first frame, and the loop.
bool write_screen(State& s, const pc::ScanFrame& frame, std::string& reason)
{
    if (s.region.width == 0) s.region = GifRegion{0, 0, frame.width, frame.height};
    s.row.resize(size_t(s.region.width) * size_t(s.scale));
    FrameColours colours;
    colours_of(frame, colours);
    std::memcpy(s.first_colours, colours.rgb, sizeof s.first_colours);
    fill_colours(s, colours.rgb);
    EGifSetGifVersion(s.gif, true);
    if (EGifPutScreenDesc(s.gif, s.region.width * s.scale, s.region.height * s.scale, COLOUR_RESOLUTION, 0,
                          s.colours) == GIF_ERROR ||
        EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(s.gif, sizeof LOOP_APPLICATION - 1, LOOP_APPLICATION) == GIF_ERROR ||
        EGifPutExtensionBlock(s.gif, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_ERROR ||
        EGifPutExtensionTrailer(s.gif) == GIF_ERROR)
        return giflib_failed(s, s.gif->Error, reason);
    s.screen_written = true;
    return true;
}

// A row with each pixel repeated scale times, in the state's row buffer.
const uint8_t* scaled_row(State& s, const uint8_t* row)
{
    uint8_t* out = s.row.data();
    for (int x = 0; x < s.region.width; ++x, out += s.scale) std::memset(out, row[x], size_t(s.scale));
    return s.row.data();
}

// The pixels compressed by giflib, each source pixel a square of scale x
// scale, their bytes caught in `code`.
bool compress_pixels(State& s, const GifPicture& picture, std::vector<uint8_t>& code, std::string& reason)
{
    const int width = s.region.width * s.scale;
    s.sink.catching = &code;
    for (int y = 0; y < s.region.height; ++y) {
        const uint8_t* row = picture.pixels.data() + size_t(y) * size_t(s.region.width);
        if (s.scale > 1) row = scaled_row(s, row);
        // giflib takes the row as writable, though it only reads it.
        for (int copy = 0; copy < s.scale; ++copy)
            if (EGifPutLine(s.gif, const_cast<uint8_t*>(row), width) == GIF_ERROR) {
                s.sink.catching = nullptr;
                return giflib_failed(s, s.gif->Error, reason);
            }
    }
    s.sink.catching = nullptr;
    return true;
}

// Compressed pixels kept before, written again through giflib's call for
// compressed data, one sub-block at a time, then the empty block.
bool write_kept(State& s, const GifKept& kept, std::string& reason)
{
    const uint8_t* block = kept.code.data();
    const uint8_t* const end = block + kept.code.size();
    while (block < end && block[0] != 0 && block + block[0] < end) {
        if (EGifPutCodeNext(s.gif, block) == GIF_ERROR) return giflib_failed(s, s.gif->Error, reason);
        block += block[0] + 1;
    }
    if (EGifPutCodeNext(s.gif, nullptr) == GIF_ERROR) return giflib_failed(s, s.gif->Error, reason);
    return true;
}

const GifKept* find_kept(const State& s, uint64_t hash, const std::vector<uint8_t>& pixels)
{
    for (const GifKept& k : s.kept)
        if (k.hash == hash && k.pixels == pixels) return &k;
    return nullptr;
}

// The oldest go first when there are too many or they take too much.
void keep(State& s, GifKept kept)
{
    s.kept_bytes += kept.pixels.size() + kept.code.size();
    s.kept.push_back(std::move(kept));
    while (s.kept.size() > KEPT_PICTURES || (s.kept.size() > 1 && s.kept_bytes > KEPT_BYTES)) {
        s.kept_bytes -= s.kept.front().pixels.size() + s.kept.front().code.size();
        s.kept.pop_front();
    }
}

// One GIF frame: its delay, its colours and its pixels. Colours other than
// the first frame's are a table of the frame's own; the first frame's are
// the global table already, which a frame without a table of its own shows.
bool write_frame(State& s, const GifPicture& picture, uint64_t delay, std::string& reason)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = int(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const bool own_colours = std::memcmp(picture.palette, s.first_colours, sizeof s.first_colours) != 0;
    if (own_colours) fill_colours(s, picture.palette);
    // giflib lets go of the frame before's table, unfreed, when a frame has
    // none of its own: it is freed here.
    if (!own_colours && s.gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(s.gif->Image.ColorMap);
        s.gif->Image.ColorMap = nullptr;
    }
    if (EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
        EGifPutImageDesc(s.gif, 0, 0, s.region.width * s.scale, s.region.height * s.scale, false,
                         own_colours ? s.colours : nullptr) == GIF_ERROR)
        return giflib_failed(s, s.gif->Error, reason);
    const uint64_t hash = hash_of(picture.pixels);
    if (const GifKept* kept = find_kept(s, hash, picture.pixels)) return write_kept(s, *kept, reason);
    GifKept fresh;
    fresh.hash = hash;
    fresh.pixels = picture.pixels;
    if (!compress_pixels(s, picture, fresh.code, reason)) return false;
    keep(s, std::move(fresh));
    return true;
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
    auto s = std::make_unique<GifRecordingState>();
    s->region = region;
    s->scale = std::clamp(scale, 1, SCALE_MAX);
    s->colours = GifMakeMapObject(COLOURS, nullptr);
    if (s->colours == nullptr) {
        reason = "out of memory";
        return false;
    }
    if (!s->file.begin(path_, reason)) return false;
    s->sink.fd = s->file.fd();
    int error = 0;
    s->gif = EGifOpen(&s->sink, sink_write, &error);
    state_ = std::move(s);
    if (state_->gif == nullptr) {
        reason = GifErrorString(error);
        abandon();
        return false;
    }
    return true;
}

bool GifRecording::has_picture() const { return state_ && state_->screen_written; }

GifRegion GifRecording::region() const { return state_ ? state_->region : GifRegion{}; }

// Pictures that look the same are one; a new picture closes the one before.
bool GifRecording::add_frame(const pc::ScanFrame& frame, double seconds, std::string& reason)
{
    if (!state_ || !frame.graphics) return true;
    State& s = *state_;
    if (!s.screen_written && !write_screen(s, frame, reason)) {
        abandon();
        return false;
    }
    if (s.has_current && frame_shows(s, frame, *s.current)) {
        s.current_seconds += seconds;
        return true;
    }
    take_picture(s, frame, *s.incoming);
    if (s.has_current && !close_current(reason)) {
        abandon();
        return false;
    }
    std::swap(s.incoming, s.current);
    s.has_current = true;
    s.current_seconds = seconds;
    return true;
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
    std::swap(s.held, s.current);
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
    std::swap(s.held, s.current);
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
        if (!write_frame(s, *s.held, part, reason)) return false;
        ++frames_written_;
    }
    hundredths_written_ += delay;
    s.has_held = false;
    return true;
}

// The trailer, then the file under its name.
bool GifRecording::close_file(std::string& reason)
{
    State& s = *state_;
    int error = 0;
    const bool closed = EGifCloseFile(s.gif, &error) != GIF_ERROR;
    s.gif = nullptr;
    bool ok = closed && sink_flush(s.sink);
    if (!ok) giflib_failed(s, error, reason);
    ok = ok && s.file.commit(reason);
    state_.reset();
    return ok;
}

void GifRecording::abandon()
{
    if (!state_) return;
    State& s = *state_;
    if (s.gif != nullptr) EGifCloseFile(s.gif, nullptr);
    s.file.abandon();
    state_.reset();
}
