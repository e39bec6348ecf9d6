// Script playback: input events to the keyboard controller and the mouse
// driver, shots from the scanout, recordings through the screen recorder.
#include "script/playback.h"

#include <cinttypes>
#include <cstdio>

#include "capture/shot.h"

ScriptPlayback::ScriptPlayback(std::unique_ptr<pc::HostLink> backend, const Script& script, std::string program_name,
                               ScriptQuit quit)
    : backend_(std::move(backend)),
      script_(script),
      program_name_(std::move(program_name)),
      quit_(quit),
      recorder_(program_name_),
      frame_(std::make_unique<pc::ScanFrame>())
{
}

void ScriptPlayback::retrace_start(uint64_t frame)
{
    backend_->retrace_start(frame);
    deliver_input(frame);
}

void ScriptPlayback::display_start(uint64_t frame)
{
    backend_->display_start(frame);
    while (next_record_ < script_.records.size() && script_.records[next_record_].frame <= frame)
        record(script_.records[next_record_++], frame);
    recorder_.frame_shown(frame);
    while (next_shot_ < script_.shots.size() && script_.shots[next_shot_].frame <= frame)
        take_shot(script_.shots[next_shot_++]);
    if (script_.quit_frame && *script_.quit_frame <= frame) quit_(frame);
}

void ScriptPlayback::run_ending(uint64_t frame, bool report_shots)
{
    finish_recordings(frame);
    if (report_shots) report_shots_not_taken(frame);
}

// At the start of retrace `frame`: every input event due by then.
void ScriptPlayback::deliver_input(uint64_t frame)
{
    while (next_input_ < script_.inputs.size() && script_.inputs[next_input_].frame <= frame) {
        const InputEvent& event = script_.inputs[next_input_++];
        switch (event.kind) {
        case InputKind::ScanCodes: pc::kbc_push(event.scan.byte, event.scan.count); break;
        case InputKind::MouseMove: pc::mouse_host_move(event.x, event.y); break;
        case InputKind::MouseButton: pc::mouse_host_button(event.button, event.down); break;
        }
    }
}

// A failed shot is reported and the run goes on: the frames after it may
// still be worth having.
void ScriptPlayback::take_shot(const ShotEvent& shot)
{
    pc::scanout(*frame_);
    if (!frame_->graphics) {
        std::fprintf(stderr, "%s: shot '%s' at frame %" PRIu64 ": text mode, nothing shown\n",
                     program_name_.c_str(), shot.path.c_str(), shot.frame);
        return;
    }
    std::string reason;
    if (shot_write_png(shot.path, *frame_, reason)) return;
    ++shots_unwritten_;
    std::fprintf(stderr, "%s: shot '%s' at frame %" PRIu64 ": cannot write: %s\n", program_name_.c_str(),
                 shot.path.c_str(), shot.frame, reason.c_str());
}

// A stop ends the recording with the frame before this one, which the
// recorder has had; a start takes this frame as its first.
void ScriptPlayback::record(const RecordEvent& event, uint64_t frame)
{
    if (event.stop) {
        recorder_.stop(frame);
        return;
    }
    const GifRegion region{event.x, event.y, event.width, event.height};
    recorder_.start(event.path, region, event.scale, "record '" + event.path + "'", frame);
}

void ScriptPlayback::finish_recordings(uint64_t frame)
{
    recorder_.stop(frame);
    for (size_t i = next_record_; i < script_.records.size(); ++i) {
        const RecordEvent& event = script_.records[i];
        if (event.stop) continue;
        std::fprintf(stderr, "%s: record '%s' at frame %" PRIu64 ": not started, the run ended at frame %" PRIu64 "\n",
                     program_name_.c_str(), event.path.c_str(), event.frame, frame);
    }
    next_record_ = script_.records.size();
}

void ScriptPlayback::report_shots_not_taken(uint64_t frame)
{
    for (size_t i = next_shot_; i < script_.shots.size(); ++i)
        std::fprintf(stderr, "%s: shot '%s' at frame %" PRIu64 ": not taken, the run ended at frame %" PRIu64 "\n",
                     program_name_.c_str(), script_.shots[i].path.c_str(), script_.shots[i].frame, frame);
    next_shot_ = script_.shots.size();
}

std::unique_ptr<ScriptPlayback> play_script_over(std::unique_ptr<pc::HostLink> backend, const Script& script,
                                                 std::string program_name, ScriptQuit quit)
{
    return std::make_unique<ScriptPlayback>(std::move(backend), script, std::move(program_name), quit);
}
