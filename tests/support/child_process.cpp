/*
 * Runs a program in a forked child with its output on two pipes, reads both until they close or
 * the time is up, then reaps the child and turns its wait status into a ChildResult. run_child
 * blocks its caller throughout; run_child_meanwhile puts it on a second thread and uses the
 * started callback to pass the process id back. The other functions are file and PATH helpers for
 * tests that prepare a child's run or look at what it left.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// Does one read per call, after poll has reported the descriptor, so it does not block. End of
// file or an error clears `open`, which is what ends the loop in run_child.
void drain(int fd, std::string& into, bool& open)
{
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, size_t(n));
    else open = false;
}

[[noreturn]] void exec_child(const std::vector<std::string>& argv, const ChildOptions& options,
                             int out_fd, int err_fd)
{
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // A child that reads its input meets end of file at once instead of waiting on the tester's
    // terminal.
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    // _exit skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be written twice.
    if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(126);
    // A window or a message box on the tester's own display would wait for
    // the tester; a test that wants a display names its own in env.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) unsetenv(name);
    for (const std::string& name : options.unset_env) unsetenv(name.c_str());
    // putenv keeps the pointer itself, hence the copy. Coming after the removals, a DISPLAY given
    // in env survives.
    for (const std::string& entry : options.env) putenv(strdup(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path, such as find_on_path returns.
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options)
{
    ChildResult result;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
    const pid_t pid = fork();
    if (pid == 0) exec_child(argv, options, out_pipe[1], err_pipe[1]);
    // While the parent held a write end, the pipes would never report end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) return result;
    if (options.started) options.started(int(pid));

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(int64_t(options.timeout_s * 1000));
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes back to the deadline check.
        if (poll(fds, 2, int(left)) <= 0) continue;
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) drain(out_pipe[0], result.out, out_open);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) drain(err_pipe[0], result.err, err_open);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A program that execv could not start ends up here with status 127.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
        // A child killed at the deadline by SIGKILL, signal 9, gets 128 + 9 = 137.
        result.status = 128 + result.signal;
    }
    return result;
}

ChildResult run_child_meanwhile(const std::vector<std::string>& argv, ChildOptions options,
                                const std::function<void(int pid)>& meanwhile)
{
    std::atomic<int> pid{0};
    std::atomic<bool> done{false};
    options.started = [&pid](int p) { pid = p; };
    ChildResult result;
    std::thread runner([&] {
        result = run_child(argv, options);
        // Ends the wait below when run_child returns without having called started, which leaves
        // pid at 0.
        done = true;
    });
    while (pid == 0 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (pid > 0) meanwhile(pid);
    // result is written by the other thread and may be read only after this join.
    runner.join();
    return result;
}

std::string find_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string make_temp_dir(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/ktv-" + tag + "-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::vector<std::string> file_names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // The iterator's order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

bool wait_for_file(const std::string& path, double timeout_s)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    for (;;) {
        // Tested before the deadline, so even a timeout of 0 looks once.
        if (access(path.c_str(), F_OK) == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
