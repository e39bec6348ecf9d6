// Scripts: input events and shots at given frames, read from a text file
// and checked whole before the program runs. docs/scripting.md tells the
// format; this is the timeline it turns into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/keys.h"

// The furthest frame a script may name: about five months at 70 Hz, and far
// from any overflow.
constexpr uint64_t SCRIPT_MAX_FRAME = 1000000000;

// The largest scale of a `record` line: 320 x 240 becomes 2560 x 1920.
constexpr int SCRIPT_RECORD_SCALE_MAX = 8;

// The screen a script's mouse moves on, mode 13h's, in screen pixels.
constexpr int SCRIPT_MOUSE_WIDTH_PX = 320;
constexpr int SCRIPT_MOUSE_HEIGHT_PX = 200;

enum class InputKind : uint8_t { ScanCodes, MouseMove, MouseButton };

// One input event, delivered at the start of retrace `frame` (frame 0's
// with frame 1's, as no retrace 0 comes). Small and self-contained: a
// script that types megabytes holds millions of them. A `bytes` line of
// more than six bytes is several events of one frame, delivered in order.
struct InputEvent {
    uint32_t frame = 0;  // at most SCRIPT_MAX_FRAME + 1, the release of a last tap
    InputKind kind = InputKind::ScanCodes;
    ScanBytes scan;      // ScanCodes: one IRQ 1 each
    int16_t x = 0, y = 0;  // MouseMove: screen pixels
    uint8_t button = 0;    // MouseButton: 0 left, 1 right, 2 middle
    bool down = false;
};
static_assert(SCRIPT_MAX_FRAME + 1 <= UINT32_MAX);

// A PNG of frame `frame`, taken when its display starts.
struct ShotEvent {
    uint64_t frame = 0;
    std::string path;
};

// A GIF recording started at `frame` (its first frame) or stopped there
// (its last frame the one before).
struct RecordEvent {
    uint64_t frame = 0;
    bool stop = false;
    std::string path;                 // start: the file
    int x = 0, y = 0;                 // start: the rectangle in screen pixels;
    int width = 0, height = 0;        //   a width of 0 is the whole display
    int scale = 1;                    // start: 1..SCRIPT_RECORD_SCALE_MAX
};

struct Script {
    std::vector<InputEvent> inputs;     // by frame; in script order within one
    std::vector<ShotEvent> shots;       // by frame; in script order within one
    std::vector<RecordEvent> records;   // by frame, starts and stops in turn
    std::optional<uint64_t> quit_frame; // the first `quit`
    uint64_t last_frame = 0;            // the last frame the script reaches
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses a whole script; on the first error returns false and says where.
bool script_parse(std::string_view text, Script& script, ScriptError& error);

// Reads a script file whole; false with the system's reason.
bool script_read_file(const std::string& path, std::string& text, std::string& reason);
