// The window's keys and mouse buttons paced to the frames the program sees.
// The window hands the machine a whole frame's host events at once, at the
// start of each retrace; a tap or click quicker than a frame (xdotool's, a
// fast typist's, a touchpad's) would then come and go inside one retrace,
// and a program that looks at its key table or its buttons once a frame
// would never see the key or the button down.
#pragma once

#include <unordered_map>

class KeyPacer {
public:
    // A retrace begins: no key has changed in it yet.
    void start_frame();

    // Whether the press or release of `key` (any number naming a physical
    // key, or a button) may reach the machine in this frame. False for a
    // key that went down or up in this frame already: that event and every
    // one after it wait for the next frame, so the order of events is kept.
    // A repeated press of a held key changes nothing and always goes through.
    bool may_deliver(int key, bool down);

private:
    struct KeyState {
        bool down = false;
        bool changed = false;  // in this frame
    };
    std::unordered_map<int, KeyState> keys_;
};
