// The check's thread: see save_check.h.
#include "host/save_check.h"

#include <signal.h>

#include <system_error>

// Runs a slow file check on one lasting thread and passes question and answer through a Shared
// block. The state goes from Idle to Asked in begin, to Answered in run and back to Idle in take,
// so one check is open at a time. start must come first, or begin returns false.
SaveCheck::SaveCheck(bool (*whole)(const char* path)) : shared_(std::make_shared<Shared>())
{
    shared_->whole = whole;
}

SaveCheck::~SaveCheck()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->asked.notify_all();
    if (!thread_.joinable()) return;
    // Only in Asked can the thread be inside `whole`, where a join would last as long as the read.
    // Otherwise it sees `stop` and ends promptly.
    if (shared_->state == State::Asked) thread_.detach();
    else thread_.join();
}

bool SaveCheck::start(std::string& reason)
{
    // A new thread takes the signal mask of the one that starts it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        thread_ = std::thread(run, shared_);
    } catch (const std::system_error& error) {
        reason = std::string("cannot start the thread that checks a save: ") + error.what();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread_.joinable();
}

bool SaveCheck::begin(const std::string& path)
{
    if (shared_->state != State::Idle || !thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->path = path;
        shared_->state = State::Asked;
    }
    shared_->asked.notify_one();
    return true;
}

bool SaveCheck::take(bool& whole)
{
    if (shared_->state != State::Answered) return false;
    // Read without the mutex: `answer` was written before the state became Answered, and run
    // leaves it alone until the next begin.
    whole = shared_->answer;
    shared_->state = State::Idle;
    return true;
}

void SaveCheck::wait()
{
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->answered.wait(lock, [this] { return shared_->state != State::Asked; });
}

void SaveCheck::run(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->asked.wait(lock, [&shared] { return shared->stop || shared->state == State::Asked; });
        if (shared->stop) return;
        const std::string path = shared->path;
        lock.unlock();
        const bool whole = shared->whole(path.c_str());
        lock.lock();
        shared->answer = whole;
        shared->state = State::Answered;
        shared->answered.notify_all();
    }
}
