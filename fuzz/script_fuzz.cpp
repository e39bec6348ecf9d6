// The script parser under fuzzing: whatever the bytes, a timeline that
// keeps its promises or an error that fits on a line.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_targets.h"
#include "script/script.h"

namespace {

// The longest message: the longest fixed text with two quoted words of 40
// characters, each of which may be written as \xHH.
constexpr size_t MESSAGE_MAX = 400;

[[noreturn]] void breach(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void check_timeline(const Script& script)
{
    uint64_t previous = 0;
    for (const InputEvent& e : script.inputs) {
        if (e.frame < previous) breach("input events out of frame order");
        if (e.frame > script.last_frame) breach("an input event after the last frame");
        if (e.kind == InputKind::ScanCodes && (e.scan.count == 0 || e.scan.count > sizeof e.scan.byte))
            breach("a scan code event of no bytes or too many");
        previous = e.frame;
    }
    previous = 1;
    for (const ShotEvent& s : script.shots) {
        if (s.frame < previous || s.frame > SCRIPT_MAX_FRAME) breach("a shot out of order or beyond the frames");
        previous = s.frame;
    }
    // Recordings start and stop in turn, each in order, inside the display.
    previous = 0;
    for (size_t i = 0; i < script.records.size(); ++i) {
        const RecordEvent& r = script.records[i];
        if (r.stop != (i % 2 == 1) || r.frame < previous) breach("recordings out of turn or of order");
        if (r.stop && r.frame <= std::max<uint64_t>(script.records[i - 1].frame, 1)) breach("a recording of no frame");
        if (!r.stop && (r.path.empty() || r.scale < 1 || r.scale > SCRIPT_RECORD_SCALE_MAX || r.x < 0 || r.y < 0 || r.x + r.width > 320 ||
                        r.y + r.height > 240 || (r.width == 0) != (r.height == 0)))
            breach("a recording without a file or outside the display");
        previous = r.frame;
    }
    if (script.quit_frame && *script.quit_frame > script.last_frame) breach("a quit after the last frame");
    if (script.last_frame > SCRIPT_MAX_FRAME + 1) breach("a last frame beyond the limit");
}

}  // namespace

int fuzz_script_parse(const uint8_t* data, size_t size)
{
    Script script;
    ScriptError error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (script_parse(text, script, error)) {
        check_timeline(script);
        return 0;
    }
    if (error.line < 1 || error.message.empty() || error.message.size() > MESSAGE_MAX) breach("an error message out of shape");
    if (!script.inputs.empty() || !script.shots.empty() || !script.records.empty()) breach("a failed parse holds events");
    return 0;
}
