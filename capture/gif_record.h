// GIF recordings: the frames the display shows, in order, as an animated
// GIF89a that loops forever. Each frame is in its own colours, as
// colours_of gives them, so fades come out as they were seen; colours are
// compared, never indexes, so a frame that looks like the one before is
// that frame still, and a fade changes colours without changing a pixel.
// Frames that look the same are one GIF frame with the sum of their times.
//
// A GIF frame holds only what changed: the smallest rectangle around every
// pixel whose colour is not what the GIF shows already, drawn over it
// (disposal "leave in place"), and inside it the pixels that keep their
// colour are a transparent index where that makes the frame smaller. The
// global colour table takes the colours as they first appear, so a
// recording of few colours writes small indexes at a small code size; a
// frame whose colours do not all fit in it carries a table of its own.
//
// GIF counts time in hundredths and players show nothing faster than two,
// so the delays are rounded with the error carried on, a frame too short to
// stand alone is joined into the next, and the GIF's total time stays within
// 10 ms of the display's.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"

// The part of the display recorded, in screen pixels; a width of 0 means
// the whole display as its first frame shows it.
struct GifRegion {
    int x = 0, y = 0;
    int width = 0, height = 0;
};

// The rows of the region a frame may have changed since the frame added
// before it, [first, end); the rows outside are that frame's, as a scan
// that keeps its rows knows (picture_rows_changed).
struct GifChangedRows {
    int first = 0;
    int end = INT_MAX;
};

struct GifRecordingState;  // gif_record.cpp: the file and the pictures held

class GifRecording {
public:
    GifRecording();
    // An unfinished recording is abandoned: nothing is left behind.
    ~GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;

    // Opens the recording's temporary file beside `path` (made absolute now,
    // so the program changing directory does not move it). `scale` is 1 to
    // 8, nearest neighbour; one outside is taken as the nearer of the two.
    // Callers check their own limits. False with the reason; nothing is
    // left behind then.
    bool start(const std::string& path, const GifRegion& region, int scale, std::string& reason);

    bool active() const { return state_ != nullptr; }
    // Whether a picture has gone into the open recording: without one,
    // finish has nothing to write.
    bool has_picture() const;

    // Frame `frame` was shown for `seconds`; `changed` says which of its
    // rows need a look. A text-mode frame shows no picture and adds nothing.
    // False when the file cannot be written: the recording is then
    // abandoned, with the reason.
    bool add_frame(const pc::ScanFrame& frame, double seconds, std::string& reason,
                   const GifChangedRows& changed = GifChangedRows{});

    // A frame shown for `seconds` that is the one before it again, as the
    // platform tells (picture_changes): its time, without a look at it.
    void add_same_frame(double seconds);

    // Writes the last frame and the trailer and renames the file into place.
    // False with the reason when it cannot, or when no picture was shown;
    // nothing is left behind then. Either way the recording is over.
    bool finish(std::string& reason);

    // The part of the display it takes, for a scan of just that; the whole
    // display (width 0) until the first frame says how large that is.
    GifRegion region() const;

    // Where the recording goes, as start made it absolute.
    const std::string& path() const { return path_; }

    // What the finished recording holds: GIF frames and hundredths.
    uint64_t frames_written() const { return frames_written_; }
    uint64_t hundredths_written() const { return hundredths_written_; }

private:
    bool close_current(std::string& reason);
    bool close_last(std::string& reason);
    bool write_held(std::string& reason);
    bool close_file(std::string& reason);
    void abandon();

    std::unique_ptr<GifRecordingState> state_;
    std::string path_;
    uint64_t frames_written_ = 0;
    uint64_t hundredths_written_ = 0;
};
