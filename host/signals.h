// SIGINT, SIGTERM and SIGHUP during a run: the person at the terminal, a
// batch tool giving up, the terminal going away. Each ends the run as a
// script's `quit` does, so that a recording is finished and kept and no
// temporary file is left, and then the process by that same signal, so the
// shell or the batch tool sees what happened. The handler only notes the
// signal; the run ends where the host next has control, at a retrace start,
// which a console read's wait passes through too. A second signal, while
// the first waits for that or the run is being ended, ends the process at
// once: whoever sends it wants no clean-up.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/machine.h"

// From now on the three signals are noted, not obeyed. One the process was
// started with ignored (nohup, a background job) stays ignored.
void signals_catch();

// The first signal noted, 0 while none came. Safe to ask at any time.
int signals_caught();

// Ends the process by `signal` as if it had never been caught: its default
// action, and so the status a shell reads as killed by it.
[[noreturn]] void signals_end_process(int signal);

// Called with the signal and the last frame shown when a signal noted is
// found at a retrace start; whoever runs the link ends the run there.
using SignalEnd = void (*)(int signal, uint64_t frame);

// `link` with the signals looked for at every retrace start, before the
// links under it see that retrace.
std::unique_ptr<pc::HostLink> end_on_signal_over(std::unique_ptr<pc::HostLink> link, SignalEnd end);
