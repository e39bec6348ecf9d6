// A script played against the machine: its input handed over at the start
// of each retrace, its shots taken and its recordings fed when each frame
// is shown. Both back ends play scripts through this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/screen_recorder.h"
#include "script/script.h"
#include "platform/machine.h"

// Plays the script it is given without a copy of it: the script must
// outlive the playback (the host's session holds both).
class ScriptPlayback {
public:
    ScriptPlayback(const Script& script, std::string program_name);

    // At the start of retrace `frame`: every input event due by then.
    void deliver_input(uint64_t frame);

    // When frame `frame` is shown: its recordings started, stopped and fed,
    // and its shots. True when the script quits at this frame.
    bool show_frame(uint64_t frame);

    // True when the script has nothing left for `frame` or later.
    bool ran_out(uint64_t frame) const { return frame > script_.last_frame; }

    uint64_t last_frame() const { return script_.last_frame; }

    // The run ended before frame `frame` was shown: says which shots were
    // never taken, so a missing file is not a mystery.
    void report_shots_not_taken(uint64_t frame) const;

    // The run ends with frame `frame`: a recording still open is finished
    // and kept, and recordings the run never reached are named.
    void finish_recordings(uint64_t frame);

private:
    void take_shot(const ShotEvent& shot);
    void record(const RecordEvent& event, uint64_t frame);

    const Script& script_;
    std::string program_name_;
    size_t next_input_ = 0;
    size_t next_shot_ = 0;
    size_t next_record_ = 0;
    ScreenRecorder recorder_;
    std::unique_ptr<pc::ScanFrame> frame_;  // 77 KB: not on the program's stack
};
