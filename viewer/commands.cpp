// The command table. Quadrant and tile keys act through select_key before the
// table is consulted, and the quit key ends the loop after its pass; the
// sequence, speed and screen commands join as entries here.
#include "viewer/commands.h"

namespace {

struct Command {
    int32_t key;
    void (*action)();
};

constexpr Command command_table[] = {
    {COMMAND_QUIT, nullptr},
    {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, nullptr},
    {16, nullptr}, {17, nullptr}, {18, nullptr}, {19, nullptr},
    {30, nullptr}, {31, nullptr}, {32, nullptr}, {33, nullptr},
    {44, nullptr}, {45, nullptr}, {46, nullptr}, {47, nullptr},
};

}  // namespace

void run_command(int32_t command)
{
    for (const Command& c : command_table) {
        if (c.key != command) continue;
        if (c.action != nullptr) c.action();
        return;
    }
}
