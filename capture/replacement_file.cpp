// New files beside their targets. The kernel gives the file its mode from
// the umask as it creates it (O_CREAT with 0666), so the umask is never read
// by setting it, which would change it for a moment for every thread of the
// process, SDL's among them.
#include "capture/replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Names taken by files left over (an earlier process of the same id that
// did not get to clean up) are stepped over; past this many, something
// other than chance is at work.
constexpr int CREATE_ATTEMPTS = 100;

std::atomic<unsigned> next_number{0};

// TARGET.tmpPID-N: the process id keeps two processes apart, N two files of
// one process.
std::string temporary_name(const std::string& target)
{
    return target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(next_number++);
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

bool ReplacementFile::create(const std::string& target, std::string& reason)
{
    abandon();
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        const std::string name = temporary_name(target);
        const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            target_ = target;
            temporary_ = name;
            fd_ = fd;
            return true;
        }
        if (errno != EEXIST) break;
    }
    reason = std::strerror(errno);
    return false;
}

bool ReplacementFile::finish(std::string& reason)
{
    if (temporary_.empty()) {
        reason = "no file is being written";
        return false;
    }
    bool ok = true;
    if (fd_ >= 0 && close(fd_) != 0) {
        reason = std::strerror(errno);
        ok = false;
    }
    fd_ = -1;
    if (ok && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        reason = std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
}

void ReplacementFile::abandon()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}
