// The host's command line on the real ktv: every host error is caught
// before anything runs (nothing on standard output, status 2), and the help
// and version answer on standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/sanitizers.h"

namespace {

// Runs the real ktv binary as a child process and compares its exit status, standard error and
// standard output with the exact text expected. SetUp makes a temporary folder for each test and
// run() starts the child in it, so relative names such as bad.txt resolve there and the messages
// can be compared without a path that changes. None of the tests writes sheet.pcx, so the errors
// expected have to come from the host's own checks and not from reading a sheet.
class KtvCommandLine : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("cli"); }

    // ktv with args, or with with_ktv false the command args alone.
    ChildResult run(const std::vector<std::string>& args, bool with_ktv = true)
    {
        std::vector<std::string> argv;
        // Left out when the command starts another program first, as the memory test does with
        // /bin/sh.
        if (with_ktv) argv.push_back(KTV_BIN);
        argv.insert(argv.end(), args.begin(), args.end());
        ChildOptions options;
        options.working_dir = dir_;
        // Bounds a run that fails to stop, such as one that opened a window or blocked on a file.
        options.timeout_s = 20;
        return run_child(argv, options);
    }

    std::string dir_;
};

TEST_F(KtvCommandLine, HostErrorsStopTheRunBeforeItStarts)
{
    write_file(dir_ + "/bad.txt", "wait 1\n# fine so far\nwait 2\nkey tap F13\nwait 5\n");
    write_file(dir_ + "/shot0.txt", "shot early.png\n");
    // Opening a FIFO for reading blocks until a writer comes, and none does here, so the host has
    // to look at the kind of file first.
    ASSERT_EQ(mkfifo((dir_ + "/pipe.txt").c_str(), 0644), 0);
    // A word of 1,048,576 letters, of which the message may quote only the first 40 and an
    // ellipsis.
    write_file(dir_ + "/word.txt", "wait 1\nkey tap " + std::string(1u << 20, 'q') + "\n");
    // Messages are compared whole, with the prefix and the newline. bad.txt is tried with and
    // without --headless, as the script is checked in both.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--foo", "sheet.pcx"}, "ktv: unknown option '--foo'\n"},
        {{"--headless", "--scale", "0", "sheet.pcx"}, "ktv: --scale needs a whole number from 1 to 16\n"},
        {{"--headless", "--script", "missing.txt", "sheet.pcx"},
         "ktv: cannot read script 'missing.txt': No such file or directory\n"},
        {{"--headless", "--script", "bad.txt", "sheet.pcx"}, "ktv: script line 4: unknown key 'F13'\n"},
        {{"--headless", "--script", "shot0.txt", "sheet.pcx"},
         "ktv: script line 1: no frame has been shown at frame 0 (wait 1 first)\n"},
        {{"--script", "bad.txt", "sheet.pcx"}, "ktv: script line 4: unknown key 'F13'\n"},
        {{"--headless", "--watch", "sheet.pcx"}, "ktv: --watch needs --realtime with --headless\n"},
        {{"--headless", "--realtime", "--watch", "missing/sheet"},
         "ktv: --watch: cannot watch the folder 'missing': No such file or directory\n"},
        {{"--headless", "--script", "pipe.txt", "sheet.pcx"}, "ktv: cannot read script 'pipe.txt': not a regular file\n"},
        {{"--headless", "--script", "word.txt", "sheet.pcx"},
         "ktv: script line 2: unknown key '" + std::string(40, 'q') + "\u2026'\n"},
        // A session is not run only to find at its end that it has nowhere to go.
        {{"--headless", "--save-script", "missing/s.txt", "sheet.pcx"},
         "ktv: cannot write script 'missing/s.txt': No such file or directory\n"},
        {{"--headless", "--save-script", ".", "sheet.pcx"}, "ktv: cannot write script '.': Is a directory\n"},
        {{"--headless", "--save-script"}, "ktv: --save-script needs a file name\n"},
    };
    for (const auto& c : cases) {
        const ChildResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST_F(KtvCommandLine, AScriptTooLargeForTheMemoryThereIsIsAHostError)
{
    // AddressSanitizer, for one, reserves far more address space than the cap below allows, so
    // such a build could not even start under it.
    SKIP_WHERE_THE_ADDRESS_SPACE_CANNOT_BE_CAPPED();
    // 20 MB of typing is 40 million events, more than 300 MB of address
    // space holds.
    write_file(dir_ + "/long.txt", "wait 1\ntype " + std::string(20u << 20, 'a') + "\n");
    // The argument after the -c string becomes $0, so the path of ktv needs no quoting into the
    // command. The limit is in units of 1024 bytes and survives exec, which replaces the shell, so
    // the status read is that of ktv itself.
    const ChildResult r =
        run({"/bin/sh", "-c", "ulimit -v 300000 && exec \"$0\" --headless --script long.txt sheet.pcx", KTV_BIN}, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "ktv: script 'long.txt' is too large for the memory there is\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(KtvCommandLine, HelpAndVersionAnswerOnStandardOutput)
{
    const ChildResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with these words.
    EXPECT_EQ(help.out.rfind("usage: ktv [HOST OPTIONS] [--] PCXFILE\n", 0), 0u) << help.out;
    for (const char* option : {"--headless", "--realtime", "--script FILE", "--save-script FILE", "--scale N",
                               "--fullscreen", "--no-mouse", "--no-fpu", "--watch", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const ChildResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out.rfind("ktv ", 0), 0u) << version.out;
    // The prefix and a newline alone make 5 characters, so a longer answer has something between
    // them.
    EXPECT_GT(version.out.size(), 5u);
}

}  // namespace
