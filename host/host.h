// The host: main() for a program over the emulated PC, and the contract
// every back end keeps. A back end is a pc::HostLink built by one factory
// below; host_main picks one from the options and nothing else knows which
// one runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "capture/gif_record.h"
#include "host/options.h"
#include "pcx/pcx.h"
#include "platform/machine.h"
#include "script/script.h"
#include "script/session_writer.h"

// The program the host runs: its name (argv[0], title, the prefix of the
// host's messages), what its usage line shows after the host options, and
// its own entry, which sees exactly its own command line. For --watch: the
// file it opens for its first argument, by its own naming rule (empty when
// it refuses the name), the script name of the key that makes it load that
// file again, how many times it has opened a sheet file so far, and whether
// a file holds a whole picture, as a finished save leaves it (asked on a
// thread of the watch's own, beside the program's loads, so it shares no
// state with them and is none of them); a program without them cannot be
// watched. For the sheet loader (pcx/pcx.h): the
// palette entries the program draws with and their colours, its tiles in
// the picture it takes (none: no --grid), and whether it has a panel whose
// colours --panel-colours keeps. A program whose reload key alone does
// not reload it in every state gives the keys that do in the state it is
// in when asked (ktv during a looped playback: stop, reload, play), as
// script key names in the order they are pressed; without them, or with a
// name that is no key, the reload key is given. sheet_path also lets the
// host run the program in the sheet's folder when the path is longer than
// the rule takes (see host_main). `view` is the part of the display that
// shows the program's picture (ktv's tile view, kinetta's tile), which the
// window's Shift+F12 records; a width of 0: none.
struct HostProgram {
    const char* name;
    const char* arguments;
    int (*entry)(int argc, char** argv);
    std::string (*sheet_path)(const char* argument) = nullptr;
    const char* reload_key = nullptr;
    uint64_t (*sheet_loads)() = nullptr;
    bool (*sheet_whole)(const char* path) = nullptr;
    PcxDrawnEntries drawn = {};
    PcxTiles tiles = {};
    bool has_panel = false;
    std::span<const char* const> (*reload_keys)() = nullptr;
    GifRegion view = {};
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
                              // the session outlives the playback
    bool has_script = false;
    SessionWriter* saved_session = nullptr;  // --save-script: the window marks its
                                             // own recordings in it (F12)
    GifRegion program_view;   // HostProgram::view
};

// ---- the back-end contract
//
// A back end's HostLink, called on the program's thread from inside the
// hardware-shaped calls:
//   retrace_start(N)   pump host events; hand the input due at frame N to
//                      the machine (kbc_push, mouse_host_move/button)
//   display_start(N)   frame N is shown: the window's picture
//   video_mode_set     a window opens at graphics, goes away at text mode
// host_main puts the script's playback (script/playback.h) and --watch over
// the back end, each a HostLink passing every call on; the playback ends
// the run at a script's `quit`. A back end ends the run itself through
// host_end_run when the user closes the window or the run cannot go on (no
// display; a headless script run out).

// host_headless.cpp: no window; the run goes on until the program or the
// script ends, and ends with status 3 when the script has run out while the
// program still runs (at the first frame without a script).
std::unique_ptr<pc::HostLink> host_headless_create(const HostSession& session);

// host_sdl.cpp: an SDL2 window, the user's keyboard and mouse; after a
// script the program goes on with the user.
std::unique_ptr<pc::HostLink> host_sdl_create(const HostSession& session);

// ---- the end of a run
//
// Every run ends through host_run_ending, whichever way it ends: what the
// run holds open is finished there, once, then the process ends. Whatever
// must be finished (a recording, a report of shots not taken, a file to
// write) is added as an ending with host_on_run_end when the link that
// holds it is built; another way to end a run is one more call of
// host_end_run. SIGINT, SIGTERM and SIGHUP are one more: the run ends at
// its next retrace as at a `quit`, and the process then by the signal.

enum class RunEndCause : uint8_t {
    ProgramReturned,  // the program's entry returned; its status stands
    Quit,             // a script's `quit`
    WindowClosed,
    ScriptRanOut,     // headless, the program still running past the script
    NoDisplay,        // the window could not be shown
    Signal,           // SIGINT, SIGTERM or SIGHUP (host/signals.h)
    NotRun,           // refused before the program started (a script, --watch, the sheet's folder)
};

// The status of a run that ended normally but lost output: a shot or a
// recording of its script could not be written.
constexpr int EXIT_OUTPUT_LOST = 4;

struct RunEnd {
    RunEndCause cause = RunEndCause::ProgramReturned;
    int status = 0;      // the process's exit status
    uint64_t frame = 0;  // the run's last frame: what was due later never comes
    int signal = 0;      // RunEndCause::Signal: the signal, which ends the process
    // Set by an ending whose files of the run could not all be written; a
    // status of 0 then becomes EXIT_OUTPUT_LOST, any other stands, being
    // the more telling.
    bool output_lost = false;
};

// An ending is given the run's end to finish, and marks output_lost there
// when what it held could not all be written.
using RunEnding = std::function<void(RunEnd&)>;

// Adds `ending` to what the run's end finishes. The endings run in the
// opposite order, the last added first: the outer links of the chain end
// before those they stand over.
void host_on_run_end(RunEnding ending);

// Runs the endings, each once: a second call finds none. The process goes
// on; returns the status the process ends with, which host_main returns.
int host_run_ending(RunEnd end);

// The status the process ends with after `end`, as its endings left it.
int run_end_status(const RunEnd& end);

// Ends the run from outside the program (the window closed, `quit`, the
// script ran out, no display, a signal): the endings, then the process,
// with standard output and error flushed and the status host_run_ending
// gives, or by the signal that ended the run.
[[noreturn]] void host_end_run(const RunEnd& end);
