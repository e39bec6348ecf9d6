// The command table. Quadrant and tile keys act through select_key before the
// table is consulted, the speed keys through the speed dial, and the quit key
// ends the loop after its pass; the other commands are entries here.
#include "viewer/commands.h"

#include "viewer/animation.h"
#include "viewer/colours.h"
#include "viewer/frame.h"
#include "viewer/layout.h"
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
    {KEY_QUIT, nullptr},
    {KEY_QUADRANT_1, nullptr}, {KEY_QUADRANT_2, nullptr}, {KEY_QUADRANT_3, nullptr}, {KEY_QUADRANT_4, nullptr},
    {KEY_TILE_Q, nullptr}, {KEY_TILE_W, nullptr}, {KEY_TILE_E, nullptr}, {KEY_TILE_R, nullptr},
    {KEY_TILE_A, nullptr}, {KEY_TILE_S, nullptr}, {KEY_TILE_D, nullptr}, {KEY_TILE_F, nullptr},
    {KEY_TILE_Z, nullptr}, {KEY_TILE_X, nullptr}, {KEY_TILE_C, nullptr}, {KEY_TILE_V, nullptr},
    {KEY_PLAY, play_sequence},
    {KEY_RECORD, record_sequence},
    {KEY_STOP, flash_stop_button},
    {KEY_LOOP, toggle_loop},
    {KEY_RELOAD, reload_picture},
    {KEY_HELP, show_help},
    {KEY_COLOURS, cycle_colour_scheme},
    {KEY_DIRECTORY, show_directory},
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
