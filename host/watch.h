// --watch: the sheet's folder under inotify, and the rules that turn what
// happens to the sheet into presses of the program's reload keys. The
// programs reload on their own keys already; the host only presses them
// for the person, once a save is over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/save_check.h"
#include "script/keys.h"
#include "platform/machine.h"

// When the key is due, apart from files and clocks: fed with what happened
// to the sheet and when, on any one clock counting milliseconds.
class WatchRules {
public:
    // A save is over once the file has stood still this long.
    static constexpr int64_t QUIET_MS = 200;
    // A program may drop the key (ktv while it records or plays a
    // sequence that does not loop): the keys are given again this often
    // until the program loads the file again.
    static constexpr int64_t REPEAT_MS = 500;
    // A folder no longer watched is looked for this often.
    static constexpr int64_t LOOK_AGAIN_MS = 500;

    // The sheet was written, truncated, replaced, deleted or created.
    void changed(int64_t now_ms);

    // The program loaded the sheet: after a key, its reload.
    void reloaded();

    // Whether the key is due at now_ms. reads_whole is asked just before
    // each key; a file that does not read whole gets none until it changes
    // again.
    bool key_due(int64_t now_ms, const std::function<bool()>& reads_whole);

    // The same in two steps, for a check that takes its time: whether the
    // file is to be checked at now_ms (a check due is taken as begun, and
    // none is due until its answer is in), then its answer, and whether
    // the key is due with it. An answer is stale, and gives no key, when
    // the file changed, the program reloaded or the folder was lost while
    // the check ran: a new save is checked after its own quiet time.
    bool check_due(int64_t now_ms);
    bool checked(int64_t now_ms, bool whole);

    // A key was given and the program has not loaded the file since.
    bool awaiting_reload() const { return state_ == State::AwaitingReload; }

    // The folder's watch ended (the folder removed, moved or unmounted):
    // no save can be seen there, and no key is due, until it is watched
    // again. It is looked for at once, then every LOOK_AGAIN_MS.
    void folder_lost(int64_t now_ms);

    // Whether to look for the lost folder at now_ms; a look due is taken
    // as made.
    bool look_due(int64_t now_ms);

    // The folder is watched again: whatever it holds by now may be a new
    // sheet, so this is a save, with its quiet time and its check.
    void folder_found(int64_t now_ms);

    bool folder_watched() const { return !lost_; }

private:
    enum class State { Idle, Settling, AwaitingReload };
    State state_ = State::Idle;
    bool checking_ = false;
    bool stale_ = false;  // what the check under way answers is past
    int64_t last_change_ms_ = 0;
    int64_t next_key_ms_ = 0;
    bool lost_ = false;
    int64_t next_look_ms_ = 0;
};

// The sheet's folder under inotify, which sees every way an editor saves:
// written in place, truncated and rewritten, a temporary file renamed over
// it, deleted and created again. The program's reload is seen apart, from
// inside the process: inotify would report any reader of the file alike,
// a file manager making a thumbnail as much as the program. A folder that
// goes away (a checkout, a sync tool, a drive unplugged) ends its watch:
// it is watched again once a folder of its name is back. Whether a save is
// whole is asked of a thread of the watch's own, never the one asking.
class SheetWatch {
public:
    // The program's side: how many times it has opened a sheet file, and
    // whether the file at a path holds a whole picture, which the watch's
    // thread asks beside the program.
    SheetWatch(uint64_t (*sheet_loads)(), bool (*sheet_whole)(const char* path));
    SheetWatch(const SheetWatch&) = delete;
    SheetWatch& operator=(const SheetWatch&) = delete;
    ~SheetWatch();

    // Starts watching the folder of the file `path` names, past its
    // symbolic links (saves go to the file they point to), and the thread
    // that checks saves; false with the system's reason.
    bool start(const std::string& path, std::string& reason);

    // Takes in what happened to the sheet since the last call, then says
    // whether the reload key is due at now_ms. A whole picture is one
    // sheet_whole accepts: the check begins at one call and its answer is
    // taken at a later one, after the saves seen by then. The program runs
    // only between calls, on this thread: a sheet it opened between calls,
    // as sheet_loads counts, was its reload.
    bool key_due(int64_t now_ms);

    // A check begun and its answer not yet taken by key_due; whoever steps
    // the watch by hand waits for the answer before asking again.
    bool checking() const { return check_.busy(); }
    void wait_for_check() { check_.wait(); }

    // The folder watched, as start found it.
    const std::string& folder() const { return folder_; }
    // Whether the folder is under watch now, and how many times its watch
    // has ended so far.
    bool watching() const { return rules_.folder_watched(); }
    uint64_t folder_losses() const { return losses_; }

private:
    bool watch_folder(std::string& reason);
    void read_events(int64_t now_ms);
    void end_folder_watch(int64_t now_ms);
    bool folder_still_watched() const;
    void look_for_folder(int64_t now_ms);

    std::string path_;
    std::string folder_;
    std::string name_;  // the name of the file path_ names within its folder
    uint64_t (*sheet_loads_)();
    SaveCheck check_;
    int fd_ = -1;
    int wd_ = -1;                           // the folder's watch; -1 while lost
    uint64_t folder_dev_ = 0, folder_ino_ = 0;  // the folder that watch is on
    uint64_t loads_seen_ = 0;  // sheet_loads after the last call
    uint64_t losses_ = 0;
    WatchRules rules_;
};

// The keys that make the program load its sheet again in the state it is
// in now, in the order they are pressed; asked when a reload is due.
using ReloadKeys = std::function<std::vector<Key>()>;

// A program's key is read by whichever of its loops runs, and a one-shot
// key pressed while the loop it is meant for has not begun is lost: the
// keys of one reload go down this many frames apart. ktv, stopped in a
// playback, shows the last tile's frame, the stop button's flash and a
// pass of its main loop before that loop reads keys; reloaded, the reload
// button's frame, the fade's and a pass again.
constexpr uint64_t WATCH_KEYS_APART_FRAMES = 6;

// The back end with the watch over it: when a reload is due its keys go to
// the machine at the start of a retrace, after the back end's own input,
// each released at the start of the next, as a person's quick press, the
// next one WATCH_KEYS_APART_FRAMES after the one before. When the folder's
// watch ends the person is told once, on standard error, with the
// program's name.
std::unique_ptr<pc::HostLink> watch_over(std::unique_ptr<pc::HostLink> backend, std::unique_ptr<SheetWatch> watch,
                                         ReloadKeys keys, const std::string& program_name);
