// The display into a GIF: a scan of just the recorded part of a frame, none
// at all of a frame the platform says is the one before it again
// (picture_changes), and of the others only the rows it says may have
// changed (picture_rows_changed), which keeps a recording cheap while
// little moves; and the run's messages about it.
#include "capture/screen_recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

ScreenRecorder::ScreenRecorder(std::string program_name)
    : program_name_(std::move(program_name))
{
}

ScreenRecorder::~ScreenRecorder() { stop(pc::frame_count()); }

bool ScreenRecorder::start(const std::string& path, const GifRegion& region, int scale, std::string label,
                           uint64_t frame)
{
    stop(frame);
    if (!frame_) frame_ = std::make_unique<pc::ScanFrame>();
    label_ = std::move(label);
    std::string reason;
    if (!recording_.start(path, region, scale, reason)) {
        report_unwritten(frame, reason);
        return false;
    }
    // Watched, a frame copy costs no more than unwatched, and a frame the
    // program presented again as it was needs no scan at all.
    pc::picture_watch(true);
    watching_ = true;
    looked_ = false;
    return true;
}

void ScreenRecorder::frame_shown(uint64_t frame)
{
    if (!recording_.active()) return;
    const double seconds = 1.0 / pc::refresh_rate_hz();
    const uint64_t changes = pc::picture_changes();
    if (looked_ && changes == changes_seen_) {
        recording_.add_same_frame(seconds);
        return;
    }
    GifRegion r = recording_.region();
    if (r.width == 0) r = GifRegion{0, 0, pc::SCAN_MAX_WIDTH_PX, pc::SCAN_MAX_HEIGHT_PX};
    // The frame keeps the rows scanned before: only those the platform says
    // may have changed since are scanned again.
    GifChangedRows changed{0, r.height};
    if (looked_) {
        int first = 0, end = 0;
        pc::picture_rows_changed(changes_seen_, first, end);
        changed.first = std::clamp(first - r.y, 0, r.height);
        changed.end = std::clamp(end - r.y, changed.first, r.height);
    }
    looked_ = true;
    changes_seen_ = changes;
    pc::scanout_window(*frame_, r.x, r.y + changed.first, r.width, changed.end - changed.first);
    std::string reason;
    if (!recording_.add_frame(*frame_, seconds, reason, changed)) report_unwritten(frame, reason);
}

bool ScreenRecorder::stop(uint64_t frame)
{
    if (watching_) pc::picture_watch(false);
    watching_ = false;
    if (!recording_.active()) return true;
    const bool has_picture = recording_.has_picture();
    std::string reason;
    if (recording_.finish(reason)) return true;
    if (has_picture) report_unwritten(frame, reason);
    else report(frame, "nothing recorded", reason);
    return false;
}

void ScreenRecorder::toggle(uint64_t frame)
{
    toggle(frame, GifRegion{}, SCREEN_RECORDING_SCALE, "", "the display", "F12");
}

void ScreenRecorder::toggle_view(uint64_t frame, const GifRegion& view)
{
    toggle(frame, view, VIEW_RECORDING_SCALE, "view", "the view", "Shift+F12");
}

void ScreenRecorder::toggle(uint64_t frame, const GifRegion& region, int scale, const char* kind, const char* what,
                            const char* key)
{
    if (recording_.active()) {
        if (stop(frame))
            std::fprintf(stderr, "%s: recorded %" PRIu64 " frames, %.2f s, to %s\n", program_name_.c_str(),
                         recording_.frames_written(), double(recording_.hundredths_written()) / 100,
                         recording_.path().c_str());
        return;
    }
    const std::string name = screen_recording_name(program_name_, kind);
    if (start(name, region, scale, "recording '" + name + "'", frame))
        std::fprintf(stderr, "%s: recording %s to %s (%s stops)\n", program_name_.c_str(), what,
                     recording_.path().c_str(), key);
}

void ScreenRecorder::report(uint64_t frame, const char* what, const std::string& reason) const
{
    std::fprintf(stderr, "%s: %s at frame %" PRIu64 ": %s: %s\n", program_name_.c_str(), label_.c_str(), frame, what,
                 reason.c_str());
}

void ScreenRecorder::report_unwritten(uint64_t frame, const std::string& reason)
{
    ++unwritten_;
    report(frame, "cannot write", reason);
}

std::string screen_recording_name(const std::string& program_name, const std::string& kind)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = program_name + "-" + (kind.empty() ? "" : kind + "-") + stamp;
    std::string name = base + ".gif";
    for (int n = 2; file_exists(name); ++n) name = base + "-" + std::to_string(n) + ".gif";
    return name;
}
