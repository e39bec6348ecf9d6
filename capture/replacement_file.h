// Files the host writes that appear whole or not at all (shots,
// recordings): written under a name of their own beside the file they are
// to become, and renamed over it once complete. A reader never finds half
// a file, an older file of the name is replaced whole, and a file that
// fails leaves nothing behind.
#pragma once

#include <string>

class ReplacementFile {
public:
    ReplacementFile() = default;
    // One not finished is abandoned.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates a new file of a name no other file has, beside `target`, open
    // for writing, with the mode any new file gets (0666 less the umask).
    // False with the system's reason; nothing is left behind then.
    bool create(const std::string& target, std::string& reason);

    // The new file's descriptor, -1 once closed or released.
    int fd() const { return fd_; }
    // The descriptor passes to the caller (a stream of fdopen, say), who
    // closes it before finish.
    void release() { fd_ = -1; }
    // The name it is written under until finish.
    const std::string& temporary() const { return temporary_; }

    // Closes the file, unless released, and renames it to the target. False
    // with the system's reason; the new file is removed then.
    bool finish(std::string& reason);

    // Closes and removes the new file, if there is one.
    void abandon();

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};
