// The host: main() for a program over the emulated PC, and the contract
// every back end keeps. A back end is a pc::HostLink built by one factory
// below; host_main picks one from the options and nothing else knows which
// one runs.
#pragma once

#include <memory>
#include <string>

#include "host/options.h"
#include "script/script.h"
#include "platform/machine.h"

// The program the host runs: its name (argv[0], title, the prefix of the
// host's messages), what its usage line shows after the host options, and
// its own entry, which sees exactly its own command line. For --watch: the
// file it opens for its first argument, by its own naming rule (empty when
// it refuses the name), and the script name of the key that makes it load
// that file again; a program without them cannot be watched.
struct HostProgram {
    const char* name;
    const char* arguments;
    int (*entry)(int argc, char** argv);
    std::string (*sheet_path)(const char* argument) = nullptr;
    const char* reload_key = nullptr;
};

// Called by main(): takes the host options off the command line, checks
// them and the script, powers the machine on, attaches the back end and
// runs the program. Returns the exit status.
int host_main(int argc, char** argv, const HostProgram& program);

// What a back end is given: everything checked, nothing run yet.
struct HostSession {
    std::string program_name;
    std::string title;        // "ktv - sheet.pcx"
    HostOptions options;
    Script script;            // empty without --script; played in place, so
                              // the session outlives the back end
    bool has_script = false;
};

// ---- the back-end contract
//
// A back end's HostLink, called on the program's thread from inside the
// hardware-shaped calls:
//   retrace_start(N)   pump host events; hand the input due at frame N to
//                      the machine (kbc_push, mouse_host_move/button)
//   display_start(N)   frame N is shown: shots, the window's picture; a
//                      script's `quit` ends the process here, status 0
//   video_mode_set     a window opens at graphics, goes away at text mode
// A back end ends the process itself through host_exit when the user or the
// script ends the run.

// host_headless.cpp: no window, script-driven; ends the run with status 3
// when the script runs out while the program still runs.
std::unique_ptr<pc::HostLink> host_headless_create(const HostSession& session);

// host_sdl.cpp: an SDL2 window, the user's keyboard and mouse, and the
// script if one was given.
std::unique_ptr<pc::HostLink> host_sdl_create(const HostSession& session);

// Ends the process now with `status`, standard output flushed: the run was
// ended from outside the program (window closed, `quit`, script ran out).
[[noreturn]] void host_exit(int status);
