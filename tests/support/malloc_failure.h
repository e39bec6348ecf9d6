// Allocations that fail on purpose, to walk the paths a full heap takes.
// Every test binary is linked with malloc wrapped (-Wl,--wrap=malloc), so
// the calls compiled into it, the project's libraries among them, go
// through here; the C++ library's own operator new does not.
#pragma once

#include <cstddef>

// From now on, allocations of `size` bytes (0: of any size) fail once
// `successes` of them have succeeded, until malloc_failure_off.
void malloc_fail_after(int successes, size_t size = 0);

// Every allocation succeeds again.
void malloc_failure_off();

// Allocations refused since malloc_fail_after.
int malloc_failures();
