// Host option parsing over one table, which is also the help text.
#include "host/options.h"

#include <cstring>
#include <string_view>

namespace {

constexpr int SCALE_MAX = 16;

enum class Kind { Flag, Value, Help, Version };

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
    if (value.empty()) return false;
    options.script_path = std::string(value);
    return true;
}

bool take_scale(HostOptions& options, std::string_view value)
{
    if (value.empty() || value.size() > 2) return false;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > SCALE_MAX) return false;
    options.scale = n;
    return true;
}

const OptionRow OPTIONS[] = {
    {"--headless", Kind::Flag, &HostOptions::headless, nullptr, nullptr, nullptr,
     "no window; time runs unpaced (as fast as the program goes)"},
    {"--realtime", Kind::Flag, &HostOptions::realtime, nullptr, nullptr, nullptr,
     "with --headless: time follows the wall clock"},
    {"--script", Kind::Value, nullptr, take_script, "FILE", "a file name",
     "input events, shots and GIF recordings from FILE; works with a window too"},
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
    {"--help", Kind::Help, nullptr, nullptr, nullptr, nullptr, "this help, on standard output"},
    {"--version", Kind::Version, nullptr, nullptr, nullptr, nullptr, "the version, on standard output"},
};

const OptionRow* find_option(std::string_view name)
{
    for (const OptionRow& row : OPTIONS)
        if (name == row.name) return &row;
    return nullptr;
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
    return true;
}

}  // namespace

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
        if (host_options_ended || arg.size() < 3 || arg.substr(0, 2) != "--") {
            program_args.push_back(argv[i]);
            continue;
        }
        // Both `--scale 2` and `--scale=2`.
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const OptionRow* row = find_option(name);
        if (row == nullptr) {
            error = "unknown option '" + std::string(arg) + "'";
            return OptionsAction::Error;
        }
        if (row->kind != Kind::Value && equals != std::string_view::npos) {
            error = std::string(row->name) + " takes no value";
            return OptionsAction::Error;
        }
        switch (row->kind) {
        case Kind::Help: return OptionsAction::Help;
        case Kind::Version: return OptionsAction::Version;
        case Kind::Flag: options.*(row->flag) = true; break;
        case Kind::Value: {
            std::string_view value;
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
        std::string left = row.name;
        if (row.value_name != nullptr) left = left + " " + row.value_name;
        std::fprintf(out, "  %-16s %s\n", left.c_str(), row.help);
    }
    std::fprintf(out, "  %-16s %s\n", "--", "ends the host options");
    std::fprintf(out,
                 "\nin the window: Alt+Enter toggles full screen; F12 starts and stops a GIF\n"
                 "recording of the display at scale 2, into %s-YYYYMMDD-HHMMSS.gif in the\n"
                 "working directory; Shift+F12 one of the program's view alone (ktv's tile\n"
                 "view, kinetta's tile) at scale 4, into %s-view-YYYYMMDD-HHMMSS.gif.\n"
                 "None of these keys reaches the program.\n",
                 program, program);
    std::fprintf(out,
                 "\nsheets: 256-colour PCX files, or PNG files in indexed colour (a palette\n"
                 "image, any depth): one palette drives the display, panel and sheet alike,\n"
                 "so RGB, grey and alpha PNGs are refused as files that cannot be loaded.\n");
    std::fprintf(out,
                 "\nexit status: 0 normal quit, 1 the program's own failure,\n"
                 "2 host option or script error (nothing run),\n"
                 "3 a headless script ran out while the program still ran,\n"
                 "4 a shot or recording could not be written (else 0).\n"
                 "SIGINT, SIGTERM and SIGHUP end a run as quit does, then by the signal.\n");
}
