// The check's thread: see save_check.h.
#include "host/save_check.h"

#include <signal.h>

#include <system_error>

SaveCheck::SaveCheck(bool (*whole)(const char* path)) : whole_(whole) {}

SaveCheck::~SaveCheck()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    asked_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool SaveCheck::start(std::string& reason)
{
    // A new thread takes the signal mask of the one that starts it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        reason = std::string("cannot start the thread that checks a save: ") + error.what();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread_.joinable();
}

bool SaveCheck::begin(const std::string& path)
{
    if (state_ != State::Idle || !thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path_ = path;
        state_ = State::Asked;
    }
    asked_.notify_one();
    return true;
}

bool SaveCheck::take(bool& whole)
{
    if (state_ != State::Answered) return false;
    whole = answer_;
    state_ = State::Idle;
    return true;
}

void SaveCheck::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    answered_.wait(lock, [this] { return state_ != State::Asked; });
}

void SaveCheck::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return stop_ || state_ == State::Asked; });
        if (stop_) return;
        const std::string path = path_;
        lock.unlock();
        const bool whole = whole_(path.c_str());
        lock.lock();
        answer_ = whole;
        state_ = State::Answered;
        answered_.notify_all();
    }
}
