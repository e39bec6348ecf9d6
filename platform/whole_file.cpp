// The folder of the target is held open from begin to commit and every name
// in it is taken relative to it: the rename lands in the folder the checks
// were made in, and a long path to it never makes the temporary's path too
// long.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// As many symbolic links as the kernel follows before it calls it a loop.
constexpr int MAX_LINKS = 40;
// Names taken by files left over (an earlier process of the same id that
// did not get to clean up) are stepped over; past this many, something
// other than chance is at work.
constexpr int CREATE_ATTEMPTS = 100;
// Bytes of the target's name the temporary name shows, so a person who
// finds one left by a crash can tell whose it was.
constexpr size_t NAME_PREFIX = 32;

std::atomic<unsigned> next_number{0};

std::string words(int error) { return std::strerror(error); }

// What a write replaces: the file the path names once links are followed,
// as a folder and a name in it, and what stands there now, if anything.
struct Target {
    std::string path;
    std::string folder, name;
    struct stat existing = {};
    bool exists = false;
};

// The name the symbolic link at `link` holds, as a path from where we
// stand: a relative one is taken from the link's own folder.
bool read_link(const std::string& link, std::string& next, int& error)
{
    char name[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), name, sizeof name);
    if (n <= 0 || size_t(n) == sizeof name) {
        error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    next.assign(name, size_t(n));
    const size_t slash = link.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = link.substr(0, slash + 1) + next;
    return true;
}

// Follows path through its links to the file they finally name, which
// need not exist yet, and looks at what stands there.
bool follow_links(const std::string& path, Target& target, int& error)
{
    target.path = path;
    for (int hops = 0;; ++hops) {
        if (lstat(target.path.c_str(), &target.existing) != 0) {
            target.exists = false;
            error = errno;
            return errno == ENOENT;
        }
        target.exists = true;
        if (!S_ISLNK(target.existing.st_mode)) return true;
        if (hops == MAX_LINKS) {
            // The loop is the path's, wherever we stopped in it.
            target.path = path;
            error = ELOOP;
            return false;
        }
        std::string next;
        if (!read_link(target.path, next, error)) return false;
        target.path = next;
    }
}

void split(Target& target)
{
    const size_t slash = target.path.rfind('/');
    if (slash == std::string::npos) {
        target.folder = ".";
        target.name = target.path;
        return;
    }
    target.folder = slash == 0 ? "/" : target.path.substr(0, slash);
    target.name = target.path.substr(slash + 1);
}

// What keeps a write from replacing the target, before its folder is
// opened: a loop of links, something other than a regular file, a name
// that can only be a folder's. Empty when nothing does.
std::string refusal(const std::string& path, Target& target)
{
    if (path.empty()) return words(ENOENT);
    int error = 0;
    if (!follow_links(path, target, error)) return words(error);
    if (target.exists && S_ISDIR(target.existing.st_mode)) return words(EISDIR);
    if (target.exists && !S_ISREG(target.existing.st_mode)) return "not a regular file";
    split(target);
    if (target.name.empty()) return words(EISDIR);
    return std::string();
}

// .PREFIX.tmpPID-N: hidden, the first bytes of the target's name (cut
// where a character begins), the process id to keep two processes apart,
// N two files of one process. At most 1 + 32 + 4 + 10 + 1 + 10 bytes,
// well within any file system's limit on a name.
std::string temporary_name(const std::string& name)
{
    size_t keep = name.size() < NAME_PREFIX ? name.size() : NAME_PREFIX;
    while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(next_number++);
}

// A new file of a name no other file has, in the folder; -1 with errno.
int create_beside(int folder, const std::string& name, std::string& temporary)
{
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        temporary = temporary_name(name);
        const int fd = openat(folder, temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Only root may give a file away, and only to a group of ours may anyone
// else; what cannot be kept becomes ours, as on any new file.
void keep_owner(int fd, const struct stat& existing)
{
    if (existing.st_uid == geteuid() && existing.st_gid == getegid()) return;
    if (fchown(fd, existing.st_uid, existing.st_gid) == 0) return;
    if (fchown(fd, uid_t(-1), existing.st_gid) == 0) return;
}

// The new file keeps what the user set up on the one it replaces; a file
// that is new has the mode the kernel gave it.
bool keep_attributes(int fd, const Target& target)
{
    if (!target.exists) return true;
    keep_owner(fd, target.existing);
    return fchmod(fd, target.existing.st_mode & 0777) == 0;
}

}  // namespace

WholeFile::~WholeFile() { abandon(); }

bool WholeFile::begin(const std::string& path, std::string& reason)
{
    abandon();
    Target target;
    const std::string refused = refusal(path, target);
    // Behind a link, the file refused is another than the one named.
    const std::string about = target.path == path ? std::string() : target.path + ": ";
    if (!refused.empty()) {
        reason = about + refused;
        return false;
    }
    folder_ = open(target.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A file we may not write is not ours to replace either.
    const bool writable =
        folder_ >= 0 && (!target.exists || faccessat(folder_, target.name.c_str(), W_OK, AT_EACCESS) == 0);
    if (writable) fd_ = create_beside(folder_, target.name, temporary_name_);
    if (fd_ < 0) {
        reason = about + words(errno);
        temporary_name_.clear();
        abandon();
        return false;
    }
    name_ = target.name;
    target_ = target.path;
    temporary_ = target.path.substr(0, target.path.size() - target.name.size()) + temporary_name_;
    if (!keep_attributes(fd_, target)) {
        reason = about + words(errno);
        abandon();
        return false;
    }
    return true;
}

int WholeFile::release(std::string& reason)
{
    if (fd_ < 0) {
        reason = "no file is being written";
        return -1;
    }
    // The caller's own descriptor: this one stays for the sync.
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) reason = words(errno);
    return fd;
}

bool WholeFile::write(const void* bytes, size_t size, std::string& reason)
{
    if (fd_ < 0) {
        reason = "no file is being written";
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd_, next, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = words(n < 0 ? errno : ENOSPC);
            abandon();
            return false;
        }
        next += n;
        size -= size_t(n);
    }
    return true;
}

bool WholeFile::commit(std::string& reason)
{
    if (fd_ < 0) {
        reason = "no file is being written";
        return false;
    }
    int error = fsync(fd_) == 0 ? 0 : errno;
    if (close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && renameat(folder_, temporary_name_.c_str(), folder_, name_.c_str()) != 0) error = errno;
    if (error != 0) {
        reason = words(error);
        abandon();
        return false;
    }
    temporary_name_.clear();
    abandon();
    return true;
}

void WholeFile::abandon()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_name_.empty()) unlinkat(folder_, temporary_name_.c_str(), 0);
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    temporary_name_.clear();
    name_.clear();
    target_.clear();
    temporary_.clear();
}

bool whole_file_write(const std::string& path, const void* bytes, size_t size, std::string& reason)
{
    WholeFile file;
    return file.begin(path, reason) && file.write(bytes, size, reason) && file.commit(reason);
}
