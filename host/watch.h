// --watch: the sheet's folder under inotify, and the rules that turn what
// happens to the sheet into presses of the program's reload key. The
// programs reload on that key already; the host only presses it for the
// person, once a save is over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/keys.h"
#include "platform/machine.h"

// When the key is due, apart from files and clocks: fed with what happened
// to the sheet and when, on any one clock counting milliseconds.
class WatchRules {
public:
    // A save is over once the file has stood still this long.
    static constexpr int64_t QUIET_MS = 200;
    // A program may drop the key (ktv while it plays a sequence): it is
    // given again this often until the program opens the file.
    static constexpr int64_t REPEAT_MS = 500;

    // The sheet was written, truncated, replaced, deleted or created.
    void changed(int64_t now_ms);

    // Someone opened the sheet: after a key, the program loading it again.
    void opened();

    // Whether the key is due at now_ms. reads_whole is asked just before
    // each key; a file that does not read whole gets none until it changes
    // again.
    bool key_due(int64_t now_ms, const std::function<bool()>& reads_whole);

    // A key was given and the program has not opened the file since.
    bool awaiting_reload() const { return state_ == State::AwaitingReload; }

private:
    enum class State { Idle, Settling, AwaitingReload };
    State state_ = State::Idle;
    int64_t last_change_ms_ = 0;
    int64_t next_key_ms_ = 0;
};

// The sheet's folder under inotify, which sees every way an editor saves:
// written in place, truncated and rewritten, a temporary file renamed over
// it, deleted and created again.
class SheetWatch {
public:
    SheetWatch() = default;
    SheetWatch(const SheetWatch&) = delete;
    SheetWatch& operator=(const SheetWatch&) = delete;
    ~SheetWatch();

    // Starts watching the folder of `path`; false with the system's reason.
    bool start(const std::string& path, std::string& reason);

    // Takes in what happened to the sheet since the last call, then says
    // whether the reload key is due at now_ms. A whole picture is one
    // pcx_check_whole accepts.
    bool key_due(int64_t now_ms);

private:
    void read_events(int64_t now_ms, bool own_open_pending);

    std::string path_;
    std::string name_;  // the sheet's name within its folder
    int fd_ = -1;
    WatchRules rules_;
};

// The back end with the watch over it: when the key is due it goes to the
// machine at the start of that retrace, after the back end's own input,
// and is released at the start of the next, as a person's quick press.
std::unique_ptr<pc::HostLink> watch_over(std::unique_ptr<pc::HostLink> backend, std::unique_ptr<SheetWatch> watch,
                                         const Key& key);
