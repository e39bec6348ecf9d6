// Whether a save is whole, asked of a thread of its own. The answer takes
// as long as reading the whole file, seconds for the largest sheets, and
// the one asking is the program's thread, which draws the frames: it
// begins a check and takes the answer at a later call, never waiting for
// it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SaveCheck {
public:
    // `whole` says whether the file at a path holds a whole picture; it is
    // called on the check's thread, beside whatever else the process runs.
    explicit SaveCheck(bool (*whole)(const char* path));
    SaveCheck(const SaveCheck&) = delete;
    SaveCheck& operator=(const SaveCheck&) = delete;
    // A check under way is not waited for: nobody takes its answer, and a
    // program that ends must not wait seconds for one. Its thread ends with
    // it, or with the process.
    ~SaveCheck();

    // Starts the thread, which takes none of the process's signals: they
    // stay the program's thread's to take. False with the system's reason.
    bool start(std::string& reason);

    // Begins checking the file at path; false, and nothing begun, while a
    // check is under way or its answer has not been taken.
    bool begin(const std::string& path);

    // The answer of the check begun, once it is in: true with it in
    // `whole`, the check then over; false while it runs, or when none was
    // begun.
    bool take(bool& whole);

    // A check begun and its answer not yet taken.
    bool busy() const { return shared_->state != State::Idle; }

    // Waits until the check begun has its answer: for whoever steps a
    // watch by hand, as the tests do.
    void wait();

private:
    enum class State { Idle, Asked, Answered };

    // What the thread and the watch share; the thread keeps it as long as
    // it runs, which may be past the watch.
    struct Shared {
        bool (*whole)(const char* path);
        std::mutex mutex;  // never held while a file is read
        std::condition_variable asked, answered;
        std::atomic<State> state{State::Idle};
        std::string path;     // of the check asked
        bool answer = false;  // set before the state says Answered
        bool stop = false;
    };

    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
