// Host options: what is taken off the command line, what goes through to
// the program, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

struct Parsed {
    OptionsAction action;
    HostOptions options;
    std::vector<std::string> program_args;
    std::string error;
};

Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "ktv");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    std::vector<char*> rest;
    p.action = options_parse(int(argv.size()), argv.data(), p.options, rest, p.error);
    for (char* r : rest) p.program_args.push_back(r);
    return p;
}

TEST(HostOptions, FlagsAndValuesAreTakenOffAndTheRestPassesInOrder)
{
    const Parsed p = parse({"--headless", "--script", "s.txt", "sheet.pcx", "--no-fpu", "--scale=3",
                            "-x", "--no-mouse", "--realtime", "--fullscreen", "--watch"});
    ASSERT_EQ(p.action, OptionsAction::Run) << p.error;
    EXPECT_TRUE(p.options.headless);
    EXPECT_TRUE(p.options.realtime);
    EXPECT_TRUE(p.options.no_fpu);
    EXPECT_TRUE(p.options.no_mouse);
    EXPECT_TRUE(p.options.fullscreen);
    EXPECT_TRUE(p.options.watch);
    EXPECT_EQ(p.options.script_path, "s.txt");
    EXPECT_EQ(p.options.scale, 3);
    EXPECT_EQ(p.program_args, (std::vector<std::string>{"sheet.pcx", "-x"}));
}

TEST(HostOptions, DoubleDashEndsTheHostOptions)
{
    const Parsed p = parse({"--scale", "2", "--", "--headless", "--", "a.pcx"});
    ASSERT_EQ(p.action, OptionsAction::Run);
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.scale, 2);
    EXPECT_EQ(p.program_args, (std::vector<std::string>{"--headless", "--", "a.pcx"}));
}

TEST(HostOptions, DefaultsWithoutOptions)
{
    const Parsed p = parse({"a.pcx"});
    ASSERT_EQ(p.action, OptionsAction::Run);
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.scale, 0);
    EXPECT_FALSE(p.options.watch);
    EXPECT_TRUE(p.options.script_path.empty());
}

TEST(HostOptions, WatchGoesWithTheWindowOrTheWallClock)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--watch", "a.pcx"}, {"--headless", "--realtime", "--watch", "a.pcx"}}) {
        const Parsed p = parse(args);
        EXPECT_EQ(p.action, OptionsAction::Run) << p.error;
        EXPECT_TRUE(p.options.watch);
    }
}

TEST(HostOptions, HelpAndVersion)
{
    EXPECT_EQ(parse({"--help"}).action, OptionsAction::Help);
    EXPECT_EQ(parse({"a.pcx", "--version"}).action, OptionsAction::Version);
    EXPECT_EQ(parse({"--", "--help"}).action, OptionsAction::Run);
}

TEST(HostOptions, ErrorsSayWhatIsWrong)
{
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--foo"}, "unknown option '--foo'"},
        {{"--foo=1"}, "unknown option '--foo=1'"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "17"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "2x"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "-1"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale="}, "--scale needs a whole number from 1 to 16"},
        {{"--scale"}, "--scale needs a whole number from 1 to 16"},
        {{"--script"}, "--script needs a file name"},
        {{"--script="}, "--script needs a file name"},
        {{"--headless=yes"}, "--headless takes no value"},
        // Unpaced, time stands still while the program computes.
        {{"--headless", "--watch"}, "--watch needs --realtime with --headless"},
        {{"--watch", "a.pcx", "--headless"}, "--watch needs --realtime with --headless"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.action, OptionsAction::Error) << c.args[0];
        EXPECT_EQ(p.error, c.error);
    }
}

TEST(HostOptions, HelpListsEveryOptionAndTheUsage)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    options_print_help(out, "ktv", "PCXFILE");
    std::fclose(out);
    const std::string help(text, size);
    std::free(text);
    EXPECT_NE(help.find("ktv [HOST OPTIONS] [--] PCXFILE"), std::string::npos);
    for (const char* option : {"--headless", "--realtime", "--script FILE", "--scale N", "--fullscreen",
                               "--no-mouse", "--no-fpu", "--watch", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The window's own keys, and what a sheet may be.
    for (const char* words :
         {"Alt+Enter", "F12", "ktv-YYYYMMDD-HHMMSS.gif", "Shift+F12", "ktv-view-YYYYMMDD-HHMMSS.gif", "indexed colour"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
}

}  // namespace
