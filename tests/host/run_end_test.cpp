// The end of a run: what was added to it runs once, the last added first,
// however often and from wherever the run is ended; host_end_run then ends
// the process with the run's status.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

TEST(RunEnd, EachEndingRunsOnceTheLastAddedFirst)
{
    std::vector<std::string> ran;
    const auto note = [&ran](const char* who) {
        return [&ran, who](const RunEnd& end) { ran.push_back(who + std::to_string(end.frame)); };
    };
    host_on_run_end(note("back end at "));
    // An ending that ends the run again, as a failure while finishing might.
    host_on_run_end([&ran](const RunEnd& end) {
        ran.push_back("again");
        host_run_ending(RunEnd{RunEndCause::NoDisplay, 2, end.frame + 1});
    });
    host_on_run_end(note("playback at "));
    host_run_ending(RunEnd{RunEndCause::Quit, 0, 7});
    host_run_ending(RunEnd{RunEndCause::Quit, 0, 8});
    EXPECT_EQ(ran, (std::vector<std::string>{"playback at 7", "again", "back end at 7"}));
}

TEST(RunEnd, EndingTheRunEndsTheProcessWithItsStatusAfterTheEndings)
{
    const auto end_run = [] {
        host_on_run_end([](const RunEnd& end) { std::fprintf(stderr, "finished at frame %d\n", int(end.frame)); });
        host_end_run(RunEnd{RunEndCause::ScriptRanOut, 3, 44});
    };
    EXPECT_EXIT(end_run(), testing::ExitedWithCode(3), "finished at frame 44\n");
}

// An ending that could not write what the run made turns a status of 0
// into 4; any other status says more and stands.
TEST(RunEnd, LostOutputTurnsOnlyAStatusOf0Into4)
{
    const struct {
        RunEndCause cause;
        int status;
        bool lost;
        int ends_with;
    } cases[] = {
        {RunEndCause::ProgramReturned, 0, false, 0}, {RunEndCause::ProgramReturned, 0, true, 4},
        {RunEndCause::Quit, 0, true, 4},             {RunEndCause::WindowClosed, 0, true, 4},
        {RunEndCause::ProgramReturned, 1, true, 1},  {RunEndCause::ScriptRanOut, 3, true, 3},
        {RunEndCause::NoDisplay, 2, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        host_on_run_end([](const RunEnd&) {});
        host_on_run_end([lost = c.lost](RunEnd& end) { end.output_lost = end.output_lost || lost; });
        host_on_run_end([](const RunEnd&) {});
        EXPECT_EQ(host_run_ending(RunEnd{c.cause, c.status, 9}), c.ends_with);
    }
    const auto end_run = [] {
        host_on_run_end([](RunEnd& end) { end.output_lost = true; });
        host_end_run(RunEnd{RunEndCause::Quit, 0, 44});
    };
    EXPECT_EXIT(end_run(), testing::ExitedWithCode(4), "");
}

// A signal's end finishes the run as any other, then ends the process by
// that signal.
TEST(RunEnd, ASignalsEndEndsTheProcessByTheSignalAfterTheEndings)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const auto end_run = [signal] {
            host_on_run_end([](const RunEnd& end) { std::fprintf(stderr, "finished at frame %d\n", int(end.frame)); });
            host_end_run(RunEnd{RunEndCause::Signal, 128 + signal, 44, signal});
        };
        EXPECT_EXIT(end_run(), testing::KilledBySignal(signal), "finished at frame 44\n") << signal;
    }
}

}  // namespace
