// host_main: the host options, the script, power-on, the chain of links
// over the back end, then the program's own entry with its own command
// line; and the one end every run goes through.
#include "host/host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "capture/colours.h"
#include "host/failure_box.h"
#include "host/sheet_folder.h"
#include "host/signals.h"
#include "host/watch.h"
#include "platform/whole_file.h"
#include "script/playback.h"

#ifndef KTV_VERSION
#define KTV_VERSION "unknown"
#endif

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_HOST_ERROR = 2;

// What the run's end finishes, in the order added.
std::vector<RunEnding> run_endings;

// The prefix of what the sheet loader tells the user.
const char* loader_program = "";

// Everything checked up front: a bad script must not cost the user a run
// that stops halfway. False after saying why on standard error.
bool read_and_parse_script(const char* program, HostSession& session)
{
    const std::string& path = session.options.script_path;
    std::string text, reason;
    if (!script_read_file(path, text, reason)) {
        std::fprintf(stderr, "%s: cannot read script '%s': %s\n", program, path.c_str(), reason.c_str());
        return false;
    }
    ScriptError error;
    if (!script_parse(text, session.script, error)) {
        std::fprintf(stderr, "%s: script line %d: %s\n", program, error.line, error.message.c_str());
        return false;
    }
    return true;
}

bool load_script(const char* program, HostSession& session)
{
    if (session.options.script_path.empty()) return true;
    try {
        session.has_script = read_and_parse_script(program, session);
    } catch (const std::bad_alloc&) {
        // A file of gigabytes, or millions of events, can outgrow memory.
        session.script = Script{};
        std::fprintf(stderr, "%s: script '%s' is too large for the memory there is\n", program,
                     session.options.script_path.c_str());
    }
    return session.has_script;
}

std::string window_title(const char* program, const std::vector<char*>& args)
{
    std::string title = program;
    if (!args.empty()) title = title + " - " + args.front();
    return title;
}

// A sheet whose path is longer than the program's naming rule takes: the
// run goes on in the sheet's folder, the program given the file's own name
// (kept in `own_name`), and its directory screen lists that folder. The
// paths the host resolves later are made absolute first. False after
// saying why on standard error.
bool enter_sheet_folder(const HostProgram& program, std::vector<char*>& args, HostSession& session,
                        std::string& own_name)
{
    if (program.sheet_path == nullptr || args.empty()) return true;
    const std::optional<SheetFolder> place = sheet_folder_for(args.front(), program.sheet_path);
    if (!place) return true;
    // Every path option of the host's.
    sheet_folder_keep_path(session.options.script_path);
    sheet_folder_keep_path(session.options.save_script_path);
    sheet_folder_keep_paths(session.script);
    if (chdir(place->folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot open the sheet's folder '%s': %s\n", program.name, place->folder.c_str(),
                     std::strerror(errno));
        return false;
    }
    own_name = place->name;
    args.front() = own_name.data();
    return true;
}

// --watch: the sheet the program is about to open, under watch. Without an
// argument, or with a name the program refuses, there is none, and the
// program says so itself. False after saying why on standard error.
bool start_watch(const HostProgram& program, const std::vector<char*>& args, std::unique_ptr<SheetWatch>& watch)
{
    if (program.sheet_path == nullptr || program.reload_key == nullptr || key_by_name(program.reload_key) == nullptr ||
        program.sheet_loads == nullptr || program.sheet_whole == nullptr) {
        std::fprintf(stderr, "%s: --watch: this program has no sheet to watch\n", program.name);
        return false;
    }
    if (args.empty()) return true;
    const std::string path = program.sheet_path(args.front());
    if (path.empty()) return true;
    watch = std::make_unique<SheetWatch>(program.sheet_loads, program.sheet_whole);
    std::string reason;
    if (watch->start(path, reason)) return true;
    std::fprintf(stderr, "%s: --watch: %s\n", program.name, reason.c_str());
    return false;
}

// The keys that reload the program in the state it is in now.
std::vector<Key> reload_keys_now(const HostProgram& program)
{
    const Key& reload_key = *key_by_name(program.reload_key);
    if (program.reload_keys == nullptr) return {reload_key};
    std::vector<Key> keys;
    for (const char* name : program.reload_keys()) {
        const Key* key = key_by_name(name);
        if (key == nullptr) return {reload_key};
        keys.push_back(*key);
    }
    if (keys.empty()) return {reload_key};
    return keys;
}

// ---- the sheet loader, set up for the program and the options

void tell_refused(const char* reason) { std::fprintf(stderr, "%s: %s\n", loader_program, reason); }

void tell_note(const char* text) { std::fprintf(stderr, "%s: %s\n", loader_program, text); }

void remember_colours(const Palette* palette, const uint8_t eight_bits[256][3])
{
    colours_remember_sheet(*palette, eight_bits);
}

// The options the program cannot take, and a grid that starts outside the
// sheet it is about to load (one that does not load, the program reports
// itself). False after saying why on standard error.
bool loader_options_fit(const HostProgram& program, const HostOptions& options, const std::vector<char*>& args)
{
    if (options.panel_colours && !program.has_panel) {
        std::fprintf(stderr, "%s: --panel-colours: %s has no panel\n", program.name, program.name);
        return false;
    }
    if (options.grid.width == 0) return true;
    if (program.tiles.count == 0) {
        std::fprintf(stderr, "%s: --grid: this program has no tiles to fill\n", program.name);
        return false;
    }
    if (args.empty() || program.sheet_path == nullptr) return true;
    const std::string path = program.sheet_path(args.front());
    int64_t width = 0, height = 0;
    if (path.empty() || pcx_picture_size(path.c_str(), &width, &height) != 0) return true;
    if (pcx_grid_starts_inside(&options.grid, width, height)) return true;
    std::fprintf(stderr, "%s: --grid: the first cell starts at (%d, %d), outside %s's %lld x %lld pixels\n",
                 program.name, options.grid.x, options.grid.y, path.c_str(), static_cast<long long>(width),
                 static_cast<long long>(height));
    return false;
}

void set_up_loader(const HostProgram& program, const HostOptions& options)
{
    loader_program = program.name;
    PcxLoadSetup setup = {};
    setup.drawn = program.drawn;
    setup.tiles = program.tiles;
    setup.grid = options.grid;
    setup.panel_colours = options.panel_colours;
    setup.report.refused = tell_refused;
    setup.report.note = tell_note;
    // Every colour widened, as the VGA would: no sheet's own to show.
    if (!options.vga_colours) setup.report.colours = remember_colours;
    pcx_load_setup(&setup);
}

// --save-script: the comment the file starts with, naming what a replay
// must be given again, and the replay's command line.
std::vector<std::string> session_header(const char* program, const HostSession& session,
                                        const std::vector<char*>& args)
{
    const std::vector<std::string> sees = options_program_sees(session.options);
    std::vector<std::string> arguments(args.begin(), args.end());
    // A sheet named like a host option is the program's only after `--`.
    if (std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) { return a.rfind("--", 0) == 0; }))
        arguments.insert(arguments.begin(), "--");
    std::vector<std::string> run = {program}, replay = {program, "--headless"};
    run.insert(run.end(), sees.begin(), sees.end());
    replay.insert(replay.end(), sees.begin(), sees.end());
    replay.insert(replay.end(), {"--script", session.options.save_script_path});
    run.insert(run.end(), arguments.begin(), arguments.end());
    replay.insert(replay.end(), arguments.begin(), arguments.end());
    return {session_command_line(run), "saved by --save-script; replay: " + session_command_line(replay)};
}

// A file that cannot be written is found out before the run, not after the
// session it was to hold. False after saying why on standard error.
bool save_script_writable(const char* program, const std::string& path)
{
    WholeFile file;
    std::string reason;
    const bool writable = file.begin(path, reason);
    file.abandon();
    if (!writable) std::fprintf(stderr, "%s: cannot write script '%s': %s\n", program, path.c_str(), reason.c_str());
    return writable;
}

// The frame a saved session quits at: the last one the run showed, as its
// end came before the next one; after a program that ended by itself, the
// first one it did not show, so that its replay lets the program end by
// itself too, with its own last words and status.
uint64_t session_quit_frame(const RunEnd& end)
{
    const uint64_t shown = pc::frames_shown();
    return end.cause == RunEndCause::ProgramReturned ? shown + 1 : shown;
}

// The machine's input into the session writer from power-on to the run's
// end, where the file is written: the one end every run goes through,
// whichever back end it had and however it ended. A run that could not be
// shown (no display) writes nothing over a file that may be worth keeping.
void save_session(const char* program, const std::string& path, SessionWriter& writer)
{
    pc::input_observe(&writer);
    host_on_run_end([program = std::string(program), path, &writer](RunEnd& end) {
        pc::input_observe(nullptr);
        if (end.cause == RunEndCause::NoDisplay) return;
        std::string reason;
        if (writer.write(path, session_quit_frame(end), reason)) return;
        std::fprintf(stderr, "%s: cannot write script '%s': %s\n", program.c_str(), path.c_str(), reason.c_str());
        end.output_lost = true;
    });
}

void end_at_quit(uint64_t frame) { host_end_run(RunEnd{RunEndCause::Quit, 0, frame}); }

// As at a `quit`, then by the signal; the status stands for it should the
// signal not end the process.
void end_at_signal(int signal, uint64_t frame)
{
    host_end_run(RunEnd{RunEndCause::Signal, 128 + signal, frame, signal});
}

[[noreturn]] void end_process_by(int signal)
{
    std::fflush(stdout);
    std::fflush(stderr);
    signals_end_process(signal);
}

// A signal that came while the run was ending otherwise ends the process
// by that signal all the same: it was sent to end it.
void end_by_late_signal()
{
    if (const int signal = signals_caught()) end_process_by(signal);
}

// The script over the back end. A run the window could not show says so
// itself: a list of the shots it never took would only bury that line.
std::unique_ptr<pc::HostLink> play_script(std::unique_ptr<pc::HostLink> backend, const HostSession& session)
{
    std::unique_ptr<ScriptPlayback> playback =
        play_script_over(std::move(backend), session.script, session.program_name, end_at_quit);
    host_on_run_end([playback = playback.get()](RunEnd& end) {
        playback->run_ending(end.frame, end.cause != RunEndCause::NoDisplay);
        if (playback->output_lost()) end.output_lost = true;
    });
    return playback;
}

pc::MachineConfig machine_config_for(const HostOptions& options)
{
    pc::MachineConfig config;
    config.fpu = !options.no_fpu;
    config.mouse = !options.no_mouse;
    config.paced = !options.headless || options.realtime;
    return config;
}

}  // namespace

int host_main(int argc, char** argv, const HostProgram& program)
{
    HostSession session;
    session.program_name = program.name;
    std::vector<char*> args;
    std::string error;
    const OptionsAction action = options_parse(argc, argv, session.options, args, error);
    // Nobody may read what this run says: a failure shows it in a box too.
    const bool unheard = failure_box_wanted(isatty(STDERR_FILENO) != 0, session.options.headless);
    switch (action) {
    case OptionsAction::Help:
        options_print_help(stdout, program.name, program.arguments);
        return 0;
    case OptionsAction::Version:
        std::printf("%s %s\n", program.name, KTV_VERSION);
        return 0;
    case OptionsAction::Error: {
        const std::string message = std::string(program.name) + ": " + error;
        std::fprintf(stderr, "%s\n", message.c_str());
        if (unheard) failure_box_show(program.name, message);
        return EXIT_HOST_ERROR;
    }
    case OptionsAction::Run: break;
    }
    if (unheard) failure_box_keep(program.name);
    const auto not_run = [](int status) { return host_run_ending(RunEnd{RunEndCause::NotRun, status, 0}); };
    if (!load_script(program.name, session)) return not_run(EXIT_HOST_ERROR);
    session.title = window_title(program.name, args);
    const std::vector<char*> given = args;
    std::string own_name;
    if (!enter_sheet_folder(program, args, session, own_name)) return not_run(EXIT_FAILED);
    if (!loader_options_fit(program, session.options, args)) return not_run(EXIT_HOST_ERROR);
    set_up_loader(program, session.options);
    std::unique_ptr<SheetWatch> watch;
    if (session.options.watch && !start_watch(program, args, watch)) return not_run(EXIT_HOST_ERROR);
    session.program_view = program.view;
    const std::string& save_path = session.options.save_script_path;
    if (!save_path.empty() && !save_script_writable(program.name, save_path)) return not_run(EXIT_HOST_ERROR);
    std::unique_ptr<SessionWriter> saved;
    // The replay is given the sheet as this run was, wherever it is run.
    if (!save_path.empty()) saved = std::make_unique<SessionWriter>(session_header(program.name, session, given));
    session.saved_session = saved.get();

    pc::machine_reset(machine_config_for(session.options));
    std::unique_ptr<pc::HostLink> link =
        session.options.headless ? host_headless_create(session) : host_sdl_create(session);
    if (session.has_script) link = play_script(std::move(link), session);
    if (watch)
        link = watch_over(std::move(link), std::move(watch), [&program] { return reload_keys_now(program); },
                          program.name);
    link = end_on_signal_over(std::move(link), end_at_signal);
    if (saved) save_session(program.name, save_path, *saved);
    pc::host_attach(link.get());
    signals_catch();

    std::string name = program.name;
    std::vector<char*> program_argv;
    program_argv.push_back(name.data());
    program_argv.insert(program_argv.end(), args.begin(), args.end());
    program_argv.push_back(nullptr);
    const int returned = program.entry(int(program_argv.size()) - 1, program_argv.data());

    // A signal the program returned before a retrace could act on ends the
    // run all the same.
    if (const int signal = signals_caught()) end_at_signal(signal, pc::frame_count());
    const int status = host_run_ending(RunEnd{RunEndCause::ProgramReturned, returned, pc::frame_count()});
    pc::host_attach(nullptr);
    link.reset();
    end_by_late_signal();
    std::fflush(stdout);
    return status;
}

void host_on_run_end(RunEnding ending) { run_endings.push_back(std::move(ending)); }

int host_run_ending(RunEnd end)
{
    // Taken off first: an ending that ends the run again finds none left.
    std::vector<RunEnding> endings = std::move(run_endings);
    run_endings.clear();
    for (auto ending = endings.rbegin(); ending != endings.rend(); ++ending) (*ending)(end);
    return run_end_status(end);
}

int run_end_status(const RunEnd& end) { return end.status == 0 && end.output_lost ? EXIT_OUTPUT_LOST : end.status; }

void host_end_run(const RunEnd& end)
{
    const int status = host_run_ending(end);
    if (end.cause == RunEndCause::Signal) end_process_by(end.signal);
    end_by_late_signal();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}
