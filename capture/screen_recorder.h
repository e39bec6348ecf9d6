// Recording the display as the back ends run it: the frames scanned as
// they are shown, each lasting a frame at the rate the machine's clock
// gives (70.086 Hz in mode 13h, 59.71 Hz in the unchained mode), into a
// GIF. A recording that cannot be written is told on standard error and
// the run goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/gif_record.h"
#include "platform/machine.h"

// The scale of the recordings the user starts (F12 in the window), and of
// those of the program's view alone (Shift+F12): a tile of 64 x 64, which
// four times as large is about the display twice as large.
constexpr int SCREEN_RECORDING_SCALE = 2;
constexpr int VIEW_RECORDING_SCALE = 4;

class ScreenRecorder {
public:
    explicit ScreenRecorder(std::string program_name);
    // A recording still open is finished and kept.
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Starts recording into `path` from frame `frame` on, replacing a
    // recording still open (which is finished first). `label` names it in
    // the messages, e.g. "record 'walk.gif'". False when it cannot start,
    // said on standard error.
    bool start(const std::string& path, const GifRegion& region, int scale, std::string label, uint64_t frame);

    // Frame `frame` is shown (the back end's display_start).
    void frame_shown(uint64_t frame);

    // Ends the recording: the last frame is the last one shown. False when
    // it could not be written or held no picture, said on standard error.
    // Nothing happens when none is open.
    bool stop(uint64_t frame);

    // How many recordings since this recorder was made could not be
    // written (not those that held no picture: nothing was lost there).
    uint64_t recordings_unwritten() const { return unwritten_; }

    // The user's key for recordings (F12 in the window): starts a recording
    // of the whole display at scale 2 into screen_recording_name(), or
    // stops the one it started, and says on standard error where it went.
    void toggle(uint64_t frame);

    // The user's key for the program's view (Shift+F12 in the window), as
    // toggle does: `view` alone at VIEW_RECORDING_SCALE, into
    // screen_recording_name(program, "view").
    void toggle_view(uint64_t frame, const GifRegion& view);

    // Whether a recording is open, and the file it goes to.
    bool recording() const { return recording_.active(); }
    const std::string& path() const { return recording_.path(); }

private:
    // A user's recording of `region` ("the display", "the view") at `scale`,
    // started or stopped by `key`, named with `kind`.
    void toggle(uint64_t frame, const GifRegion& region, int scale, const char* kind, const char* what,
                const char* key);
    void report(uint64_t frame, const char* what, const std::string& reason) const;
    void report_unwritten(uint64_t frame, const std::string& reason);

    std::string program_name_;
    std::string label_;
    GifRecording recording_;
    uint64_t unwritten_ = 0;
    std::unique_ptr<pc::ScanFrame> frame_;  // 77 KB, made by the first start: a run that records nothing has none
    bool watching_ = false;                 // picture_watch is on for this recorder
    bool looked_ = false;                   // a frame of this recording was scanned
    uint64_t changes_seen_ = 0;             // picture_changes() at that scan
};

// A name for a recording the user starts, in the working directory:
// PROGRAM-YYYYMMDD-HHMMSS.gif in local time (PROGRAM-KIND-YYYYMMDD-...
// with a kind), with -2, -3, ... added when a file of that name is there
// already, so that no earlier recording is lost.
std::string screen_recording_name(const std::string& program_name, const std::string& kind = "");
