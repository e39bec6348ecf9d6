// ktv's start-up as a user meets it on the command line: the co-processor
// line, the usage message, the file name rule, load errors, and the host's
// refusal of bad options and scripts before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/pcx_fixture.h"

namespace {

const std::string FPU_LINE = "Math Co-Processor Detected\n";
const std::string NO_FPU_LINE = "Math Co-Processor NOT Detected\n";
const std::string USAGE = "\n   Usage: KTV <PCXFILENAME>\n";

ChildResult ktv(const std::vector<std::string>& program_args, const std::string& dir = "")
{
    std::vector<std::string> args{std::string(KTV_BIN)};
    args.insert(args.end(), program_args.begin(), program_args.end());
    ChildOptions options;
    options.working_dir = dir;
    options.timeout_s = 20;
    return run_child(args, options);
}

TEST(KtvEntry, WithoutAnArgumentPrintsTheUsageAfterTheCoProcessorLine)
{
    for (const auto& args : {std::vector<std::string>{"--headless"}, std::vector<std::string>{}}) {
        const ChildResult r = ktv(args);
        EXPECT_EQ(r.out, FPU_LINE + USAGE);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
    }
}

TEST(KtvEntry, NoFpuReportsTheMissingCoProcessor)
{
    const ChildResult r = ktv({"--headless", "--no-fpu"});
    EXPECT_EQ(r.out, NO_FPU_LINE + USAGE);
    EXPECT_EQ(r.status, 1);
}

TEST(KtvEntry, TheFileNameRuleShowsInTheNameTried)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SHEET", "SHEET.pcx"},   {"SHEET.PCX", "SHEET.PCX"},
        {"sheet.bmp", "sheet.bmp"}, {"x", "x.pcx"},
        {"a.b", "a.b.pcx"},       {"hero.pc", "hero.pc"},
        {"art.old/hero", "art.old/hero.pcx"},
    };
    const std::string dir = make_temp_dir("names");
    for (const auto& [argument, tried] : cases) {
        const ChildResult r = ktv({"--headless", argument}, dir);
        EXPECT_EQ(r.out, FPU_LINE + "\nError loading " + tried + "\n") << argument;
        EXPECT_EQ(r.status, 1) << argument;
    }
}

TEST(KtvEntry, ANameTooLongForTheBufferIsRefusedNotCut)
{
    const std::string dir = make_temp_dir("long");
    // 95 characters plus ".pcx" still fit the 99 a name may hold; 96 do not.
    const std::string fits(95, 'a');
    write_file(dir + "/" + fits + ".pcx", pcx_fixture_bytes(pcx_fixture_pattern(8, 8)));
    // Without a script the headless run ends at the first frame it shows.
    const ChildResult loaded = ktv({"--headless", fits}, dir);
    EXPECT_EQ(loaded.out, FPU_LINE);
    EXPECT_EQ(loaded.status, 3);

    // The limit the message names counts the extension the name is given.
    const struct {
        std::string name;
        const char* limit;
    } too_long[] = {
        {std::string(96, 'a'), "at most 99 characters once .pcx is added"},
        {std::string(96, 'a') + ".pcx", "at most 99 characters"},
        // In a folder, only a name too long itself is refused.
        {"art/" + std::string(96, 'a') + ".pcx", "at most 99 characters"},
    };
    for (const auto& c : too_long) {
        const ChildResult r = ktv({"--headless", c.name}, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, FPU_LINE + "\nFile name too long (" + c.limit + "): " + c.name + "\n");
    }
}

TEST(KtvEntry, AFileThatIsNoPictureIsALoadError)
{
    const std::string dir = make_temp_dir("bad");
    write_file(dir + "/short.pcx", std::string(10, '\x0A'));
    const ChildResult r = ktv({"--headless", "short.pcx"}, dir);
    EXPECT_EQ(r.out, FPU_LINE + "\nError loading short.pcx\n");
    EXPECT_EQ(r.status, 1);
}

TEST(KtvEntry, HostErrorsEndTheRunWithStatus2BeforeTheProgramStarts)
{
    const std::string dir = make_temp_dir("host");
    write_file(dir + "/bad.txt", "wait 3\nkey tap F13\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "sheet"},
        {"--headless", "--script", "bad.txt", "sheet"},
        {"--headless", "--script", "missing.txt", "sheet"},
        {"--scale", "0", "sheet"},
        {"--scale", "abc", "sheet"},
        {"--scale", "17", "sheet"},
        {"--headless", "--script", ".", "sheet"},
    };
    for (const auto& args : cases) {
        const ChildResult r = ktv(args, dir);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        ASSERT_FALSE(r.err.empty()) << args[0];
        EXPECT_EQ(r.err.rfind("ktv: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    EXPECT_NE(ktv(cases[1], dir).err.find("line 2"), std::string::npos);
}

// After `--` every word is the program's, even one that looks like a host
// option: it is the file name, with the file name rule applied.
TEST(KtvEntry, AfterTheDoubleDashANameThatLooksLikeAnOptionIsTheFileName)
{
    const std::string dir = make_temp_dir("dash");
    for (const std::string name : {"--odd", "--no-fpu", "-x"}) {
        const ChildResult r = ktv({"--headless", "--", name}, dir);
        EXPECT_EQ(r.out, FPU_LINE + "\nError loading " + name + ".pcx\n") << name;
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "ktv: " + name + ".pcx: cannot be opened: No such file or directory\n") << name;
    }
}

}  // namespace
