// The run's signals: see signals.h.
#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace {

constexpr int RUN_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t caught = 0;

void restore_default(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Async-signal-safe: a flag, or the default action again and the signal
// once more, which, blocked while this runs, ends the process as it returns.
extern "C" void note_signal(int signal)
{
    if (caught != 0) {
        restore_default(signal);
        raise(signal);
        return;
    }
    caught = signal;
}

class SignalWatch final : public pc::HostLink {
public:
    SignalWatch(std::unique_ptr<pc::HostLink> link, SignalEnd end) : link_(std::move(link)), end_(end) {}

    // The frame before was the last one shown.
    void retrace_start(uint64_t frame) override
    {
        if (const int signal = signals_caught()) end_(signal, frame - 1);
        link_->retrace_start(frame);
    }

    void display_start(uint64_t frame) override { link_->display_start(frame); }

    void video_mode_set(uint8_t mode, bool graphics) override { link_->video_mode_set(mode, graphics); }

private:
    std::unique_ptr<pc::HostLink> link_;
    SignalEnd end_;
};

}  // namespace

void signals_catch()
{
    struct sigaction action {};
    action.sa_handler = note_signal;
    // One handler at a time; system calls the signal breaks into go on.
    sigemptyset(&action.sa_mask);
    for (int signal : RUN_SIGNALS) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : RUN_SIGNALS) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int signals_caught() { return caught; }

void signals_end_process(int signal)
{
    restore_default(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Not reached: the default action of each of them ends the process.
    _exit(128 + signal);
}

std::unique_ptr<pc::HostLink> end_on_signal_over(std::unique_ptr<pc::HostLink> link, SignalEnd end)
{
    return std::make_unique<SignalWatch>(std::move(link), end);
}
