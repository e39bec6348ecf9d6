// A run without a terminal that fails: when its messages go to a box, and
// the copy it keeps of them while they go on to standard output and error
// byte for byte. The box itself is shown in the window test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/failure_box.h"
#include "support/child_process.h"
#include "support/png_read.h"

namespace {

TEST(FailureBox, OnlyAWindowRunWithoutATerminalThatFailsWithoutASignalShowsOne)
{
    EXPECT_TRUE(failure_box_wanted(false, false));
    EXPECT_FALSE(failure_box_wanted(true, false)) << "the terminal shows the messages";
    EXPECT_FALSE(failure_box_wanted(false, true)) << "headless: a batch run, read by its caller";
    EXPECT_FALSE(failure_box_wanted(true, true));

    const struct {
        RunEndCause cause;
        int status;
        bool due;
    } cases[] = {
        {RunEndCause::ProgramReturned, 0, false}, {RunEndCause::WindowClosed, 0, false},
        {RunEndCause::Quit, 0, false},            {RunEndCause::ProgramReturned, 1, true},
        {RunEndCause::NoDisplay, 2, true},        {RunEndCause::NotRun, 2, true},
        {RunEndCause::NotRun, 1, true},           {RunEndCause::Quit, 4, true},
        {RunEndCause::Signal, 143, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_box_due(c.cause, c.status), c.due) << int(c.cause) << " " << c.status;
}

// Standard output and error sent to files, as from a desktop entry: what
// is printed reaches them as ever, and the box gets the program's lines,
// then the host's, each without the blank lines around them; a run that
// goes on printing shows its last lines.
TEST(FailureBox, TheMessagesGoOnAsEverAndTheBoxHasTheProgramsThenTheHosts)
{
    const std::string dir = make_temp_dir("failure-box");
    const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
    const int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);

    failure_box_keep("ktv");
    std::printf("Math Co-Processor Detected\n");
    std::fprintf(stderr, "ktv: no display (none here); use --headless\n");
    std::printf("\nError loading %s\n", "walk.pcx");
    const std::string first = failure_box_messages();
    for (int i = 1; i <= 30; ++i) std::fprintf(stderr, "ktv: line %d\n", i);
    const std::string later = failure_box_messages();

    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    EXPECT_EQ(first, "Math Co-Processor Detected\n\nError loading walk.pcx\n\nktv: no display (none here); use --headless");
    EXPECT_EQ(file_bytes(dir + "/out"), "Math Co-Processor Detected\n\nError loading walk.pcx\n");
    EXPECT_EQ(file_bytes(dir + "/err").substr(0, 45), "ktv: no display (none here); use --headless\nk");
    EXPECT_EQ(later.substr(0, 4), "...\n") << later;
    EXPECT_EQ(later.substr(later.size() - 13), "\nktv: line 30") << later;
    EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), 24) << later;
}

}  // namespace
