// --save-script headless: the input a script gave the program, saved as a
// script of its own; the saved script played again gives the same frames,
// the same words and the same ending as the script that made it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/viewer_model.h"
#include "support/child_process.h"
#include "support/png_read.h"
#include "support/saved_session.h"

namespace e2e {
namespace {

// ktv: a sequence recorded with keys and a click, played, looped and sped
// up and down with keys held and repeated, the pointer moved about, and Esc.
const char* const KTV_SESSION =
    "at 40\nmouse move 40 40\nkey tap rbracket\n"
    "at 42\nkey tap q\nat 44\nkey tap w\nat 46\nkey tap e\nat 48\nkey tap r\nclick 185 150\n"
    "at 51\nkey tap w\n"
    "at 53\nkey tap lbracket\n"
    "at 55\nkey tap p\n"
    "at 58\nkey tap capslock\n"
    "at 78\nkey down equals\n"
    "at 83\nkey repeat equals\n"
    "at 84\nkey repeat equals\n"
    "at 85\nkey up equals\n"
    "at 87\nkey tap kp_plus\nmouse move 300 10\n"
    "at 117\nkey tap minus\n"
    "at 142\nkey tap home\n"
    "at 172\nkey tap lbracket\n"
    "at 177\nkey tap esc\n"
    "at 237\n";

// kinetta: tiles by key in its unchained mode, a key it has no use for, a
// key held and repeated, Esc. (Scripts of `at` lines only, as saved ones
// are, take their shots in the same way.)
const char* const KINETTA_SESSION =
    "at 10\nkey tap q\nat 13\nkey tap w\nat 16\nkey tap 1\nkey tap f5\nat 20\nkey down e\n"
    "at 22\nkey repeat e\nkey up e\nat 25\nkey tap esc\nat 55\n";

struct Session {
    const char* program;
    std::vector<std::string> options;
    const char* script;
    int frames;  // the program has ended by then
};

// The program run headless in a folder of its own with a copy of the sheet,
// a shot of every other frame added to its script.
ChildResult run_shooting(const std::string& dir, const Session& session, const std::string& script,
                         const std::vector<std::string>& more)
{
    write_file(dir + "/sheet.pcx", pcx_fixture_bytes(test_sheet(512, 384)));
    std::map<uint64_t, std::vector<std::string>> shots;
    for (int f = 1; f <= session.frames; f += 2) shots[uint64_t(f)] = {"shot f" + std::to_string(f) + ".png"};
    write_file(dir + "/script.txt", session_with(script, shots));
    std::vector<std::string> argv = {session.program, "--headless"};
    argv.insert(argv.end(), session.options.begin(), session.options.end());
    argv.insert(argv.end(), {"--script", "script.txt"});
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back("sheet.pcx");
    ChildOptions child;
    child.working_dir = dir;
    child.timeout_s = 60;
    return run_child(argv, child);
}

TEST(SavedSession, ReplaysHeadlessAsTheScriptThatMadeIt)
{
    const Session sessions[] = {
        {KTV_BIN, {}, KTV_SESSION, 240},
        {KINETTA_BIN, {"--no-fpu"}, KINETTA_SESSION, 30},
    };
    for (const Session& session : sessions) {
        const std::string name = std::string(session.program).substr(std::string(session.program).rfind('/') + 1);
        SCOPED_TRACE(name);
        const std::string first = make_temp_dir("saved_" + name), again = make_temp_dir("replayed_" + name);
        const ChildResult made = run_shooting(first, session, session.script, {"--save-script", "saved.txt"});
        const std::string saved = file_bytes(first + "/saved.txt");
        ASSERT_NE(saved, "") << made.err;
        std::string command = name;
        for (const std::string& o : session.options) command += " " + o;
        EXPECT_EQ(saved.substr(0, saved.find('\n')), "# " + command + " sheet.pcx");
        EXPECT_EQ(saved.find("shot"), std::string::npos) << "shots are no input";
        const ChildResult replayed = run_shooting(again, session, saved, {});

        EXPECT_EQ(replayed.status, made.status) << replayed.err;
        EXPECT_EQ(replayed.out, made.out);
        EXPECT_EQ(replayed.err, made.err);
        int compared = 0;
        for (int f = 1; f <= session.frames; f += 2) {
            const std::string shot = file_bytes(first + "/f" + std::to_string(f) + ".png");
            if (shot.empty()) continue;  // after the program's end
            EXPECT_EQ(file_bytes(again + "/f" + std::to_string(f) + ".png"), shot) << "frame " << f;
            ++compared;
        }
        EXPECT_GT(compared, 10);
    }
}

// The saved session quits where the run ended: at the frame of a script's
// `quit`, at the last frame of a headless script that ran out, with the
// program still running (status 3, where the replay quits with 0).
TEST(SavedSession, QuitsAtTheLastFrameTheRunShowed)
{
    const struct {
        const char* script;
        int shots_to;  // the script's last frame, in the ran-out case
        int status;
        const char* ending;
    } cases[] = {
        {"at 20\nkey tap 2\nat 30\nquit\nat 50\n", 40, 0, "\nat 30\nquit\n"},
        {"at 20\nkey tap 2\n", 25, 3, "\nat 25\nquit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const Session session{KTV_BIN, {"--no-mouse"}, c.script, c.shots_to};
        const std::string first = make_temp_dir("quit_saved"), again = make_temp_dir("quit_replayed");
        const ChildResult made = run_shooting(first, session, c.script, {"--save-script", "saved.txt"});
        EXPECT_EQ(made.status, c.status) << made.err;
        const std::string saved = file_bytes(first + "/saved.txt");
        EXPECT_EQ(saved.substr(saved.rfind("\nat ")), c.ending) << saved;
        const ChildResult replayed = run_shooting(again, session, saved, {});
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        for (int f = 1; f <= session.frames; f += 2)
            EXPECT_EQ(file_bytes(again + "/f" + std::to_string(f) + ".png"),
                      file_bytes(first + "/f" + std::to_string(f) + ".png"))
                << "frame " << f;
    }
}

// ktv on the wall clock with --save-script, in a folder of its own holding
// the sheet and the script, while the test acts once the shot of frame
// `act_at` is there.
ChildResult run_acting(const std::string& dir, const std::string& script, const std::string& save, int act_at,
                       const std::function<void(int pid)>& act)
{
    write_file(dir + "/sheet.pcx", pcx_fixture_bytes(test_sheet(512, 384)));
    write_file(dir + "/script.txt", script);
    ChildOptions child;
    child.working_dir = dir;
    child.timeout_s = 60;
    return run_child_meanwhile({KTV_BIN, "--headless", "--realtime", "--script", "script.txt", "--save-script", save,
                                "sheet.pcx"},
                               child, [&](int pid) {
                                   EXPECT_TRUE(wait_for_file(dir + "/f" + std::to_string(act_at) + ".png", 30)) << dir;
                                   act(pid);
                               });
}

// A run ended by a signal saves its session too, quitting at the last frame
// it showed, which its replay shows again.
TEST(SavedSession, IsWrittenWhenASignalEndsTheRun)
{
    const std::string first = make_temp_dir("saved_signalled"), again = make_temp_dir("replayed_signalled");
    std::map<uint64_t, std::vector<std::string>> shots;
    for (int f = 1; f <= 200; ++f) shots[uint64_t(f)] = {"shot f" + std::to_string(f) + ".png"};
    const std::string script = session_with("at 30\nkey tap 2\nat 40\nkey tap w\nat 100000\n", shots);
    const ChildResult made = run_acting(first, script, "saved.txt", 45, [](int pid) { kill(pid, SIGTERM); });
    EXPECT_EQ(made.signal, SIGTERM) << made.err;
    int last = 0;
    while (!file_bytes(first + "/f" + std::to_string(last + 1) + ".png").empty()) ++last;
    ASSERT_LT(last, 200) << "the signal came too late for the test";
    const std::string saved = file_bytes(first + "/saved.txt");
    EXPECT_EQ(saved.substr(saved.rfind("\nat ")), "\nat " + std::to_string(last) + "\nquit\n") << saved;

    write_file(again + "/sheet.pcx", pcx_fixture_bytes(test_sheet(512, 384)));
    write_file(again + "/script.txt", session_with(saved, shots));
    ChildOptions child;
    child.working_dir = again;
    const ChildResult replayed = run_child({KTV_BIN, "--headless", "--script", "script.txt", "sheet.pcx"}, child);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    for (int f = 1; f <= last + 1; ++f)
        EXPECT_EQ(file_bytes(again + "/f" + std::to_string(f) + ".png"), file_bytes(first + "/f" + std::to_string(f) + ".png"))
            << "frame " << f;
}

// A folder that goes away during the run: the session cannot be written,
// which is said, and the run that would have ended with 0 ends with 4.
TEST(SavedSession, ThatCannotBeWrittenAtTheEndIsToldAndTheStatusIsFour)
{
    const std::string dir = make_temp_dir("saved_lost");
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
    const ChildResult made = run_acting(dir, "at 10\nshot f10.png\nat 40\nquit\n", "out/saved.txt", 10,
                                        [&](int) { EXPECT_EQ(rmdir((dir + "/out").c_str()), 0); });
    EXPECT_EQ(made.status, 4);
    EXPECT_EQ(made.err, panel_note("sheet.pcx") + "ktv: cannot write script 'out/saved.txt': No such file or directory\n");
}

}  // namespace
}  // namespace e2e
