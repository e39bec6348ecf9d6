// --watch: see watch.h.
#include "host/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// What an editor's save does to the sheet's name in its folder.
constexpr uint32_t CHANGE_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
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

class WatchedLink final : public pc::HostLink {
public:
    WatchedLink(std::unique_ptr<pc::HostLink> backend, std::unique_ptr<SheetWatch> watch, const Key& key)
        : backend_(std::move(backend)), watch_(std::move(watch)), key_(key)
    {
    }

    void retrace_start(uint64_t frame) override
    {
        backend_->retrace_start(frame);
        if (releasing_) {
            push(key_.release);
            releasing_ = false;
        } else if (watch_->key_due(wall_ms())) {
            push(key_.make);
            releasing_ = true;
        }
    }

    void display_start(uint64_t frame) override { backend_->display_start(frame); }

    void video_mode_set(uint8_t mode, bool graphics) override { backend_->video_mode_set(mode, graphics); }

private:
    static void push(const ScanBytes& bytes)
    {
        if (bytes.count > 0) pc::kbc_push(bytes.byte, bytes.count);
    }

    std::unique_ptr<pc::HostLink> backend_;
    std::unique_ptr<SheetWatch> watch_;
    Key key_;
    bool releasing_ = false;  // the key went down at the last retrace
};

}  // namespace

// ---------------------------------------------------------------- WatchRules

void WatchRules::changed(int64_t now_ms)
{
    state_ = State::Settling;
    last_change_ms_ = now_ms;
}

void WatchRules::reloaded()
{
    if (state_ == State::AwaitingReload) state_ = State::Idle;
}

bool WatchRules::key_due(int64_t now_ms, const std::function<bool()>& reads_whole)
{
    switch (state_) {
    case State::Idle: return false;
    case State::Settling:
        if (now_ms - last_change_ms_ < QUIET_MS) return false;
        break;
    case State::AwaitingReload:
        if (now_ms < next_key_ms_) return false;
        break;
    }
    // A half-written or vanished file would end the program at its reload.
    if (!reads_whole()) {
        state_ = State::Idle;
        return false;
    }
    state_ = State::AwaitingReload;
    next_key_ms_ = now_ms + REPEAT_MS;
    return true;
}

// ---------------------------------------------------------------- SheetWatch

SheetWatch::SheetWatch(uint64_t (*sheet_loads)(), bool (*sheet_whole)(const char* path))
    : sheet_loads_(sheet_loads), sheet_whole_(sheet_whole)
{
}

SheetWatch::~SheetWatch()
{
    if (fd_ >= 0) close(fd_);
}

bool SheetWatch::start(const std::string& path, std::string& reason)
{
    path_ = path;
    std::string folder;
    split_path(link_target(path), folder, name_);
    loads_seen_ = sheet_loads_();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), CHANGE_EVENTS | IN_ONLYDIR) < 0) {
        reason = "cannot watch the folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool SheetWatch::key_due(int64_t now_ms)
{
    // A load since the last call was the program's. It is taken before the
    // saves read now, which may have come after it: at worst one reload
    // more, never a save left unshown.
    if (sheet_loads_() != loads_seen_) rules_.reloaded();
    read_events(now_ms);
    bool checked = false;
    const bool due = rules_.key_due(now_ms, [this, &checked] {
        checked = true;
        return sheet_whole_(path_.c_str());
    });
    // The check may open the file too, and is no reload.
    loads_seen_ = sheet_loads_();
    if (!checked) return due;
    read_events(now_ms);
    // A save that began while the file was being read takes the key back.
    return due && rules_.awaiting_reload();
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
            // Events were lost: any of them may have been a save.
            if ((event->mask & IN_Q_OVERFLOW) != 0) rules_.changed(now_ms);
            if (event->len == 0 || name_ != event->name) continue;
            if ((event->mask & CHANGE_EVENTS) != 0) rules_.changed(now_ms);
        }
    }
}

std::unique_ptr<pc::HostLink> watch_over(std::unique_ptr<pc::HostLink> backend, std::unique_ptr<SheetWatch> watch,
                                         const Key& key)
{
    return std::make_unique<WatchedLink>(std::move(backend), std::move(watch), key);
}
