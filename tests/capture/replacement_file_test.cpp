// Replacement files: the new file takes its target's name whole, with the
// mode the umask gives, under a name no other file has; abandoned, it
// leaves nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/replacement_file.h"
#include "support/child_process.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("replacement"); }

    std::vector<std::string> files() const { return file_names(dir_); }

    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

    static void put(const ReplacementFile& file, const std::string& bytes)
    {
        ASSERT_EQ(write(file.fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    std::string dir_;
};

// Each test has its own process, so the umask set here goes with it.
TEST_F(ReplacementFileTest, TakesTheTargetsNameWithTheModeTheUmaskGives)
{
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        umask(mask);
        ReplacementFile file;
        std::string reason;
        ASSERT_TRUE(file.create(path("t.png"), reason)) << reason;
        EXPECT_EQ(fs::path(file.temporary()).parent_path(), fs::path(dir_));
        put(file, "picture " + std::to_string(mask));
        ASSERT_TRUE(file.finish(reason)) << reason;
        EXPECT_EQ(file_bytes(path("t.png")), "picture " + std::to_string(mask));
        struct stat st {};
        ASSERT_EQ(stat(path("t.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(files(), std::vector<std::string>{"t.png"});
    }
}

// Two at once for one target, and a file left behind under the name the
// next would take: each new file has a name of its own, and the one left
// behind is not touched.
TEST_F(ReplacementFileTest, ANewFileNeverTakesTheNameOfAnother)
{
    std::string reason;
    ReplacementFile first, second;
    ASSERT_TRUE(first.create(path("t.gif"), reason)) << reason;
    const std::string name = first.temporary();
    const size_t dash = name.rfind('-');
    ASSERT_NE(dash, std::string::npos) << name;
    const std::string left = name.substr(0, dash + 1) + std::to_string(std::stoul(name.substr(dash + 1)) + 1);
    write_file(left, "left behind");

    ASSERT_TRUE(second.create(path("t.gif"), reason)) << reason;
    EXPECT_NE(second.temporary(), name);
    EXPECT_NE(second.temporary(), left);
    put(first, "first");
    put(second, "second");
    ASSERT_TRUE(first.finish(reason)) << reason;
    ASSERT_TRUE(second.finish(reason)) << reason;
    EXPECT_EQ(file_bytes(path("t.gif")), "second");
    EXPECT_EQ(file_bytes(left), "left behind");
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(ReplacementFileTest, AbandonedLeavesNothingAndTheOlderFileStands)
{
    write_file(path("old.png"), "older");
    std::string reason;
    ReplacementFile abandoned;
    ASSERT_TRUE(abandoned.create(path("old.png"), reason)) << reason;
    put(abandoned, "newer");
    abandoned.abandon();
    {
        ReplacementFile dropped;
        ASSERT_TRUE(dropped.create(path("old.png"), reason)) << reason;
        put(dropped, "newer");
    }
    EXPECT_EQ(files(), std::vector<std::string>{"old.png"});
    EXPECT_EQ(file_bytes(path("old.png")), "older");
    EXPECT_FALSE(abandoned.finish(reason));

    EXPECT_FALSE(abandoned.create(path("missing/x.png"), reason));
    EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
