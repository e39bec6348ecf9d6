// The run's signals in the process itself: the first is noted and the run
// ends at the next retrace start, before the links under it see that
// retrace; a second ends the process at once; one the process was started
// with ignored stays ignored. Each case in a process of its own, as the
// note of a signal lasts the process's life.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/signals.h"

namespace {

const int RUN_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

TEST(Signals, TheFirstIsNotedASecondEndsTheProcessAtOnce)
{
    for (const int signal : RUN_SIGNALS) {
        const auto twice = [signal] {
            signals_catch();
            std::raise(signal);
            if (signals_caught() != signal) _exit(1);
            std::fprintf(stderr, "noted\n");
            std::raise(signal);
            _exit(0);
        };
        EXPECT_EXIT(twice(), testing::KilledBySignal(signal), "^noted\n$") << signal;
    }
    // The second need not be the first again: the first stays the one noted.
    const auto two_kinds = [] {
        signals_catch();
        std::raise(SIGHUP);
        std::raise(SIGINT);
        _exit(0);
    };
    EXPECT_EXIT(two_kinds(), testing::KilledBySignal(SIGINT), "");
}

TEST(Signals, OneIgnoredAtTheStartStaysIgnored)
{
    const auto ignored = [] {
        std::signal(SIGHUP, SIG_IGN);
        signals_catch();
        std::raise(SIGHUP);
        std::raise(SIGHUP);
        _exit(signals_caught() == 0 ? 0 : 1);
    };
    EXPECT_EXIT(ignored(), testing::ExitedWithCode(0), "");
}

std::vector<std::string> happened;

class Below final : public pc::HostLink {
public:
    void retrace_start(uint64_t frame) override { happened.push_back("retrace " + std::to_string(frame)); }
    void display_start(uint64_t frame) override { happened.push_back("display " + std::to_string(frame)); }
    void video_mode_set(uint8_t, bool) override { happened.push_back("mode"); }
};

void note_end(int signal, uint64_t frame)
{
    happened.push_back("ended by " + std::to_string(signal) + " after frame " + std::to_string(frame));
}

TEST(Signals, TheRunEndsAtTheNextRetraceStartWithTheFrameBeforeIt)
{
    const auto run = [] {
        std::unique_ptr<pc::HostLink> link = end_on_signal_over(std::make_unique<Below>(), note_end);
        signals_catch();
        link->video_mode_set(0x13, true);
        link->retrace_start(1);
        link->display_start(1);
        std::raise(SIGTERM);
        link->display_start(1);
        // In the host the end never returns; here it does, and the link goes on.
        link->retrace_start(2);
        for (const std::string& h : happened) std::fprintf(stderr, "%s; ", h.c_str());
        _exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0),
                "^mode; retrace 1; display 1; display 1; ended by " + std::to_string(SIGTERM) +
                    " after frame 1; retrace 2; $");
}

}  // namespace
