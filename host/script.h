// Scripts: input events and shots at given frames, read from a text file
// and checked whole before the program runs. docs/scripting.md tells the
// format; this is the timeline it turns into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The furthest frame a script may name: about five months at 70 Hz, and far
// from any overflow.
constexpr uint64_t SCRIPT_MAX_FRAME = 1000000000;

enum class InputKind { ScanCodes, MouseMove, MouseButton };

// One input event, delivered at the start of retrace `frame` (frame 0's
// with frame 1's, as no retrace 0 comes).
struct InputEvent {
    uint64_t frame = 0;
    InputKind kind = InputKind::ScanCodes;
    std::vector<uint8_t> bytes;  // ScanCodes: one IRQ 1 each
    int x = 0, y = 0;            // MouseMove: screen pixels
    int button = 0;              // MouseButton: 0 left, 1 right, 2 middle
    bool down = false;
};

// A PNG of frame `frame`, taken when its display starts.
struct ShotEvent {
    uint64_t frame = 0;
    std::string path;
};

struct Script {
    std::vector<InputEvent> inputs;     // by frame; in script order within one
    std::vector<ShotEvent> shots;       // by frame; in script order within one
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
