/*
 * Checks the type with fstat on the descriptor already open, so a path replaced meanwhile cannot
 * swap the file tested.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int regular_file_open(const char* path, std::string& reason)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st = {};
    const bool known = fstat(fd, &st) == 0;
    if (known && S_ISREG(st.st_mode)) return fd;
    // The reason is taken before close, which may overwrite errno.
    reason = !known ? std::strerror(errno) : S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    close(fd);
    return -1;
}

std::FILE* regular_file_stream(const char* path, std::string& reason)
{
    const int fd = regular_file_open(path, reason);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        // A failed fdopen leaves the descriptor open; after success the stream owns it and fclose
        // closes both.
        close(fd);
    }
    return file;
}
