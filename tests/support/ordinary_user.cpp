/*
 * Picks an unprivileged identity, then uses it either to run a call in a forked child or to own a
 * directory tree. The child reports through its exit code, which the parent turns back into 0, -1
 * or -2.
 */
#include "support/ordinary_user.h"

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

OrdinaryUser ordinary_user()
{
    OrdinaryUser user;
    if (geteuid() != 0) {
        user.available = true;
        user.uid = geteuid();
        user.gid = getegid();
        return user;
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        user.why_not = "running as root, and there is no user 'nobody' to drop to, for whom permissions hold";
        return user;
    }
    user.available = true;
    user.uid = nobody->pw_uid;
    user.gid = nobody->pw_gid;
    return user;
}

int as_user(const OrdinaryUser& user, const std::function<int()>& call)
{
    const pid_t child = fork();
    if (child == 0) {
        // The user id goes last: once root is given up, the groups could no longer be changed.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) _exit(3);
        umask(022);
        _exit(call() == 0 ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    const int code = WEXITSTATUS(status);
    return code == 0 ? 0 : code == 1 ? -1 : -2;
}

bool give_to(const OrdinaryUser& user, const std::string& dir)
{
    // nftw passes no context to its callback, so the ids reach the captureless lambda through
    // statics.
    static uid_t uid;
    static gid_t gid;
    uid = user.uid;
    gid = user.gid;
    const auto give = [](const char* path, const struct stat*, int, FTW*) { return lchown(path, uid, gid); };
    return nftw(dir.c_str(), give, 8, FTW_PHYS) == 0;
}
