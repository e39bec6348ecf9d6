// --watch: see watch.h.
#include "host/watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What an editor's save does to the sheet's name in its folder.
constexpr uint32_t CHANGE_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The end of the folder's watch. inotify drops the watch of a folder
// removed or unmounted itself (IN_IGNORED), but keeps that of a folder
// moved, which the sheet's path no longer leads to.
constexpr uint32_t FOLDER_GONE_EVENTS = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr size_t EVENT_BUFFER_BYTES = 16 * 1024;

int64_t wall_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The folder inotify watches and the sheet's name in it.
void split_path(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
        return;
    }
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
}

// The file a save of the sheet writes: path past its symbolic links, as
// inotify reports a save in the folder and under the name of the file
// written. A path that does not resolve (no file there, a loop of links)
// stands as given; the program then says it cannot load it.
std::string link_target(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    const std::string target = real;
    std::free(real);
    return target;
}

// Why a folder is not watched, as errno says.
std::string cannot_watch(const std::string& folder)
{
    return "cannot watch the folder '" + folder + "': " + std::strerror(errno);
}

class WatchedLink final : public pc::HostLink {
public:
    WatchedLink(std::unique_ptr<pc::HostLink> backend, std::unique_ptr<SheetWatch> watch, ReloadKeys keys,
                std::string program_name)
        : backend_(std::move(backend)), watch_(std::move(watch)), keys_(std::move(keys)),
          program_name_(std::move(program_name))
    {
    }

    void retrace_start(uint64_t frame) override
    {
        backend_->retrace_start(frame);
        give_keys(frame);
        tell_of_losses();
    }

    void display_start(uint64_t frame) override { backend_->display_start(frame); }

    void video_mode_set(uint8_t mode, bool graphics) override { backend_->video_mode_set(mode, graphics); }

private:
    static void push(const ScanBytes& bytes)
    {
        if (bytes.count > 0) pc::kbc_push(bytes.byte, bytes.count);
    }

    // One change a frame: a key goes up in the frame after it went down,
    // and nothing else happens in that frame. The watch is not asked while
    // the keys of a reload are still being given: it would only give them
    // again.
    void give_keys(uint64_t frame)
    {
        if (held_) {
            push(pressing_[next_ - 1].release);
            held_ = false;
            return;
        }
        if (next_ < pressing_.size()) {
            if (frame < next_frame_) return;
        } else {
            if (!watch_->key_due(wall_ms())) return;
            pressing_ = keys_();
            next_ = 0;
            if (pressing_.empty()) return;
        }
        push(pressing_[next_++].make);
        held_ = true;
        next_frame_ = frame + WATCH_KEYS_APART_FRAMES;
    }

    // Saves go unseen until the folder is back: the person should know why.
    void tell_of_losses()
    {
        if (watch_->folder_losses() == losses_told_) return;
        losses_told_ = watch_->folder_losses();
        std::fprintf(stderr,
                     "%s: --watch: the folder '%s' is gone (removed, moved or unmounted); looking for it every %d ms\n",
                     program_name_.c_str(), watch_->folder().c_str(), int(WatchRules::LOOK_AGAIN_MS));
    }

    std::unique_ptr<pc::HostLink> backend_;
    std::unique_ptr<SheetWatch> watch_;
    ReloadKeys keys_;
    std::string program_name_;
    std::vector<Key> pressing_;  // the keys of the reload being given
    size_t next_ = 0;            // the next of them to go down
    uint64_t next_frame_ = 0;    // the frame it goes down at the earliest
    bool held_ = false;          // the last of them went down at the last retrace
    uint64_t losses_told_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- WatchRules

void WatchRules::changed(int64_t now_ms)
{
    state_ = State::Settling;
    last_change_ms_ = now_ms;
    stale_ = checking_;
}

void WatchRules::reloaded()
{
    if (state_ != State::AwaitingReload) return;
    state_ = State::Idle;
    stale_ = checking_;
}

bool WatchRules::key_due(int64_t now_ms, const std::function<bool()>& reads_whole)
{
    return check_due(now_ms) && checked(now_ms, reads_whole());
}

bool WatchRules::check_due(int64_t now_ms)
{
    if (lost_ || checking_) return false;
    switch (state_) {
    case State::Idle: return false;
    case State::Settling:
        if (now_ms - last_change_ms_ < QUIET_MS) return false;
        break;
    case State::AwaitingReload:
        if (now_ms < next_key_ms_) return false;
        break;
    }
    checking_ = true;
    stale_ = false;
    return true;
}

bool WatchRules::checked(int64_t now_ms, bool whole)
{
    if (!checking_) return false;
    checking_ = false;
    if (stale_) return false;
    // A half-written, vanished or refused file would only be refused again
    // at its reload, and one half-written be shown before it is whole.
    if (!whole) {
        state_ = State::Idle;
        return false;
    }
    state_ = State::AwaitingReload;
    next_key_ms_ = now_ms + REPEAT_MS;
    return true;
}

void WatchRules::folder_lost(int64_t now_ms)
{
    lost_ = true;
    state_ = State::Idle;
    stale_ = checking_;
    next_look_ms_ = now_ms;
}

bool WatchRules::look_due(int64_t now_ms)
{
    if (!lost_ || now_ms < next_look_ms_) return false;
    next_look_ms_ = now_ms + LOOK_AGAIN_MS;
    return true;
}

void WatchRules::folder_found(int64_t now_ms)
{
    lost_ = false;
    changed(now_ms);
}

// ---------------------------------------------------------------- SheetWatch

SheetWatch::SheetWatch(uint64_t (*sheet_loads)(), bool (*sheet_whole)(const char* path))
    : sheet_loads_(sheet_loads), check_(sheet_whole)
{
}

SheetWatch::~SheetWatch()
{
    if (fd_ >= 0) close(fd_);
}

bool SheetWatch::start(const std::string& path, std::string& reason)
{
    path_ = path;
    split_path(link_target(path), folder_, name_);
    loads_seen_ = sheet_loads_();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        reason = cannot_watch(folder_);
        return false;
    }
    return watch_folder(reason) && check_.start(reason);
}

bool SheetWatch::watch_folder(std::string& reason)
{
    wd_ = inotify_add_watch(fd_, folder_.c_str(), CHANGE_EVENTS | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd_ < 0) {
        reason = cannot_watch(folder_);
        return false;
    }
    struct stat st {};
    if (stat(folder_.c_str(), &st) == 0) {
        folder_dev_ = uint64_t(st.st_dev);
        folder_ino_ = uint64_t(st.st_ino);
    }
    return true;
}

bool SheetWatch::key_due(int64_t now_ms)
{
    // A load since the last call was the program's. It is taken before the
    // saves read now, which may have come after it: at worst one reload
    // more, never a save left unshown.
    const uint64_t loads = sheet_loads_();
    if (loads != loads_seen_) rules_.reloaded();
    loads_seen_ = loads;
    read_events(now_ms);
    look_for_folder(now_ms);
    // The answer is taken after the saves read now: one that began while
    // the file was being read makes it stale.
    bool whole = false;
    if (check_.take(whole)) return rules_.checked(now_ms, whole);
    if (!check_.busy() && rules_.check_due(now_ms) && !check_.begin(path_)) rules_.checked(now_ms, false);
    return false;
}

// Reads every event queued so far.
void SheetWatch::read_events(int64_t now_ms)
{
    alignas(inotify_event) char buffer[EVENT_BUFFER_BYTES];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Events were lost: any of them may have been a save, or the
            // end of the folder.
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                rules_.changed(now_ms);
                if (!folder_still_watched()) end_folder_watch(now_ms);
                continue;
            }
            // What is still queued from a watch that has ended is past.
            if (event->wd != wd_) continue;
            if ((event->mask & FOLDER_GONE_EVENTS) != 0) {
                end_folder_watch(now_ms);
                continue;
            }
            if (event->len == 0 || name_ != event->name) continue;
            if ((event->mask & CHANGE_EVENTS) != 0) rules_.changed(now_ms);
        }
    }
}

void SheetWatch::end_folder_watch(int64_t now_ms)
{
    if (wd_ < 0) return;
    // A moved folder would go on being watched where the sheet is not;
    // the watch of one removed is gone already, and this does nothing.
    inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    ++losses_;
    rules_.folder_lost(now_ms);
}

bool SheetWatch::folder_still_watched() const
{
    struct stat st {};
    return wd_ >= 0 && stat(folder_.c_str(), &st) == 0 && uint64_t(st.st_dev) == folder_dev_ &&
           uint64_t(st.st_ino) == folder_ino_;
}

// A folder of the name, once there again, is watched and read as a save.
void SheetWatch::look_for_folder(int64_t now_ms)
{
    if (!rules_.look_due(now_ms)) return;
    std::string reason;
    if (watch_folder(reason)) rules_.folder_found(now_ms);
}

std::unique_ptr<pc::HostLink> watch_over(std::unique_ptr<pc::HostLink> backend, std::unique_ptr<SheetWatch> watch,
                                         ReloadKeys keys, const std::string& program_name)
{
    return std::make_unique<WatchedLink>(std::move(backend), std::move(watch), std::move(keys), program_name);
}
