// Permissions hold only for an ordinary user: as root, tests of what a user
// may not write run the call in a child that has dropped to `nobody`, in
// folders that user owns.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

struct OrdinaryUser {
    bool available = false;
    std::string why_not;  // when not available, for the test's skip
    uid_t uid = 0;
    gid_t gid = 0;
};

// Ourselves when we are not root; `nobody` when we are.
OrdinaryUser ordinary_user();

// Runs call as the user in a child process with the umask 022: its result
// (0 or -1), or -2 when the child could not become that user or did not
// end normally.
int as_user(const OrdinaryUser& user, const std::function<int()>& call);

// Hands dir and everything in it, links themselves included, to the user,
// as a user's own files are. False when something could not be given.
bool give_to(const OrdinaryUser& user, const std::string& dir);
