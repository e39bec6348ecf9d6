// A run's input saved as a script (--save-script): every byte, move and
// button the machine took in, at the frame it came, written as the lines a
// person would write for it, so that the script played headless gives the
// run's frames again. It observes the machine's input entry points
// (pc::input_observe), which every source of input goes through: a window,
// a script, --watch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

class SessionWriter final : public pc::InputObserver {
public:
    // The comment lines the file starts with, without their '#'.
    explicit SessionWriter(const std::vector<std::string>& header);

    // Key bytes: `key down NAME` and `key up NAME` where they are a key's
    // make or break code, `key repeat NAME` for a make of a key held down,
    // `bytes HH ...` for anything else. The bytes of one frame are read as
    // one stream, whatever pieces they came in.
    void keyboard_bytes(uint64_t frame, const uint8_t* bytes, size_t count) override;
    // `mouse move X Y`. The script's mouse has mode 13h's 200 rows: a pointer
    // lower down in the unchained mode's 240 (kinetta's, which has no use for
    // the mouse) is written at row 199.
    void mouse_moved(uint64_t frame, int screen_x, int screen_y) override;
    // `mouse down BUTTON`, `mouse up BUTTON`.
    void mouse_button(uint64_t frame, int button, bool down) override;

    // A comment at `frame`, after what came at that frame so far: for what
    // happened there that the program never saw (the window's F12).
    void note(uint64_t frame, const std::string& text);

    // The whole script: the lines so far, then `quit` at `quit_frame`, or at
    // the last frame written when that is later.
    std::string text(uint64_t quit_frame);

    // text(), written whole as the file `path`; false with the reason.
    bool write(const std::string& path, uint64_t quit_frame, std::string& reason);

private:
    void at(uint64_t frame);
    void comment(const std::string& text);
    void flush_bytes();
    void key_line(const char* action, const char* name);

    std::string text_;
    uint64_t frame_ = 0;             // the frame the lines so far end at
    std::vector<uint8_t> pending_;   // key bytes of frame_ not yet written
    std::vector<bool> held_;         // by key, as the key table orders them
    bool moved_ = false;             // the pointer has moved in frame_, to:
    int move_x_ = 0, move_y_ = 0;
};

// Words as a shell takes them back: each quoted where it needs to be. A
// saved script's first lines name the command that made it this way.
std::string session_command_line(const std::vector<std::string>& words);
