// The machine's input as its observer is told it: every byte, move and
// button edge the machine takes in, with the frame it came at, and nothing
// the machine does not take.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "vga_ports.h"

namespace {

class InputLog final : public pc::InputObserver {
public:
    std::vector<std::string> lines;

    void keyboard_bytes(uint64_t frame, const uint8_t* bytes, size_t count) override
    {
        std::string line = std::to_string(frame) + " bytes";
        for (size_t i = 0; i < count; ++i) line += " " + std::to_string(bytes[i]);
        lines.push_back(line);
    }
    void mouse_moved(uint64_t frame, int x, int y) override
    {
        lines.push_back(std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y));
    }
    void mouse_button(uint64_t frame, int button, bool down) override
    {
        lines.push_back(std::to_string(frame) + " button " + std::to_string(button) + (down ? " down" : " up"));
    }
};

void run_one_frame() { vga_ports::run_to_display_start(); }

TEST(InputObserver, IsToldWhatTheMachineTakesInAndAtWhichFrame)
{
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "with a mouse driver" : "without one");
        pc::MachineConfig config;
        config.mouse = mouse;
        pc::machine_reset(config);
        InputLog log;
        pc::input_observe(&log);
        const uint8_t keys[] = {0xE0, 0x48, 0x1E};
        pc::kbc_push(keys, 3);
        run_one_frame();
        pc::kbc_push(keys, 0);
        pc::mouse_host_move(10, 20);
        pc::mouse_host_button(0, true);
        pc::mouse_host_button(0, true);  // held already: changes nothing
        pc::mouse_host_button(3, true);  // no such button
        run_one_frame();
        pc::mouse_host_button(0, false);
        pc::input_observe(nullptr);
        pc::kbc_push(keys + 2, 1);
        pc::mouse_host_move(11, 20);

        std::vector<std::string> expected = {"0 bytes 224 72 30"};
        if (mouse) expected.insert(expected.end(), {"1 move 10 20", "1 button 0 down", "2 button 0 up"});
        EXPECT_EQ(log.lines, expected);
    }
}

}  // namespace
