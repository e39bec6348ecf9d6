// Host options: what is taken off the command line, what goes through to
// the program, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

// Drives options_parse in the test's own process and checks what comes back: the action, the
// filled options, the words left for the program and the error text. Every test but the one for
// the help text goes through parse(), which builds an argument vector and gathers all four results
// in this struct. Some results are passed on to options_program_sees, to check which options a
// replay has to name. The errors here carry neither the program's name nor a newline, which the
// command line shows around them.
struct Parsed {
    OptionsAction action;
    HostOptions options;
    std::vector<std::string> program_args;
    std::string error;
};

// Takes args by value because the parser gets pointers to writable characters inside these
// strings. They have to stay alive and unmoved until the words left over have been copied.
Parsed parse(std::vector<std::string> args)
{
    // The name goes in before any pointer is taken, since inserting moves the strings and would
    // leave earlier pointers dangling.
    args.insert(args.begin(), "ktv");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    std::vector<char*> rest;
    p.action = options_parse(int(argv.size()), argv.data(), p.options, rest, p.error);
    // Copied into strings of their own, as the characters r points to go away with args on return.
    for (char* r : rest) p.program_args.push_back(r);
    return p;
}

TEST(HostOptions, FlagsAndValuesAreTakenOffAndTheRestPassesInOrder)
{
    // Mixes both ways of giving a value, as a separate word and after an equals sign, and puts
    // host options behind the sheet's name. The single-dash -x is no host option and passes
    // through without an error.
    const Parsed p = parse({"--headless", "--script", "s.txt", "sheet.pcx", "--no-fpu", "--scale=3",
                            "-x", "--no-mouse", "--realtime", "--fullscreen", "--watch", "--save-script=saved.txt"});
    ASSERT_EQ(p.action, OptionsAction::Run) << p.error;
    EXPECT_TRUE(p.options.headless);
    EXPECT_TRUE(p.options.realtime);
    EXPECT_TRUE(p.options.no_fpu);
    EXPECT_TRUE(p.options.no_mouse);
    EXPECT_TRUE(p.options.fullscreen);
    EXPECT_TRUE(p.options.watch);
    EXPECT_EQ(p.options.script_path, "s.txt");
    EXPECT_EQ(p.options.save_script_path, "saved.txt");
    EXPECT_EQ(p.options.scale, 3);
    EXPECT_EQ(p.program_args, (std::vector<std::string>{"sheet.pcx", "-x"}));
}

TEST(HostOptions, DoubleDashEndsTheHostOptions)
{
    // Only the first double dash is taken off. The second is an ordinary word for the program, and
    // so is --headless behind the first, which must leave the flag unset.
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
    // 0 means no scale was asked for; it cannot be mistaken for a request, as --scale accepts only
    // 1 to 16.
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

// The grid's words, each as the cells they give: W x H from (X, Y), the
// gaps, and the cells the tiles take.
TEST(HostOptions, GridAndCellsTakeTheirWords)
{
    // The expected numbers run width, height, x, y, horizontal gap, vertical gap, first cell, last
    // cell. So 48X24+0+5,2x3 gives cells of 48 by 24 from (0, 5) with gaps of 2 and 3, while a
    // single gap such as ,1 counts both ways. A last cell of 0 means none was named, as with
    // --cells 5. The final case puts --cells before --grid, so their order must not matter.
    const struct {
        std::vector<std::string> args;
        PcxGrid grid;
    } cases[] = {
        {{"--grid", "32x32"}, {32, 32, 0, 0, 0, 0, 0, 0}},
        {{"--grid=16x16+1+1,1"}, {16, 16, 1, 1, 1, 1, 0, 0}},
        {{"--grid", "48X24+0+5,2x3"}, {48, 24, 0, 5, 2, 3, 0, 0}},
        {{"--grid", "1x64", "--cells", "5"}, {1, 64, 0, 0, 0, 0, 5, 0}},
        {{"--cells=3-12", "--grid", "24x24"}, {24, 24, 0, 0, 0, 0, 3, 12}},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        ASSERT_EQ(p.action, OptionsAction::Run) << c.args[0] << ": " << p.error;
        const PcxGrid& g = p.options.grid;
        // Compared as lists so that a failure prints all eight numbers side by side.
        EXPECT_EQ((std::vector<int>{g.width, g.height, g.x, g.y, g.gap_x, g.gap_y, g.first_cell, g.last_cell}),
                  (std::vector<int>{c.grid.width, c.grid.height, c.grid.x, c.grid.y, c.grid.gap_x, c.grid.gap_y,
                                    c.grid.first_cell, c.grid.last_cell}))
            << c.args[0] << " " << c.args[1];
    }
    // Neither colour option depends on a grid being given.
    const Parsed flags = parse({"--panel-colours", "--vga-colours"});
    EXPECT_TRUE(flags.options.panel_colours);
    EXPECT_TRUE(flags.options.vga_colours);
}

TEST(HostOptions, GridWordsThatDoNotMakeCellsAreErrors)
{
    const std::string grid_needs = "--grid needs WxH[+X+Y][,GAP]: cells of 1 to 64 pixels a side, an offset and a "
                                   "gap of whole pixels (e.g. 32x32, 16x16+1+1,1)";
    const std::string cells_needs =
        "--cells needs FIRST[-LAST]: cells counted from 1, the last not before the first (e.g. 1-12)";
    // The whole word has to fit the form: 65 is one past the largest side, 16x16+1 has an X
    // without its Y, and a trailing space or a third gap number is left over at the end.
    for (const char* words : {"0x16", "16x0", "65x16", "16x65", "16", "16x", "x16", "16x16+1", "16x16+1+",
                              "16x16,", "16x16,1x", "16x16+-1+0", "16x16 ", "a16x16", "16x16+1+1,1,1", ""})
        EXPECT_EQ(parse({"--grid", words}).error, grid_needs) << words;
    // The grid is valid here, so the error can only come from the cells. 3-2 ends before it
    // begins, and 0 fails because cells count from 1.
    for (const char* words : {"0", "3-2", "1-", "-4", "x", "2-3-4", ""})
        EXPECT_EQ(parse({"--grid", "16x16", "--cells", words}).error, cells_needs) << words;
    EXPECT_EQ(parse({"--cells", "1-4"}).error, "--cells needs --grid");
}

TEST(HostOptions, HelpAndVersion)
{
    EXPECT_EQ(parse({"--help"}).action, OptionsAction::Help);
    // The request is found even after the sheet's name, while behind a double dash, as below, it
    // belongs to the program.
    EXPECT_EQ(parse({"a.pcx", "--version"}).action, OptionsAction::Version);
    EXPECT_EQ(parse({"--", "--help"}).action, OptionsAction::Run);
}

TEST(HostOptions, ErrorsSayWhatIsWrong)
{
    // The two --watch cases differ in order: with --headless coming last, the conflict can be
    // judged only once the whole line has been read.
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

// What a saved session names for its replay: the options that change what
// the program sees, and none of those that only change how it is shown.
TEST(HostOptions, TheProgramSeesTheMouseTheCoProcessorAndTheSheetOptions)
{
    // The answer has an order of its own: --no-mouse comes first although --no-fpu was typed
    // first. The scale and fullscreen change only the showing and drop out.
    EXPECT_EQ(options_program_sees(parse({"--no-fpu", "--scale", "2", "--no-mouse", "--fullscreen", "a.pcx"}).options),
              (std::vector<std::string>{"--no-mouse", "--no-fpu"}));
    // The grid comes before its cells whatever order was typed, and --vga-colours is left out
    // while --panel-colours stays.
    EXPECT_EQ(options_program_sees(parse({"--cells", "3-9", "--vga-colours", "--grid", "16x16+1+1,1", "--panel-colours",
                                          "a.png"})
                                       .options),
              (std::vector<std::string>{"--grid", "16x16+1+1,1", "--cells", "3-9", "--panel-colours"}));
    EXPECT_TRUE(options_program_sees(parse({"--headless", "--script", "s.txt", "--watch", "--realtime"}).options).empty());
}

TEST(HostOptions, HelpListsEveryOptionAndTheUsage)
{
    char* text = nullptr;
    size_t size = 0;
    // A stream that writes into memory it allocates itself, so the help can be read back without a
    // file.
    std::FILE* out = open_memstream(&text, &size);
    options_print_help(out, "ktv", "PCXFILE");
    // Closing comes before reading, because text and size are brought up to date only by a flush
    // or a close. The buffer then belongs to the caller, who copies it and frees it.
    std::fclose(out);
    const std::string help(text, size);
    std::free(text);
    EXPECT_NE(help.find("ktv [HOST OPTIONS] [--] PCXFILE"), std::string::npos);
    for (const char* option : {"--headless", "--realtime", "--script FILE", "--save-script FILE", "--scale N",
                               "--fullscreen", "--no-mouse", "--no-fpu", "--watch", "--grid WxH[+X+Y][,GAP]",
                               "--cells FIRST[-LAST]", "--panel-colours", "--vga-colours", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The window's own keys, and what a sheet may be.
    for (const char* words : {"Alt+Enter", "F12", "ktv-YYYYMMDD-HHMMSS.gif", "Shift+F12", "ktv-view-YYYYMMDD-HHMMSS.gif",
                              "PNG files of any kind", "--grid 32x32", "--grid 16x16+1+1,1", "--grid 48x48"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
    // It reads in an 80-column terminal.
    for (size_t at = 0, end = 0; at < help.size(); at = end + 1) {
        // Each line runs from at up to its newline, which is not counted, so a newline at offset
        // 80 of a line still passes. A last line without a newline is measured to the end of the
        // text.
        end = help.find('\n', at);
        if (end == std::string::npos) end = help.size();
        EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
    }
}

}  // namespace
