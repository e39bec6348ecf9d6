// Host option parsing over one table, which is also the help text.
#include "host/options.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Reads the command line into a HostOptions and a list of words for the program, and prints the
// help, both from the one OPTIONS table. options_parse looks a `--name` up there, sets the row's
// flag or hands the value to the row's take function, and lets options_agree judge the options
// together once the whole line is read. The take functions write into the HostOptions as they go,
// so after an Error it may be partly filled. options_program_sees goes the other way, from a
// filled HostOptions back to words.
constexpr int SCALE_MAX = 16;

enum class Kind { Flag, Value, Help, Version };

// The kind decides which columns a row must fill: the parser goes through `flag` for a Flag and
// calls `take` for a Value without testing either for null. `needs` ends the sentence "--scale
// needs ...", so it must read on from there.
struct OptionRow {
    const char* name;
    Kind kind;
    bool HostOptions::*flag;                          // Flag
    bool (*take)(HostOptions&, std::string_view);     // Value: false when unusable
    const char* value_name;                           // Value: in the help
    const char* needs;                                // Value: what the error asks for
    const char* help;
};

bool take_script(HostOptions& options, std::string_view value)
{
    // An empty value is also what the parser passes when the option is the last word. An empty
    // path means "no script" in HostOptions, so taking it would drop the option without a word.
    if (value.empty()) return false;
    options.script_path = std::string(value);
    return true;
}

bool take_save_script(HostOptions& options, std::string_view value)
{
    if (value.empty()) return false;
    options.save_script_path = std::string(value);
    return true;
}

bool take_scale(HostOptions& options, std::string_view value)
{
    // Two digits at most keep n at 99 or below, so the sum cannot overflow. `08` is taken as 8,
    // but `008` is refused for its length.
    if (value.empty() || value.size() > 2) return false;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // The option's `needs` text spells out 1 and 16, so a new SCALE_MAX has to be written there
    // too. Refusing 0 keeps it free to mean "the largest that fits".
    if (n < 1 || n > SCALE_MAX) return false;
    options.scale = n;
    return true;
}

bool take_grid(HostOptions& options, std::string_view value)
{
    // The words are kept for options_program_sees, and the string gives the parser the terminated
    // text that a string_view does not promise.
    options.grid_words = value;
    return pcx_grid_parse(options.grid_words.c_str(), &options.grid);
}

bool take_cells(HostOptions& options, std::string_view value)
{
    options.cells_words = value;
    // The cells go into the same PcxGrid that --grid fills; options.cells alone records that
    // --cells was given and accepted.
    options.cells = pcx_grid_parse_cells(options.cells_words.c_str(), &options.grid);
    return options.cells;
}

// The help lists the rows in this order. A name carries its dashes, as find_option compares the
// whole of it. An option that changes what the program sees needs a line in options_program_sees
// besides its row here.
const OptionRow OPTIONS[] = {
    {"--headless", Kind::Flag, &HostOptions::headless, nullptr, nullptr, nullptr,
     "no window; time runs unpaced (as fast as the program goes)"},
    {"--realtime", Kind::Flag, &HostOptions::realtime, nullptr, nullptr, nullptr,
     "with --headless: time follows the wall clock"},
    {"--script", Kind::Value, nullptr, take_script, "FILE", "a file name",
     "input events, shots and GIF recordings from FILE; works with a window too"},
    {"--save-script", Kind::Value, nullptr, take_save_script, "FILE", "a file name",
     "write the input the program gets to FILE as a script that replays the run"},
    {"--scale", Kind::Value, nullptr, take_scale, "N", "a whole number from 1 to 16",
     "window scale (default: largest that fits, aspect-correct 4:3)"},
    {"--fullscreen", Kind::Flag, &HostOptions::fullscreen, nullptr, nullptr, nullptr,
     "start full screen (Alt+Enter toggles; the key never reaches the program)"},
    {"--no-mouse", Kind::Flag, &HostOptions::no_mouse, nullptr, nullptr, nullptr,
     "no mouse driver"},
    {"--no-fpu", Kind::Flag, &HostOptions::no_fpu, nullptr, nullptr, nullptr,
     "the equipment list reports no co-processor"},
    {"--watch", Kind::Flag, &HostOptions::watch, nullptr, nullptr, nullptr,
     "reload the sheet after each complete save (window, or --headless --realtime)"},
    {"--grid", Kind::Value, nullptr, take_grid, "WxH[+X+Y][,GAP]",
     "WxH[+X+Y][,GAP]: cells of 1 to 64 pixels a side, an offset and a gap of whole pixels "
     "(e.g. 32x32, 16x16+1+1,1)",
     "cut the sheet into W x H cells from (X, Y), GAP (or GXxGY) apart, each enlarged "
     "into one of the program's 64 x 64 tiles"},
    {"--cells", Kind::Value, nullptr, take_cells, "FIRST[-LAST]",
     "FIRST[-LAST]: cells counted from 1, the last not before the first (e.g. 1-12)",
     "which cells of the grid go to the tiles, FIRST to the first (default: all)"},
    {"--panel-colours", Kind::Flag, &HostOptions::panel_colours, nullptr, nullptr, nullptr,
     "ktv: keep palette entries 0..31 for the panel's own colours, moving an indexed "
     "sheet's out of them"},
    {"--vga-colours", Kind::Flag, &HostOptions::vga_colours, nullptr, nullptr, nullptr,
     "show every colour widened from the DAC's six bits, as the VGA would, not in the "
     "sheet's own eight"},
    {"--help", Kind::Help, nullptr, nullptr, nullptr, nullptr, "this help, on standard output"},
    {"--version", Kind::Version, nullptr, nullptr, nullptr, nullptr, "the version, on standard output"},
};

// Names match only in full: `--head` does not find `--headless`. The caller cuts off any `=value`
// first.
const OptionRow* find_option(std::string_view name)
{
    for (const OptionRow& row : OPTIONS)
        if (name == row.name) return &row;
    return nullptr;
}

// An option as the help's left column shows it.
// Help text in the column after the options, broken between words so that
// no line passes 80 columns.
void print_wrapped(std::FILE* out, std::string_view text)
{
    // 19 is the two spaces, the 16-column option field and the space after it that
    // options_print_help prints before calling; the two must change together. That leaves 61
    // columns for text.
    constexpr size_t COLUMN = 19, WIDTH = 80 - COLUMN;
    size_t used = 0;
    while (!text.empty()) {
        const size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        // The 1 is the space before the word. With 55 columns used, a word of 5 still fits (55 + 1
        // + 5 = 61) and one of 6 goes to the next line. A word is never broken off an empty line,
        // so one longer than 61 runs over instead of leaving a blank line.
        if (used > 0 && used + 1 + word.size() > WIDTH) {
            std::fprintf(out, "\n%*s", int(COLUMN), "");
            used = 0;
        } else if (used > 0) {
            std::fputc(' ', out);
            ++used;
        }
        std::fwrite(word.data(), 1, word.size(), out);
        used += word.size();
        // Without a space left, `end` is npos and the word was the whole rest; npos + 1 would wrap
        // to 0 and print the same word for ever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    std::fputc('\n', out);
}

std::string help_left(const OptionRow& row)
{
    std::string left = row.name;
    if (row.value_name != nullptr) left = left + " " + row.value_name;
    return left;
}

// Options that make no sense together. False with the reason.
bool options_agree(const HostOptions& options, std::string& error)
{
    // Headless without the wall clock, time stands still while the program
    // computes: a save would never be seen to stand still.
    if (options.watch && options.headless && !options.realtime) {
        error = "--watch needs --realtime with --headless";
        return false;
    }
    // A width of 0 is how HostOptions says that no --grid was taken.
    if (options.cells && options.grid.width == 0) {
        error = "--cells needs --grid";
        return false;
    }
    return true;
}

}  // namespace

// The caller's `options` are not reset, only added to, and a value option given twice keeps the
// later value. `program_args` holds argv's own pointers, not copies.
OptionsAction options_parse(int argc, char** argv, HostOptions& options,
                            std::vector<char*>& program_args, std::string& error)
{
    program_args.clear();
    bool host_options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!host_options_ended && arg == "--") {
            host_options_ended = true;
            continue;
        }
        // Words for the program do not end the host options: in `a.pcx --headless` the second word
        // is still the host's. A single dash, as in `-x`, is left to the program, and after `--`
        // so is everything.
        if (host_options_ended || arg.size() < 3 || arg.substr(0, 2) != "--") {
            program_args.push_back(argv[i]);
            continue;
        }
        // Both `--scale 2` and `--scale=2`.
        const size_t equals = arg.find('=');
        // Only the first `=` splits, so `--script=a=b` names the file `a=b`. Without one, npos
        // makes the name the whole word.
        const std::string_view name = arg.substr(0, equals);
        const OptionRow* row = find_option(name);
        if (row == nullptr) {
            error = "unknown option '" + std::string(arg) + "'";
            return OptionsAction::Error;
        }
        // `--headless=0` is an error here; otherwise it would turn the flag on.
        if (row->kind != Kind::Value && equals != std::string_view::npos) {
            error = std::string(row->name) + " takes no value";
            return OptionsAction::Error;
        }
        switch (row->kind) {
        // Returns at once, so words after --help go unread, while a bad option before it has
        // already ended in an Error.
        case Kind::Help: return OptionsAction::Help;
        case Kind::Version: return OptionsAction::Version;
        case Kind::Flag: options.*(row->flag) = true; break;
        case Kind::Value: {
            std::string_view value;
            // The next word is taken whatever it looks like: `--script --headless` reads a file
            // called `--headless`. With no word left the value stays empty, and the take function
            // decides.
            if (equals != std::string_view::npos) value = arg.substr(equals + 1);
            else if (i + 1 < argc) value = argv[++i];
            if (!row->take(options, value)) {
                error = std::string(row->name) + " needs " + row->needs;
                return OptionsAction::Error;
            }
            break;
        }
        }
    }
    return options_agree(options, error) ? OptionsAction::Run : OptionsAction::Error;
}

void options_print_help(std::FILE* out, const char* program, const char* arguments)
{
    std::fprintf(out, "usage: %s [HOST OPTIONS] [--] %s\n\nhost options:\n", program, arguments);
    for (const OptionRow& row : OPTIONS) {
        // `--script FILE` has 13 characters and shares its line with the help; `--save-script
        // FILE` has 18 and gets a line of its own.
        const std::string left = help_left(row);
        // A long option stands on a line of its own; the help's lines go on
        // in its column.
        if (left.size() > 16) std::fprintf(out, "  %s\n  %-16s ", left.c_str(), "");
        else std::fprintf(out, "  %-16s ", left.c_str());
        print_wrapped(out, row.help);
    }
    // Printed by hand, as the parser handles `--` before it looks at the table.
    std::fprintf(out, "  %-16s %s\n", "--", "ends the host options");
    std::fprintf(out,
                 "\nin the window: Alt+Enter toggles full screen; F12 starts and stops a GIF\n"
                 "recording of the display at scale 2, into %s-YYYYMMDD-HHMMSS.gif in the\n"
                 "working directory; Shift+F12 one of the program's view alone (ktv's tile\n"
                 "view, kinetta's tile) at scale 4, into %s-view-YYYYMMDD-HHMMSS.gif.\n"
                 "None of these keys reaches the program.\n",
                 program, program);
    std::fprintf(out,
                 "\nsheets: 256-colour PCX files, or PNG files of any kind. An indexed sheet keeps\n"
                 "its indexes and palette; an RGB, RGBA or grey PNG gets an exact palette, its\n"
                 "colours after the entries the program draws with (ktv: 224 at most, kinetta:\n"
                 "255), fully transparent pixels colour 0. A refused sheet's reason goes to\n"
                 "standard error.\n"
                 "\ngrids: --grid 32x32 for a strip of 32-pixel frames, --grid 16x16+1+1,1 for\n"
                 "16-pixel cells with a 1-pixel margin and gap, --grid 48x48 for 48-pixel\n"
                 "frames. Cells go to the tiles in reading order (ktv: quadrant 1's Q W E R,\n"
                 "A S D F, Z X C V, then quadrants 2, 3, 4; kinetta: 1 2 3 4, Q W E R, A S D F,\n"
                 "Z X C V), each enlarged by the largest whole factor that fits 64 x 64.\n");
    std::fprintf(out,
                 "\nexit status: 0 normal quit, 1 the program's own failure,\n"
                 "2 host option or script error (nothing run),\n"
                 "3 a headless script ran out while the program still ran,\n"
                 "4 a shot, recording or saved script could not be written (else 0).\n"
                 "SIGINT, SIGTERM and SIGHUP end a run as quit does, then by the signal.\n");
}

// The words come in this fixed order, not the command line's: `--grid 32x32 --no-mouse` gives
// `--no-mouse`, `--grid`, `32x32`. An option and its value are separate words, a form
// options_parse reads back.
std::vector<std::string> options_program_sees(const HostOptions& options)
{
    std::vector<std::string> words;
    if (options.no_mouse) words.push_back("--no-mouse");
    if (options.no_fpu) words.push_back("--no-fpu");
    if (options.grid.width != 0) words.insert(words.end(), {"--grid", options.grid_words});
    if (options.cells) words.insert(words.end(), {"--cells", options.cells_words});
    if (options.panel_colours) words.push_back("--panel-colours");
    return words;
}
