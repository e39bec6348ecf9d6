// kinetta's start as a user meets it on the command line: the usage message,
// the file name rule, a name too long for its buffer, load errors, Esc, and
// the host's refusal of bad options before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/kinetta_run.h"

namespace e2e {
namespace {

const std::string USAGE = "\n   Usage: KINETTA <PCXFILENAME>\n";

ChildResult kinetta(const std::vector<std::string>& args, const std::string& dir = "")
{
    ChildOptions options;
    options.working_dir = dir;
    options.timeout_s = 20;
    return run_child(kinetta_argv(args), options);
}

TEST(KinettaEntry, WithoutAnArgumentPrintsTheUsage)
{
    for (const auto& args : {std::vector<std::string>{"--headless"}, std::vector<std::string>{}}) {
        const ChildResult r = kinetta(args);
        EXPECT_EQ(r.out, USAGE);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
    }
}

// ".pcx" is added only to a name with no '.' anywhere, a directory's dot
// included; words after the first argument are not looked at.
TEST(KinettaEntry, TheFileNameRuleShowsInTheNameTried)
{
    const std::vector<std::vector<std::string>> cases = {
        {"sheet", "sheet.pcx"},       {"sheet.lbm", "sheet.lbm"},     {"SHEET.PCX", "SHEET.PCX"},
        {"a.b", "a.b"},               {"..\\art\\sheet", "..\\art\\sheet"},
        {"art.old/hero", "art.old/hero"}, {"art/hero", "art/hero.pcx"}, {"sheet.", "sheet."},
        {"x", "x.pcx", "more", "words"},
    };
    const std::string dir = make_temp_dir("kinetta-names");
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", c[0]};
        args.insert(args.end(), c.begin() + 2, c.end());
        const ChildResult r = kinetta(args, dir);
        EXPECT_EQ(r.out, "\nError loading " + c[1] + "\n") << c[0];
        EXPECT_EQ(r.status, 1) << c[0];
        EXPECT_EQ(r.err, "kinetta: " + c[1] + ": cannot be opened: No such file or directory\n") << c[0];
    }
}

// The buffer holds 99 characters: 95 and ".pcx" for a name without a '.',
// 99 for one with a '.' of its own. A longer name is refused, never cut.
TEST(KinettaEntry, ANameTooLongForTheBufferIsRefusedNamingBothLimits)
{
    const std::string dir = make_temp_dir("kinetta-long");
    const std::string sheet = pcx_fixture_bytes(test_sheet(64, 64));
    const std::string bare(95, 'a');
    const std::string dotted = std::string(95, 'b') + ".pcx";
    write_file(dir + "/" + bare + ".pcx", sheet);
    write_file(dir + "/" + dotted, sheet);
    for (const std::string& fits : {bare, dotted}) {
        // Loaded: without a script the headless run ends at the first frame.
        const ChildResult r = kinetta({"--headless", fits}, dir);
        EXPECT_EQ(r.out, "") << fits;
        EXPECT_EQ(r.status, 3) << fits;
    }
    for (const std::string& too_long : {bare + "a", "c" + dotted, std::string(5000, 'd')}) {
        const ChildResult r = kinetta({"--headless", too_long}, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\nFile name too long (at most 99 characters, or 95 without a \".\", as \".pcx\" is then "
                         "added): " + too_long + "\n");
    }
}

// Text mode again at once: a shot of a later frame is not taken.
TEST(KinettaEntry, EscEndsTheRunWithStatus0AndNoMessage)
{
    Script script;
    script.at(3, "type 1").shot(4).at(5, "key tap esc").shot(7);
    const KinettaRun run = run_kinetta("esc", pcx_fixture_bytes(test_sheet(256, 256, 5)), script);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.out, "");
    PngPicture shot;
    EXPECT_TRUE(png_read_indexed(run.shot_path(4), shot));
    EXPECT_FALSE(png_read_indexed(run.shot_path(7), shot));
    EXPECT_EQ(run.result.err, "kinetta: shot 'f7.png' at frame 7: not taken, the run ended at frame 5\n");
}

TEST(KinettaEntry, HostErrorsEndTheRunWithStatus2BeforeTheProgramStarts)
{
    const std::string dir = make_temp_dir("kinetta-host");
    write_file(dir + "/bad.txt", "wait 3\nkey tap F13\n");
    for (const auto& args : {std::vector<std::string>{"--bogus", "sheet"},
                             std::vector<std::string>{"--headless", "--script", "bad.txt", "sheet"}}) {
        const ChildResult r = kinetta(args, dir);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err.rfind("kinetta: ", 0), 0u) << r.err;
    }
}

}  // namespace
}  // namespace e2e
