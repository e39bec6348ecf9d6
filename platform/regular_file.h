// Opening a file to read only when it is a regular file. A FIFO would block
// the open until a writer came, and a device may never end: the open never
// waits (O_NONBLOCK, which means nothing for a regular file), and what it
// opened is kept only when it is a regular file.
#pragma once

#include <cstdio>
#include <string>

// The descriptor, for reading, close-on-exec, never a controlling
// terminal; -1 with the reason: the system's words when the file cannot be
// opened, "Is a directory" for a folder, "not a regular file" for anything
// else (a FIFO, a device, a socket).
int regular_file_open(const char* path, std::string& reason);

// The same as a stream for reading; nullptr with the reason.
std::FILE* regular_file_stream(const char* path, std::string& reason);
