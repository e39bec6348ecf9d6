// The command table. Quadrant and tile keys act through select_key before the
// table is consulted, the speed keys through the speed dial, and the quit key
// ends the loop after its pass; the other commands are entries here.
#include "viewer/commands.h"

#include "viewer/animation.h"
#include "viewer/buttons.h"
#include "viewer/colours.h"
#include "viewer/reload.h"
#include "viewer/screens.h"

namespace {

// Recording and playback react to stop; here there is nothing to stop.
void flash_stop_button() { flash_button(STOP_BUTTON); }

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
    {25, play_sequence},
    {27, record_sequence},
    {26, flash_stop_button},
    {58, toggle_loop},
    {41, reload_picture},       // `
    {59, show_help},            // F1
    {60, cycle_colour_scheme},  // F2, the title bar
    {38, show_directory},       // L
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
