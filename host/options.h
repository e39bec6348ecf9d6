// The host options: taken off the command line before the program sees it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pcx/sheet_grid.h"

struct HostOptions {
    bool headless = false;    // no window; time unpaced
    bool realtime = false;    // headless, but paced by the wall clock
    bool fullscreen = false;  // the window starts full screen
    bool no_mouse = false;    // int 33h answers "no driver"
    bool no_fpu = false;      // int 11h reports no co-processor
    bool watch = false;       // reload key after each complete save of the sheet
    int scale = 0;            // window scale; 0: the largest that fits
    std::string script_path;  // empty: no script
    PcxGrid grid = {};        // --grid; a width of 0: none
    bool cells = false;       // --cells given (its cells are in grid)
    std::string grid_words, cells_words;  // as given, for a saved session's header
    bool panel_colours = false;  // entries 0..31 kept for the panel's own colours
    bool vga_colours = false;    // every colour widened from six bits, as the VGA shows it
    std::string save_script_path;  // empty: the run's input is not saved
};

enum class OptionsAction { Run, Help, Version, Error };

// Takes the host options off argv[1..argc-1] up to `--`; everything else
// goes, in order, to `program_args`. On Error `error` says why, without the
// program name.
OptionsAction options_parse(int argc, char** argv, HostOptions& options,
                            std::vector<char*>& program_args, std::string& error);

// The host's help: the usage line and the table of options.
void options_print_help(std::FILE* out, const char* program, const char* arguments);

// The host options that change what the program sees, as the command line
// gives them: a run's replay must be given them again.
std::vector<std::string> options_program_sees(const HostOptions& options);
