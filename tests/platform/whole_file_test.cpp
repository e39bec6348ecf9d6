// Whole files: what each kind of target becomes, what is refused and left
// as it was, and that no failure leaves a temporary file behind. Each test
// makes a folder of its own; real device nodes are never written to, only
// /dev/null's type is read to make one like it.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "support/child_process.h"
#include "support/ordinary_user.h"
#include "support/png_read.h"

namespace {

// Writes files through the whole-file code, which builds the new content under a temporary name
// and then puts it in place of the target, and checks both the outcome and what is left in the
// folder. Table cases pair a setup, a path, an expected refusal and a check, and run as the
// current user or, where permissions matter, as an ordinary user in a child process. Later tests
// drive the object itself through begin, write and commit, and break that sequence at different
// points. Old and new content differ in length and text, so a check can tell a kept file from a
// replaced one.
const std::string OLD = "old";
const std::string NEW = "new content";

// Uses lstat, so a link is seen as itself and not as what it names. The structure starts zeroed: a
// path that does not exist gives mode 0, which is no type of file, and the callers rely on that.
mode_t mode_of(const std::string& path)
{
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

// readlink adds no terminating zero, so the string is built from the length it returns. Anything
// that is not a link gives an empty string.
std::string link_of(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n < 0 ? std::string() : std::string(target, size_t(n));
}

void make_file(const std::string& path, mode_t mode)
{
    write_file(path, OLD);
    // chmod sets the exact bits, whereas a mode given at creation would be cut by the umask.
    chmod(path.c_str(), mode);
}

// Whatever the result, no temporary file is left in the folder or the one
// below it.
void expect_no_temporary(const std::string& dir)
{
    for (const std::string& folder : {dir, dir + "/sub"}) {
        // Most cases have no sub folder; its mode is then 0 and it is skipped.
        if (!S_ISDIR(mode_of(folder))) continue;
        for (const std::string& name : file_names(folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

struct Outcome {
    bool written;
    std::string reason;
};

Outcome write_new(const std::string& path)
{
    std::string reason;
    const bool written = whole_file_write(path, NEW.data(), NEW.size(), reason);
    return {written, reason};
}

// The same, as the ordinary user in a child; the reason comes back through
// a page the two processes share.
Outcome write_new_as(const OrdinaryUser& user, const std::string& path)
{
    constexpr size_t PAGE = 4096;
    // A shared anonymous mapping stays common to parent and child after a fork, where an ordinary
    // string changed in the child would be lost. It starts zeroed, so it reads as an empty text if
    // the child never gets to write a reason.
    void* page = mmap(nullptr, PAGE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return {false, "no shared page"};
    char* text = static_cast<char*>(page);
    const int result = as_user(user, [&] {
        const Outcome outcome = write_new(path);
        // A reason longer than the page is cut, but it still ends in a zero that the parent can
        // rely on.
        std::snprintf(text, PAGE, "%s", outcome.reason.c_str());
        return outcome.written ? 0 : -1;
    });
    // The text is copied into the outcome here, before the page is unmapped.
    const Outcome outcome = {result == 0, result == -2 ? "the child did not run as the user" : text};
    munmap(page, PAGE);
    return outcome;
}

bool ends_with(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned and would wrap when the text
    // is shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The setup and check are plain function pointers, so their lambdas can capture nothing and get
// everything through the folder's name. Only the end of a refusal is compared, as a reason may
// begin with the path of a temporary folder that differs from run to run.
struct TargetCase {
    const char* name;
    void (*setup)(const std::string& dir);
    std::string path;     // in dir
    const char* refused;  // the reason's end when the write is refused; nullptr when it is written
    void (*check)(const std::string& dir);
};

// The caller does the setup and the write, because the cases for the ordinary user have to hand
// the folder over between the two. The check and the search for temporaries run after a refusal as
// well as after a success.
void run_case(const TargetCase& c, const std::string& dir, const Outcome& outcome)
{
    if (c.refused == nullptr) {
        EXPECT_TRUE(outcome.written) << outcome.reason;
    } else {
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(ends_with(outcome.reason, c.refused)) << outcome.reason;
    }
    c.check(dir);
    expect_no_temporary(dir);
}

const TargetCase anyones_cases[] = {
    {"a new file takes the name, with the mode the umask gives", [](const std::string&) {}, "x", nullptr,
     [](const std::string& dir) {
         EXPECT_EQ(file_bytes(dir + "/x"), NEW);
         // 0644 is 0666 less the umask of 022 that the test sets before it runs the cases.
         EXPECT_EQ(mode_of(dir + "/x") & 07777, 0644u);
         EXPECT_EQ(file_names(dir), std::vector<std::string>{"x"});
     }},
    {"a private file stays private", [](const std::string& dir) { make_file(dir + "/x", 0600); }, "x", nullptr,
     [](const std::string& dir) {
         EXPECT_EQ(file_bytes(dir + "/x"), NEW);
         EXPECT_EQ(mode_of(dir + "/x") & 07777, 0600u);
     }},
    {"a link stays a link, and the file it names takes the content",
     [](const std::string& dir) {
         mkdir((dir + "/sub").c_str(), 0755);
         make_file(dir + "/sub/real", 0640);
         // The link's text is relative, so it has to be resolved from the folder that holds the
         // link and not from the current directory.
         symlink("sub/real", (dir + "/x").c_str());
     },
     "x", nullptr,
     [](const std::string& dir) {
         EXPECT_EQ(link_of(dir + "/x"), "sub/real");
         EXPECT_EQ(file_bytes(dir + "/sub/real"), NEW);
         EXPECT_EQ(mode_of(dir + "/sub/real") & 07777, 0640u);
         // With the target in sub, a leftover temporary would show up as a second name here.
         EXPECT_EQ(file_names(dir + "/sub"), std::vector<std::string>{"real"});
     }},
    {"a dangling link makes the file it names", [](const std::string& dir) { symlink("new", (dir + "/x").c_str()); },
     "x", nullptr,
     [](const std::string& dir) {
         EXPECT_EQ(link_of(dir + "/x"), "new");
         EXPECT_TRUE(S_ISREG(mode_of(dir + "/new")));
         EXPECT_EQ(file_bytes(dir + "/new"), NEW);
     }},
    {"a loop of links is refused",
     [](const std::string& dir) {
         symlink("y", (dir + "/x").c_str());
         symlink("x", (dir + "/y").c_str());
     },
     "x", "Too many levels of symbolic links",
     [](const std::string& dir) {
         EXPECT_EQ(link_of(dir + "/x"), "y");
         EXPECT_EQ(link_of(dir + "/y"), "x");
         // Just the two links: the refusal made no file beside them.
         EXPECT_EQ(file_names(dir).size(), 2u);
     }},
    {"a folder is refused", [](const std::string& dir) { mkdir((dir + "/x").c_str(), 0755); }, "x", "Is a directory",
     [](const std::string& dir) {
         EXPECT_TRUE(S_ISDIR(mode_of(dir + "/x")));
         EXPECT_TRUE(file_names(dir + "/x").empty());
     }},
    {"a FIFO is refused without waiting for a reader",
     [](const std::string& dir) { mkfifo((dir + "/x").c_str(), 0666); }, "x", "not a regular file",
     [](const std::string& dir) { EXPECT_TRUE(S_ISFIFO(mode_of(dir + "/x"))); }},
    {"a link to a FIFO is refused, and the reason names the FIFO",
     [](const std::string& dir) {
         mkfifo((dir + "/fifo").c_str(), 0666);
         symlink("fifo", (dir + "/x").c_str());
     },
     "x", "/fifo: not a regular file",
     [](const std::string& dir) {
         EXPECT_TRUE(S_ISFIFO(mode_of(dir + "/fifo")));
         EXPECT_EQ(link_of(dir + "/x"), "fifo");
     }},
    {"a folder that is not there", [](const std::string&) {}, "missing/x", "No such file or directory",
     [](const std::string& dir) { EXPECT_TRUE(file_names(dir).empty()); }},
    // The temporary name must not be the one that makes a legal name too long.
    {"a name of 254 bytes", [](const std::string&) {}, std::string(254, 'n'), nullptr,
     [](const std::string& dir) { EXPECT_EQ(file_bytes(dir + "/" + std::string(254, 'n')), NEW); }},
    {"a name of NAME_MAX bytes replacing a file",
     [](const std::string& dir) { make_file(dir + "/" + std::string(NAME_MAX, 'm'), 0644); },
     std::string(NAME_MAX, 'm'), nullptr,
     [](const std::string& dir) { EXPECT_EQ(file_bytes(dir + "/" + std::string(NAME_MAX, 'm')), NEW); }},
};

TEST(WholeFile, EachKindOfTargetIsWrittenOrRefusedAndKept)
{
    // The umask belongs to the whole process and is not put back, so it also holds for the tests
    // that run after this one.
    umask(022);
    // If something does block, SIGALRM ends the whole test program after ten seconds; the alarm is
    // cancelled once all cases are through.
    alarm(10);  // a FIFO opened for writing would wait here for a reader
    for (const TargetCase& c : anyones_cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir("whole");
        c.setup(dir);
        run_case(c, dir, write_new(dir + "/" + c.path));
    }
    alarm(0);
}

// What a user may not write, as that user: root writes anything.
const TargetCase users_cases[] = {
    {"a read-only file is refused and kept", [](const std::string& dir) { make_file(dir + "/x", 0444); }, "x",
     "Permission denied",
     [](const std::string& dir) {
         EXPECT_EQ(file_bytes(dir + "/x"), OLD);
         EXPECT_EQ(mode_of(dir + "/x") & 07777, 0444u);
     }},
    {"a file in a read-only folder is refused and kept",
     [](const std::string& dir) {
         mkdir((dir + "/sub").c_str(), 0755);
         make_file(dir + "/sub/x", 0644);
         // The folder is closed only after the file has been made in it, since mode 0555 would
         // keep an ordinary user from creating anything there.
         chmod((dir + "/sub").c_str(), 0555);
     },
     "sub/x", "Permission denied",
     [](const std::string& dir) {
         EXPECT_EQ(file_bytes(dir + "/sub/x"), OLD);
         EXPECT_EQ(file_names(dir + "/sub"), std::vector<std::string>{"x"});
     }},
};

TEST(WholeFile, WhatTheUserMayNotWriteIsRefusedAndKept)
{
    const OrdinaryUser user = ordinary_user();
    if (!user.available) GTEST_SKIP() << user.why_not;
    for (const TargetCase& c : users_cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir("whole");
        c.setup(dir);
        // The setup ran as the user of the test program, so the folder is handed over before the
        // child tries its write.
        ASSERT_TRUE(give_to(user, dir));
        run_case(c, dir, write_new_as(user, dir + "/" + c.path));
    }
}

TEST(WholeFile, ADeviceNodeIsRefusedAndKept)
{
    if (geteuid() != 0) GTEST_SKIP() << "making a device node takes root";
    struct stat null_device = {};
    // stat supplies the device number of the real node, and the copy made from it behaves like
    // /dev/null.
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    const std::string dir = make_temp_dir("whole");
    const std::string node = dir + "/null";
    // Even root may be denied this, in a container for example, and then the test is skipped, not
    // failed.
    if (mknod(node.c_str(), S_IFCHR | 0666, null_device.st_rdev) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    ASSERT_EQ(symlink("null", (dir + "/link").c_str()), 0);
    // Behind the link, the reason names the node.
    for (const std::string& path : {node, dir + "/link"}) {
        SCOPED_TRACE(path);
        const Outcome outcome = write_new(path);
        EXPECT_FALSE(outcome.written);
        // A path that is the node itself gets the bare reason. Through the link the reason starts
        // with the node's path, as the caller only knows the link.
        EXPECT_EQ(outcome.reason, path == node ? "not a regular file" : node + ": not a regular file");
        struct stat st = {};
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        // Still being a character device is not enough: an equal device number shows it is the
        // same kind of node as before.
        EXPECT_EQ(st.st_rdev, null_device.st_rdev);
        EXPECT_EQ(link_of(dir + "/link"), "null");
        EXPECT_EQ(file_names(dir), (std::vector<std::string>{"link", "null"}));
    }
}

TEST(WholeFile, AFileReplacedByRootKeepsItsOwner)
{
    const OrdinaryUser user = ordinary_user();
    if (geteuid() != 0 || !user.available) GTEST_SKIP() << "giving a file to its owner again takes root";
    const std::string path = make_temp_dir("whole") + "/x";
    make_file(path, 0640);
    // The file starts out with another owner than the root process that replaces it. A new file
    // made by root would belong to root, so the old owner and group have to be carried over.
    ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0);
    EXPECT_TRUE(write_new(path).written);
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.uid);
    EXPECT_EQ(st.st_gid, user.gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(file_bytes(path), NEW);
}

// ---------------------------------------------------------------- failures on the way

TEST(WholeFile, AWriteThatFailsLeavesNothingAndTheOlderFileStands)
{
    const std::string dir = make_temp_dir("whole");
    const std::string path = dir + "/x";
    make_file(path, 0644);
    // The file size limit cuts the write short, as a full disk would; the
    // signal it would raise is ignored so that the write simply fails.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered, so the process may raise it again to the saved value without
    // privilege. The older file was written before this, while there was no such limit.
    rlimit lowered = saved;
    lowered.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &lowered);
    // NEW is 11 bytes and the limit is 4, so the content cannot be written whole and the system
    // reports EFBIG.
    const Outcome outcome = write_new(path);
    // The limit and the signal handler are restored before any check, because the test program's
    // own output to a file would fall under them too.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.reason, "File too large");
    EXPECT_EQ(file_bytes(path), OLD);
    EXPECT_EQ(file_names(dir), std::vector<std::string>{"x"});
}

TEST(WholeFile, ARenameThatFailsLeavesNothing)
{
    const std::string dir = make_temp_dir("whole");
    WholeFile file;
    std::string reason;
    ASSERT_TRUE(file.begin(dir + "/x", reason)) << reason;
    ASSERT_TRUE(file.write(NEW.data(), NEW.size(), reason)) << reason;
    // Something else takes the name meanwhile, and a file cannot replace it.
    ASSERT_EQ(mkdir((dir + "/x").c_str(), 0755), 0);
    // A rename cannot put a regular file over a folder, so it fails with EISDIR. The failed commit
    // has to remove the temporary itself, which leaves the folder x as the only name.
    EXPECT_FALSE(file.commit(reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(file_names(dir), std::vector<std::string>{"x"});
    EXPECT_TRUE(S_ISDIR(mode_of(dir + "/x")));
    // A second commit has nothing left to put in place and must fail again.
    EXPECT_FALSE(file.commit(reason));
}

TEST(WholeFile, AbandonedOrDroppedLeavesNothing)
{
    const std::string dir = make_temp_dir("whole");
    write_file(dir + "/x", OLD);
    std::string reason;
    WholeFile abandoned;
    ASSERT_TRUE(abandoned.begin(dir + "/x", reason)) << reason;
    ASSERT_TRUE(abandoned.write(NEW.data(), NEW.size(), reason)) << reason;
    abandoned.abandon();
    // After abandon the object holds no descriptor any more, and -1 says so.
    EXPECT_EQ(abandoned.fd(), -1);
    {
        // The inner scope ends without a commit, so it is the destructor that has to clean up.
        WholeFile dropped;
        ASSERT_TRUE(dropped.begin(dir + "/x", reason)) << reason;
        ASSERT_TRUE(dropped.write(NEW.data(), NEW.size(), reason)) << reason;
    }
    EXPECT_EQ(file_names(dir), std::vector<std::string>{"x"});
    EXPECT_EQ(file_bytes(dir + "/x"), OLD);
}

// ---------------------------------------------------------------- the temporary file

TEST(WholeFile, TheTemporaryIsAShortHiddenNameBesideTheFinalTarget)
{
    const std::string dir = make_temp_dir("whole");
    mkdir((dir + "/sub").c_str(), 0755);
    // 250 bytes is a legal name, but adding more than five would pass the limit of 255, so a
    // temporary cannot simply extend the target's name.
    const std::string long_name(250, 'a');
    ASSERT_EQ(symlink(("sub/" + long_name).c_str(), (dir + "/x").c_str()), 0);
    std::string reason;
    // Two writers are open on one target at the same time, so their temporaries must not collide.
    WholeFile first, second;
    ASSERT_TRUE(first.begin(dir + "/x", reason)) << reason;
    ASSERT_TRUE(second.begin(dir + "/x", reason)) << reason;
    // The target is the path behind the link. The temporaries lie beside it in sub, and a rename
    // within one folder never has to cross to another file system.
    EXPECT_EQ(first.target(), dir + "/sub/" + long_name);
    EXPECT_NE(first.temporary(), second.temporary());
    const std::vector<std::string> names = file_names(dir + "/sub");
    // The target does not exist yet, so these two names are the temporaries alone.
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_EQ(name[0], '.');
        EXPECT_EQ(name.compare(1, 8, "aaaaaaaa"), 0) << name;
        EXPECT_LT(name.size(), 80u) << name;
    }
    ASSERT_TRUE(first.write("first", 5, reason)) << reason;
    ASSERT_TRUE(second.write("second", 6, reason)) << reason;
    // The commits come one after the other and the later one replaces the earlier: x ends as
    // "second", with nothing of "first" mixed in.
    ASSERT_TRUE(first.commit(reason)) << reason;
    ASSERT_TRUE(second.commit(reason)) << reason;
    EXPECT_EQ(file_bytes(dir + "/x"), "second");
    EXPECT_EQ(file_names(dir + "/sub"), std::vector<std::string>{long_name});
}

TEST(WholeFile, ADescriptorTakenIntoAStreamWritesTheFile)
{
    const std::string path = make_temp_dir("whole") + "/x";
    std::string reason;
    WholeFile file;
    ASSERT_TRUE(file.begin(path, reason)) << reason;
    // After release the descriptor is the caller's to close, while the object can still commit the
    // file afterwards.
    const int fd = file.release(reason);
    ASSERT_GE(fd, 0) << reason;
    std::FILE* stream = fdopen(fd, "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs(NEW.c_str(), stream);
    // fclose writes out what the stream still buffers, so it has to come before the commit; a file
    // put in place earlier could lack its content.
    ASSERT_EQ(std::fclose(stream), 0);
    ASSERT_TRUE(file.commit(reason)) << reason;
    EXPECT_EQ(file_bytes(path), NEW);
}

}  // namespace
