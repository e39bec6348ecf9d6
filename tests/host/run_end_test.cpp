// The end of a run: what was added to it runs once, the last added first,
// however often and from wherever the run is ended; host_end_run then ends
// the process with the run's status.
#include <gtest/gtest.h>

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

}  // namespace
