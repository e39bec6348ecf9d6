// A run started without a terminal (from a desktop entry or a file
// manager) writes its messages where nobody reads them: a sheet that
// cannot be loaded, a window that cannot be shown, would end it without a
// word. Such a run keeps a copy of what it writes to standard output and
// error, which go on to where they went, byte for byte, and when it fails
// shows them in SDL's simple message box before the process ends.
#pragma once

#include <string>

#include "host/host.h"

// Whether a run's messages may reach nobody: standard error is no
// terminal, and the run means to show a window.
bool failure_box_wanted(bool stderr_is_terminal, bool headless);

// Whether a run that ended so has failed for its box: any status but 0,
// unless a signal ended it, which whoever sent it knows of.
bool failure_box_due(RunEndCause cause, int status);

// From now on keeps a copy of standard output and standard error, and adds
// the ending that shows it in a box when the run has failed. Add it before
// every other ending: the box then comes once the window has closed.
void failure_box_keep(const std::string& program_name);

// What the program (standard output) and the host (standard error) have
// written since failure_box_keep, in that order, blank lines at either end
// left out; the copies are flushed first.
std::string failure_box_messages();

// Shows `text` in SDL's simple message box, titled with the program's
// name, until the user closes it; nothing without SDL or a display.
void failure_box_show(const std::string& program_name, const std::string& text);
