// The headless back end: no window, no user; the script is all the input
// there is, and when it has run out the run is over.
#include <cinttypes>
#include <cstdio>

#include "host/host.h"

namespace {

constexpr int EXIT_SCRIPT_RAN_OUT = 3;

class HeadlessHost final : public pc::HostLink {
public:
    explicit HeadlessHost(const HostSession& session)
        : program_name_(session.program_name),
          has_script_(session.has_script),
          last_frame_(session.script.last_frame)
    {
    }

    // A program still running past the script's last frame would wait for
    // input that never comes: end it, so a headless run never hangs. The
    // frame before was the last one shown.
    void retrace_start(uint64_t frame) override
    {
        if (frame <= last_frame_) return;
        report_ran_out();
        host_end_run(RunEnd{RunEndCause::ScriptRanOut, EXIT_SCRIPT_RAN_OUT, frame - 1});
    }

    void display_start(uint64_t) override {}

    void video_mode_set(uint8_t, bool) override {}

private:
    void report_ran_out() const
    {
        if (has_script_)
            std::fprintf(stderr, "%s: the script ended at frame %" PRIu64
                                 " with the program still running\n",
                         program_name_.c_str(), last_frame_);
        else
            std::fprintf(stderr, "%s: headless without a script: the program was ended at its first frame\n",
                         program_name_.c_str());
    }

    std::string program_name_;
    bool has_script_;
    uint64_t last_frame_;  // 0 without a script
};

}  // namespace

std::unique_ptr<pc::HostLink> host_headless_create(const HostSession& session)
{
    return std::make_unique<HeadlessHost>(session);
}
