// The main loop's command table: which operation carries out a command.
#pragma once

#include <cstdint>

// Carries out `command` from the table; a command without an action (or
// without an entry) does nothing beyond the common steps of the pass.
void run_command(int32_t command);
