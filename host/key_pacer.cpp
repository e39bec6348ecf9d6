// One change of each key per frame: see key_pacer.h.
#include "host/key_pacer.h"

void KeyPacer::start_frame()
{
    for (auto& [key, state] : keys_) state.changed = false;
}

bool KeyPacer::may_deliver(int key, bool down)
{
    KeyState& state = keys_[key];
    if (state.down == down) return true;  // auto-repeat, or a release never pressed
    if (state.changed) return false;
    state.down = down;
    state.changed = true;
    return true;
}
