// The malloc wrapper behind malloc_failure.h.
#include "support/malloc_failure.h"

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size);

namespace {

// Volatile: the optimiser sees the wrapped calls as calls of the C
// library's malloc, which cannot read these, and would drop the stores that
// arm the failure as dead.
volatile bool armed = false;
volatile size_t failing_size = 0;
volatile int successes_left = 0;
volatile int refused = 0;

}  // namespace

extern "C" void* __wrap_malloc(size_t size)
{
    if (armed && (failing_size == 0 || failing_size == size)) {
        if (successes_left == 0) {
            refused = refused + 1;
            return nullptr;
        }
        successes_left = successes_left - 1;
    }
    return __real_malloc(size);
}

void malloc_fail_after(int successes, size_t size)
{
    failing_size = size;
    successes_left = successes;
    refused = 0;
    armed = true;
}

void malloc_failure_off() { armed = false; }

int malloc_failures() { return refused; }
