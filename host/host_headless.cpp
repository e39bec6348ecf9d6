// The headless back end: no window, no user; the script is all the input
// there is, and when it has run out the run is over.
#include <cinttypes>
#include <cstdio>

#include "host/host.h"
#include "script/playback.h"

namespace {

constexpr int EXIT_SCRIPT_RAN_OUT = 3;

class HeadlessHost final : public pc::HostLink {
public:
    explicit HeadlessHost(const HostSession& session)
        : playback_(session.script, session.program_name),
          program_name_(session.program_name),
          has_script_(session.has_script)
    {
    }

    ~HeadlessHost() override
    {
        playback_.finish_recordings(pc::frame_count());
        playback_.report_shots_not_taken(pc::frame_count());
    }

    // A program still running past the script's last frame would wait for
    // input that never comes: end it, so a headless run never hangs.
    void retrace_start(uint64_t frame) override
    {
        if (playback_.ran_out(frame)) {
            report_ran_out();
            playback_.finish_recordings(frame - 1);
            host_exit(EXIT_SCRIPT_RAN_OUT);
        }
        playback_.deliver_input(frame);
    }

    void display_start(uint64_t frame) override
    {
        if (playback_.show_frame(frame)) {
            playback_.finish_recordings(frame);
            playback_.report_shots_not_taken(frame);
            host_exit(0);
        }
    }

    void video_mode_set(uint8_t, bool) override {}

private:
    void report_ran_out() const
    {
        if (has_script_)
            std::fprintf(stderr, "%s: the script ended at frame %" PRIu64
                                 " with the program still running\n",
                         program_name_.c_str(), playback_.last_frame());
        else
            std::fprintf(stderr, "%s: headless without a script: the program was ended at its first frame\n",
                         program_name_.c_str());
    }

    ScriptPlayback playback_;
    std::string program_name_;
    bool has_script_;
};

}  // namespace

std::unique_ptr<pc::HostLink> host_headless_create(const HostSession& session)
{
    return std::make_unique<HeadlessHost>(session);
}
