// A script played over a back end, as one more link between the machine and
// the back end, as --watch is: at the start of each retrace the back end
// takes in its own input first, then the script's input due by then goes to
// the machine; when a frame is shown the back end shows it first, then the
// script's recordings are started, stopped and fed and its shots taken. The
// back end never knows that a script runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/screen_recorder.h"
#include "platform/machine.h"
#include "script/script.h"

// Called when the script quits at frame `frame`, that frame's shots taken:
// whoever runs the playback ends the run there. Should it return, the
// playback goes on.
using ScriptQuit = void (*)(uint64_t frame);

class ScriptPlayback final : public pc::HostLink {
public:
    // Plays the script it is given without a copy of it: the script must
    // outlive the playback (the host's session holds both).
    ScriptPlayback(std::unique_ptr<pc::HostLink> backend, const Script& script, std::string program_name,
                   ScriptQuit quit);

    void retrace_start(uint64_t frame) override;
    void display_start(uint64_t frame) override;
    void video_mode_set(uint8_t mode, bool graphics) override { backend_->video_mode_set(mode, graphics); }

    // The run ends with frame `frame`: a recording still open is finished
    // and kept, and recordings the run never reached are named, and so, with
    // `report_shots`, are the shots it never took, so that a missing file is
    // not a mystery. What it has done stays done: a second call adds nothing.
    void run_ending(uint64_t frame, bool report_shots);

    // Whether a shot or a recording could not be written. A shot in text
    // mode, a recording that held no picture and what the run never came
    // to had nothing to write.
    bool output_lost() const { return shots_unwritten_ > 0 || recorder_.recordings_unwritten() > 0; }

private:
    void deliver_input(uint64_t frame);
    void take_shot(const ShotEvent& shot);
    void record(const RecordEvent& event, uint64_t frame);
    void finish_recordings(uint64_t frame);
    void report_shots_not_taken(uint64_t frame);

    std::unique_ptr<pc::HostLink> backend_;
    const Script& script_;
    std::string program_name_;
    ScriptQuit quit_;
    size_t next_input_ = 0;
    size_t next_shot_ = 0;
    size_t next_record_ = 0;
    size_t shots_unwritten_ = 0;
    ScreenRecorder recorder_;
    std::unique_ptr<pc::ScanFrame> frame_;  // 77 KB: not on the program's stack
};

std::unique_ptr<ScriptPlayback> play_script_over(std::unique_ptr<pc::HostLink> backend, const Script& script,
                                                 std::string program_name, ScriptQuit quit);
