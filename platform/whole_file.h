// Files that appear whole or not at all: saves, palette files, shots,
// recordings, the build's generated files. A new file is written under a
// name of its own beside the file it is to become and renamed over it once
// complete, so a reader never finds half a file, an older file of the name
// is replaced whole, and a write that fails leaves the older file as it was
// and nothing else behind.
//
// What a write promises:
// - The target is the path given or, for a symbolic link, the file the
//   links finally name (which need not exist yet): the link stays a link
//   and the file it points to takes the content, as writing through the
//   link would. A loop of links is refused.
// - Only a regular file is replaced. A folder, a FIFO, a device or a socket
//   standing at the target, behind a link or not, is refused, and so is a
//   file we may not write (read-only, another user's, on a read-only file
//   system) or a folder we may not write in. All this is checked before
//   anything is created; a refusal changes nothing.
// - The new file is created exclusively (O_CREAT | O_EXCL, mode 0666), so
//   the kernel gives it the mode the umask allows; the umask is never read
//   by setting it, which would change it for a moment for every thread of
//   the process, SDL's among them. A file it replaces keeps its permission
//   bits and, as far as we may give them, its owner and group.
// - The temporary name is short and hidden, made from a prefix of the
//   target's name and a part no other file has, so it fits the file
//   system's limit whatever the length of the target's name.
// - The data is synced to the disk before the rename, always: after a
//   crash the name holds the older file or the new one, whole. The rename
//   itself is not synced; the older file may come back after a crash.
// - Nothing is left behind on any failure: a write error, a full disk, a
//   sync, a close or a rename that fails.
//
// Reasons are the system's words ("Permission denied") or, where it has
// none, what was refused ("not a regular file"); for a link, the name of
// the file it leads to comes first.
#pragma once

#include <cstddef>
#include <string>

class WholeFile {
public:
    WholeFile() = default;
    // One not committed is abandoned.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Creates the new file beside the file `path` names, open for writing.
    // False with the reason when the target is refused or the file cannot
    // be made; nothing is left behind then. A file already begun is
    // abandoned first.
    bool begin(const std::string& path, std::string& reason);

    // The new file's descriptor, -1 when none is being written.
    int fd() const { return fd_; }

    // A descriptor of the new file of the caller's own, for a stream (say
    // fdopen's for libpng), which the caller closes before commit: what a
    // stream still holds is not in the file. -1 with the reason when the
    // system gives no descriptor.
    int release(std::string& reason);

    // Writes all `size` bytes at the end of the new file. False with the
    // reason; the file is abandoned then.
    bool write(const void* bytes, size_t size, std::string& reason);

    // Syncs and closes the new file and renames it over the target. False
    // with the reason; the new file is removed and the target is as it was.
    bool commit(std::string& reason);

    // Closes and removes the new file, if there is one.
    void abandon();

    // The file the commit replaces, and the name written under until then;
    // both empty when none is being written.
    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }

private:
    std::string target_, temporary_;  // as paths, for people
    std::string name_, temporary_name_;  // in the folder
    int folder_ = -1;  // the target's folder, held from begin to commit
    int fd_ = -1;
};

// Writes `size` bytes as the whole file `path`, as WholeFile writes it.
// False with the reason.
bool whole_file_write(const std::string& path, const void* bytes, size_t size, std::string& reason);
