// Runs a program as a user would, from a shell: its own working directory,
// its standard output and error captured, a time limit so that a hang fails
// the test instead of stalling the suite, and no display but the one the
// test gives it.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    int status = -1;        // exit status, or 128 + signal, or -1 when it could not start
    int signal = 0;         // the signal that ended it; 0 when it exited
    bool timed_out = false;
    std::string out;        // standard output
    std::string err;        // standard error
};

struct ChildOptions {
    std::string working_dir;             // empty: the test's own
    std::vector<std::string> env;        // NAME=value added to the environment
    std::vector<std::string> unset_env;  // names removed from it
    double timeout_s = 30;
    // Told the child's process id once it runs, to send it signals, say.
    std::function<void(int pid)> started;
};

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// run_child on a thread of its own, while `meanwhile` is called on this one
// with the child's process id once it runs (not at all when it never did):
// for a test that signals a run halfway, or changes its files.
ChildResult run_child_meanwhile(const std::vector<std::string>& argv, ChildOptions options,
                                const std::function<void(int pid)>& meanwhile);

// The full path of a program on PATH, as a shell finds it; empty when
// there is none.
std::string find_on_path(const std::string& name);

// A fresh directory under the test temporary directory, removed by nobody:
// each test runs in its own process and leaves its files for a post-mortem.
std::string make_temp_dir(const std::string& tag);

// The names in a directory, sorted: what a writer left there, temporaries
// included.
std::vector<std::string> file_names(const std::string& dir);

// Writes `bytes` to `path`, replacing it.
void write_file(const std::string& path, const std::string& bytes);

// Waits until a file of that name exists (a shot the program is writing,
// say); false when none came within the time.
bool wait_for_file(const std::string& path, double timeout_s);
