// Opening only regular files: anything else is refused with its reason,
// without waiting on a FIFO and without keeping a descriptor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/regular_file.h"
#include "support/child_process.h"

namespace {

// Opens paths through regular_file_open and regular_file_stream and checks both outcomes: a stream
// that can be read, or -1 or null with the reason as text. Symbolic links are judged by what they
// lead to. The refusal test compares the number of entries in /proc/self/fd before and after, so a
// descriptor left open by either call shows up as a difference.
size_t open_fd_count() { return file_names("/proc/self/fd").size(); }

TEST(RegularFile, OpensARegularFileForReading)
{
    const std::string dir = make_temp_dir("regular");
    write_file(dir + "/file", "bytes");
    // The relative target is resolved from the link's own directory, so the test does not depend
    // on the working directory.
    ASSERT_EQ(symlink("file", (dir + "/link").c_str()), 0);
    for (const std::string& path : {dir + "/file", dir + "/link"}) {
        SCOPED_TRACE(path);
        std::string reason;
        std::FILE* stream = regular_file_stream(path.c_str(), reason);
        ASSERT_NE(stream, nullptr) << reason;
        // Zero-filled and longer than the 5 bytes read, so the contents end in a terminator for
        // the string comparison.
        char bytes[8] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 5u);
        EXPECT_STREQ(bytes, "bytes");
        std::fclose(stream);
    }
}

TEST(RegularFile, RefusesAnythingElseWithItsReason)
{
    const std::string dir = make_temp_dir("regular");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("fifo", (dir + "/link").c_str()), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir, "Is a directory"},
        {dir + "/fifo", "not a regular file"},
        {dir + "/link", "not a regular file"},
        {dir + "/missing", "No such file or directory"},
    };
    alarm(10);  // a FIFO that blocked the open would hang here
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t fds = open_fd_count();
        std::string reason;
        EXPECT_EQ(regular_file_open(c.path.c_str(), reason), -1);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(regular_file_stream(c.path.c_str(), reason), nullptr);
        EXPECT_EQ(open_fd_count(), fds);
    }
    // Cancels the pending alarm, whose signal would otherwise end the process during a later test.
    alarm(0);
}

}  // namespace
