// The BIOS keyboard handler as a program sees it through DOS's console read:
// scan code bytes in, characters out, with the shift state, the locks, the
// grey keys and the sequences that must give nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// The scan code goes in and the character comes out: read_back pushes the first and stops reading
// at the second.
constexpr uint8_t ESC_MAKE = 0x01;
constexpr uint8_t ESC = 27;

// A console read that would wait for ever ends the test instead of hanging it.
class Watchdog : public pc::HostLink {
public:
    // The exception leaves through the console read that is waiting, so a missing character fails
    // one test and the rest still run.
    void retrace_start(uint64_t frame) override
    {
        if (frame > 1000) throw std::runtime_error("console read still waiting after 1000 frames");
    }
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t, bool) override {}
};

// Function 8 in AH waits for a key and returns one byte in AL. A key without ASCII takes two
// calls, the first giving 0.
uint8_t console_read()
{
    PcRegs regs;
    regs.ax = 0x0800;
    pc_interrupt(0x21, regs);
    return regs.al();
}

void push(const std::vector<uint8_t>& bytes) { pc::kbc_push(bytes.data(), bytes.size()); }

// Everything the bytes put in the key buffer, as DOS hands it out: an Esc
// pushed after them marks the end.
std::vector<uint8_t> read_back(std::vector<uint8_t> bytes)
{
    // The end mark needs a place in the key buffer too. That holds 16 keys, so the bytes may make
    // 15 at most: with more, the Esc is dropped and the loop waits until the watchdog throws.
    bytes.push_back(ESC_MAKE);
    push(bytes);
    std::vector<uint8_t> out;
    for (uint8_t c = console_read(); c != ESC; c = console_read()) {
        out.push_back(c);
        // The byte after a 0 is taken here without the test against ESC, because a scan code can
        // be 27 too (0x1B) and must not end the loop.
        if (c == 0) out.push_back(console_read());
    }
    return out;
}

class BiosKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some cases end with a lock still on, as CapsLockLettersOnly does, so each one relies on
        // this reset to start with the locks off and the buffer empty.
        pc::machine_reset(pc::MachineConfig{});
        pc::host_attach(&watchdog);
    }
    // The watchdog is a member and dies with the fixture, so the machine must let go of it first.
    void TearDown() override { pc::host_attach(nullptr); }
    Watchdog watchdog;
};

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits. In chars a key without ASCII takes two entries, the 0 and the code after it.
struct Translation {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chars;
};

// The fixture brings the reset and the watchdog, the interface brings the row.
class BiosTranslationTest : public BiosKeyboardTest,
                            public ::testing::WithParamInterface<Translation> {};

TEST_P(BiosTranslationTest, GivesTheCharactersDosHandsOut)
{
    EXPECT_EQ(read_back(GetParam().bytes), GetParam().chars);
}

// A break code is the make code plus 0x80, so A is 0x1E down and 0x9E up. 0xE0 marks a grey key or
// a right-hand Ctrl or Alt, and 0xE1 starts Pause. The code after a 0 is not the scan code for F11
// and F12: 0x57 gives 0x85. In AltComposesOnTheKeypad, 0x49 and 0x48 are keypad 9 and 8, so 9 * 10
// + 8 = 98, 'b', and no cursor codes come out. The Pause row ends with A and keypad 3 to show that
// neither Ctrl nor Num Lock took effect.
INSTANTIATE_TEST_SUITE_P(
    Keys, BiosTranslationTest,
    ::testing::Values(
        // Letters, digits and punctuation by physical key.
        Translation{"LowerCase", {0x1E, 0x9E, 0x10, 0x90}, {'a', 'q'}},
        Translation{"DigitsAndPunctuation", {0x02, 0x0B, 0x0C, 0x1A, 0x27, 0x28, 0x29, 0x2B, 0x35},
                    {'1', '0', '-', '[', ';', '\'', '`', '\\', '/'}},
        Translation{"LeftShift", {0x2A, 0x1E, 0x02, 0x29, 0x28, 0xAA}, {'A', '!', '~', '"'}},
        Translation{"RightShift", {0x36, 0x2C, 0x35, 0xB6}, {'Z', '?'}},
        Translation{"ShiftEndsWithItsRelease", {0x2A, 0xAA, 0x1E}, {'a'}},
        Translation{"OneShiftStillHeldKeepsShifting", {0x2A, 0x36, 0xAA, 0x1E, 0xB6}, {'A'}},
        Translation{"CapsLockLettersOnly", {0x3A, 0xBA, 0x1E, 0x02, 0x1A}, {'A', '1', '['}},
        Translation{"CapsLockWithShiftGivesLowerCase", {0x3A, 0xBA, 0x2A, 0x1E, 0x02, 0xAA},
                    {'a', '!'}},
        Translation{"CapsLockTogglesBackOff", {0x3A, 0xBA, 0x3A, 0xBA, 0x1E}, {'a'}},
        Translation{"CapsLockHeldDoesNotToggleOnRepeat", {0x3A, 0x3A, 0xBA, 0x1E}, {'A'}},
        Translation{"CtrlLetters", {0x1D, 0x1E, 0x2C, 0x2E, 0x9D}, {1, 26, 3}},
        Translation{"RightCtrl", {0xE0, 0x1D, 0x1E, 0xE0, 0x9D, 0x1E}, {1, 'a'}},
        Translation{"ControlKeys", {0x1C, 0x0E, 0x0F, 0x39}, {13, 8, 9, 32}},
        // Keys without ASCII: 0, then the scan code.
        Translation{"F1", {0x3B, 0xBB}, {0, 0x3B}},
        Translation{"F10", {0x44}, {0, 0x44}},
        Translation{"F11F12", {0x57, 0x58}, {0, 0x85, 0, 0x86}},
        Translation{"GreyCursorKeys", {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x51, 0xE0, 0x47, 0xE0, 0x53},
                    {0, 0x48, 0, 0x51, 0, 0x47, 0, 0x53}},
        Translation{"KeypadWithNumLockOffIsCursorKeys", {0x51, 0x48, 0x52}, {0, 0x51, 0, 0x48, 0, 0x52}},
        Translation{"KeypadWithNumLockOnIsDigits", {0x45, 0xC5, 0x51, 0x47, 0x52, 0x53},
                    {'3', '7', '0', '.'}},
        Translation{"NumLockTogglesBackOff", {0x45, 0xC5, 0x45, 0xC5, 0x51}, {0, 0x51}},
        Translation{"ShiftReversesNumLock", {0x45, 0xC5, 0x2A, 0x51, 0xAA, 0x51}, {0, 0x51, '3'}},
        Translation{"GreyCursorKeysIgnoreNumLock", {0x45, 0xC5, 0xE0, 0x48}, {0, 0x48}},
        Translation{"KeypadSignsAlways", {0x4A, 0x4E, 0x37}, {'-', '+', '*'}},
        Translation{"GreySlashAndEnter", {0xE0, 0x35, 0xE0, 0xB5, 0xE0, 0x1C}, {'/', 13}},
        Translation{"AltLetter", {0x38, 0x1E, 0x10, 0xB8}, {0, 0x1E, 0, 0x10}},
        Translation{"RightAlt", {0xE0, 0x38, 0x2C, 0xE0, 0xB8}, {0, 0x2C}},
        Translation{"AltComposesOnTheKeypad", {0x38, 0x49, 0x48, 0xB8}, {'b'}},  // 98
        // Nothing at all.
        Translation{"BreakCodes", {0x9E, 0xBB, 0xE0, 0xC8}, {}},
        Translation{"ModifiersAndLocks",
                    {0x2A, 0xAA, 0x36, 0xB6, 0x1D, 0x9D, 0x38, 0xB8, 0xE0, 0x1D, 0xE0, 0x9D,
                     0x3A, 0xBA, 0x3A, 0xBA, 0x45, 0xC5, 0x45, 0xC5, 0x46, 0xC6},
                    {}},
        Translation{"PauseIsNeitherCtrlNorNumLock",
                    {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x51}, {'a', 0, 0x51}},
        Translation{"PrintScreenFakeShiftsAreIgnored",
                    {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA, 0x1E}, {'a'}},
        // Shift held, an arrow held, a letter typed: the keyboard's fake
        // shift release before the arrow must not unshift the letter.
        Translation{"FakeShiftsAroundAGreyKeyLeaveARealShiftHeld",
                    {0x2A, 0xE0, 0xAA, 0xE0, 0x48, 0x1E, 0xE0, 0xC8, 0xE0, 0x2A, 0x1E, 0xAA},
                    {0, 0x48, 'A', 'A'}},
        Translation{"FakeRightShiftsLeaveARealRightShiftHeld",
                    {0x36, 0xE0, 0xB6, 0xE0, 0x50, 0x1E, 0xE0, 0xD0, 0xE0, 0x36, 0xB6},
                    {0, 0x50, 'A'}}),
    [](const ::testing::TestParamInfo<Translation>& param_info) { return std::string(param_info.param.name); });

TEST_F(BiosKeyboardTest, EscGives27)
{
    // This reads directly because read_back would take the Esc for its end mark.
    push({ESC_MAKE});
    EXPECT_EQ(console_read(), ESC);
}

TEST_F(BiosKeyboardTest, AHeldKeyRepeatsWithEveryMakeCode)
{
    // Three makes and one break give three characters: the repeat comes from the bytes, and the
    // release adds nothing.
    EXPECT_EQ(read_back({0x1E, 0x1E, 0x1E, 0x9E}), (std::vector<uint8_t>{'a', 'a', 'a'}));
}

TEST_F(BiosKeyboardTest, AFullBufferDropsTheKeysThatDoNotFit)
{
    std::vector<uint8_t> bytes;
    // Sixteen a's fill the buffer exactly, so the four b's after them are the keys to be lost, not
    // the oldest ones.
    for (int i = 0; i < 16; ++i) bytes.push_back(0x1E);
    for (int i = 0; i < 4; ++i) bytes.push_back(0x30);
    push(bytes);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(console_read(), 'a') << "entry " << i;
    // The reads have emptied the buffer, so a new key fits again. A b that had been kept would
    // come out before this c.
    push({0x2E});
    EXPECT_EQ(console_read(), 'c') << "the four b's did not fit";
}

TEST_F(BiosKeyboardTest, AProgramsOwnHandlerTakesTheKeysAwayFromTheBios)
{
    const PcHandler bios = pc_get_vector(9);
    // Reading port 0x60 takes the byte from the keyboard controller, and 0x20 to port 0x20 ends
    // the interrupt, which lets the next one in. Nothing goes into the BIOS's buffer.
    pc_set_vector(9, [] {
        port_in(0x60);
        port_out(0x20, 0x20);
    });
    push({0x1E, 0x9E});
    port_in(0x3C4);
    // Both bytes must have gone to the program's handler before this line. Otherwise the BIOS
    // would turn 0x1E into an 'a' ahead of the 'b' expected below.
    pc_set_vector(9, bios);
    EXPECT_EQ(read_back({0x30}), std::vector<uint8_t>{'b'});
}

// The parameter says whether the machine is built with a coprocessor. No console read is made
// here, so no watchdog is needed.
class EquipmentTest : public ::testing::TestWithParam<bool> {};

TEST_P(EquipmentTest, ReportsTheCoprocessorAsBuiltAndColourVideoWithAFloppy)
{
    pc::MachineConfig config;
    config.fpu = GetParam();
    pc::machine_reset(config);
    PcRegs regs;
    // With all bits set beforehand, a call that left AX alone would fail: the video bits would
    // read 0x30, not 0x20.
    regs.ax = 0xFFFF;
    pc_interrupt(0x11, regs);
    EXPECT_EQ((regs.ax & 0x0002) != 0, GetParam());
    EXPECT_EQ(regs.ax & 0x0030, 0x0020) << "initial video mode 80 x 25 colour";
    // Bit 0 says that there are floppy drives, and bits 6 and 7 hold their number less one, so 0
    // there means one drive.
    EXPECT_EQ(regs.ax & 0x00C1, 0x0001) << "one floppy drive";
}

INSTANTIATE_TEST_SUITE_P(Fpu, EquipmentTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                             return std::string(param_info.param ? "WithFpu" : "NoFpu");
                         });

}  // namespace
