// The keyboard driver on the emulated PC: raw scan code bytes go into the
// keyboard controller and reach kbd_handler through IRQ 1, as the keyboard's
// would, and the tables are read back through the driver's operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "input/keyboard.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

constexpr uint8_t VECTOR_KEYBOARD = 9;

// Make codes of the keys these tests press.
constexpr uint8_t SC_ESC = 0x01;
constexpr uint8_t SC_W = 0x11;
constexpr uint8_t SC_A = 0x1E;
constexpr uint8_t SC_B = 0x30;
constexpr uint8_t SC_CTRL = 0x1D;
constexpr uint8_t SC_NUMLOCK = 0x45;
constexpr uint8_t SC_KEYPAD_7 = 0x47;
constexpr uint8_t BREAK = 0x80;
constexpr uint8_t E0 = 0xE0;

constexpr KeyCode KEY_W = 17;
constexpr KeyCode KEY_A = 30;
constexpr KeyCode KEY_CTRL = 29;
constexpr KeyCode KEY_KEYPAD_7 = 71;
constexpr KeyCode KEY_HOME = 199;
constexpr KeyCode KEY_E1_BREAK = 97;

// Queues the bytes in the controller and gives the machine a point of
// contact, where each one arrives as its own IRQ 1.
void keyboard_sends(std::initializer_list<uint8_t> bytes)
{
    const std::vector<uint8_t> queued(bytes);
    pc::kbc_push(queued.data(), queued.size());
    interrupts_enable();
}

// Pushes scan code bytes at the start of one retrace, as the host queues
// input due at a frame, and remembers the last frame it saw begin.
class KeysAtFrame : public pc::HostLink {
public:
    KeysAtFrame(uint64_t frame, std::vector<uint8_t> bytes) : frame_(frame), bytes_(std::move(bytes)) {}
    void retrace_start(uint64_t frame) override
    {
        last_frame = frame;
        if (frame == frame_) pc::kbc_push(bytes_.data(), bytes_.size());
    }
    void display_start(uint64_t) override {}
    void video_mode_set(uint8_t, bool) override {}
    uint64_t last_frame = 0;

private:
    uint64_t frame_;
    std::vector<uint8_t> bytes_;
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        bios_handler = pc_get_vector(VECTOR_KEYBOARD);
    }
    void TearDown() override { pc::host_attach(nullptr); }
    PcHandler bios_handler = nullptr;
};

class InstalledKeyboardTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        kbd_install();
    }
};

TEST_F(InstalledKeyboardTest, HeldNormalKeyStaysDownThroughRepeatsAndEntersTheRingOnce)
{
    keyboard_sends({SC_A});
    EXPECT_EQ(kbd_key_down(KEY_A), 1);
    keyboard_sends({SC_A, SC_A, SC_A, SC_A, SC_A});
    EXPECT_EQ(kbd_key_down(KEY_A), 1);
    EXPECT_EQ(key_ring_pos, 1);
    EXPECT_EQ(kbd_key_buffer()[0], KEY_A);

    kbd_release_oneshots();  // not a one-shot key: untouched
    EXPECT_EQ(kbd_key_down(KEY_A), 1);

    keyboard_sends({SC_A | BREAK});
    EXPECT_EQ(kbd_key_down(KEY_A), 0);
    EXPECT_EQ(key_released[KEY_A], 1);
}

TEST_F(InstalledKeyboardTest, OneShotKeyActsOnceUntilReleasedAndPressedAgain)
{
    kbd_toggle_oneshot(KEY_W);
    keyboard_sends({SC_W, SC_W, SC_W});
    EXPECT_EQ(kbd_key_down(KEY_W), 1) << "down from the press until the program lets it go";

    kbd_release_oneshots();
    EXPECT_EQ(kbd_key_down(KEY_W), 0);
    keyboard_sends({SC_W, SC_W, SC_W, SC_W});
    EXPECT_EQ(kbd_key_down(KEY_W), 0) << "repeats of a dead key bring nothing back";
    EXPECT_EQ(key_ring_pos, 1) << "repeats are no fresh presses";

    keyboard_sends({SC_W | BREAK});
    EXPECT_EQ(kbd_key_down(KEY_W), 0);
    keyboard_sends({SC_W});
    EXPECT_EQ(kbd_key_down(KEY_W), 1);
    EXPECT_EQ(key_ring_pos, 2);
    EXPECT_EQ(kbd_key_buffer()[1], KEY_W);
}

TEST_F(InstalledKeyboardTest, OneShotKeyLetGoBeforeTheProgramLooksIsGoneAndRearmed)
{
    // A press and release between two polls: the break wins, the ring keeps it.
    kbd_toggle_oneshot(KEY_W);
    keyboard_sends({SC_W, SC_W | BREAK});
    EXPECT_EQ(kbd_key_down(KEY_W), 0);
    EXPECT_EQ(kbd_key_buffer()[0], KEY_W);
    keyboard_sends({SC_W});
    EXPECT_EQ(kbd_key_down(KEY_W), 1);
}

TEST_F(InstalledKeyboardTest, ThePrefixAddsOneHundredTwentyEightToExactlyTheNextByte)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t keypad_7;  // key_down of 71
        uint8_t home;      // key_down of 199
    };
    const Case cases[] = {
        {{E0, SC_KEYPAD_7}, 0, 1},
        {{SC_KEYPAD_7}, 1, 0},
        {{E0, SC_KEYPAD_7, E0, SC_KEYPAD_7 | BREAK}, 0, 0},
        {{E0, SC_KEYPAD_7, SC_KEYPAD_7 | BREAK}, 0, 1},  // a plain break is keypad 7's
        {{SC_KEYPAD_7, E0, SC_KEYPAD_7 | BREAK}, 1, 0},  // and a prefixed one is Home's
        {{E0, SC_KEYPAD_7, SC_KEYPAD_7}, 1, 1},          // the prefix is spent on one byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        kbd_reset();
        pc::kbc_push(c.bytes.data(), c.bytes.size());
        interrupts_enable();
        EXPECT_EQ(kbd_key_down(KEY_KEYPAD_7), c.keypad_7);
        EXPECT_EQ(kbd_key_down(KEY_HOME), c.home);
        EXPECT_EQ(key_prefix, 0);
    }
}

TEST_F(InstalledKeyboardTest, ThePauseKeyIsSeenUntilTheNextFreshPress)
{
    keyboard_sends({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(kbd_key_down(KEY_PAUSE), 1);
    EXPECT_EQ(kbd_pause_down(), 1);
    EXPECT_EQ(key_down[KEY_CTRL], 0);
    EXPECT_EQ(key_released[KEY_E1_BREAK], 1);
    EXPECT_EQ(key_down[KEY_E1_BREAK], 0);

    EXPECT_EQ(kbd_key_down(KEY_PAUSE), 1) << "asking consumes nothing";
    keyboard_sends({SC_B | BREAK});  // a break enters nothing in the ring
    EXPECT_EQ(kbd_key_down(KEY_PAUSE), 1);

    keyboard_sends({SC_A});
    EXPECT_EQ(kbd_key_down(KEY_PAUSE), 0);
}

TEST_F(InstalledKeyboardTest, ThePauseTestIsCtrlThenNumLockWithCtrlUp)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t pause;
    };
    const Case cases[] = {
        {{SC_CTRL, SC_NUMLOCK, SC_CTRL | BREAK}, 1},
        {{SC_CTRL, SC_NUMLOCK, SC_CTRL | BREAK, SC_NUMLOCK | BREAK}, 1},
        {{SC_CTRL, SC_NUMLOCK}, 0},                     // Ctrl still held
        {{SC_NUMLOCK, SC_CTRL, SC_CTRL | BREAK}, 0},    // the wrong order
        {{SC_CTRL, SC_NUMLOCK, SC_CTRL | BREAK, SC_A}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        kbd_reset();
        pc::kbc_push(c.bytes.data(), c.bytes.size());
        interrupts_enable();
        EXPECT_EQ(kbd_key_down(KEY_PAUSE), c.pause);
    }
}

TEST_F(InstalledKeyboardTest, SixteenFreshPressesWrapTheRing)
{
    for (uint8_t code = 2; code < 18; ++code) keyboard_sends({code, uint8_t(code | BREAK)});
    EXPECT_EQ(key_ring_pos, 0);
    const volatile uint8_t* ring = kbd_key_buffer();
    for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(ring[slot], slot + 2) << "slot " << slot;

    keyboard_sends({SC_A});
    EXPECT_EQ(ring[0], KEY_A);
    EXPECT_EQ(ring[1], 3);
    EXPECT_EQ(key_ring_pos, 1);
}

TEST_F(KeyboardTest, InstallStartsFromCleanTablesEveryTimeAfterARemoval)
{
    kbd_install();
    EXPECT_EQ(kbd_pause_down(), 0) << "an all-zero ring is no Pause";
    EXPECT_EQ(kbd_key_down(KEY_PAUSE), 0);

    kbd_toggle_oneshot(KEY_W);
    kbd_set_alias(300, KEY_W);
    keyboard_sends({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, SC_A});
    kbd_remove();
    kbd_install();

    EXPECT_EQ(kbd_key_down(KEY_A), 0);
    EXPECT_EQ(kbd_any_key(), 0);
    EXPECT_EQ(key_ring_pos, 0);
    for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(kbd_key_buffer()[slot], 0);
    keyboard_sends({SC_CTRL, SC_NUMLOCK, SC_CTRL | BREAK});
    EXPECT_EQ(kbd_pause_down(), 1);
    kbd_reset();

    keyboard_sends({SC_W});
    EXPECT_EQ(kbd_key_down(300), 0) << "the alias is gone";
    kbd_release_oneshots();
    EXPECT_EQ(kbd_key_down(KEY_W), 1) << "the one-shot flag is gone";
}

// The prefix is decoding state, not a table: a reinstall leaves it, so an
// E0h that came just before the handler went away still counts for the
// next byte the handler sees.
TEST_F(KeyboardTest, ThePrefixOutlivesARemovalAndAReinstall)
{
    kbd_install();
    keyboard_sends({E0});
    kbd_remove();
    EXPECT_EQ(key_prefix, 128);
    kbd_install();
    EXPECT_EQ(key_prefix, 128);
    keyboard_sends({SC_KEYPAD_7});
    EXPECT_EQ(kbd_key_down(KEY_HOME), 1);
    EXPECT_EQ(kbd_key_down(KEY_KEYPAD_7), 0);
    EXPECT_EQ(key_prefix, 0);
}

TEST_F(KeyboardTest, InstallingTwiceKeepsTheOneShotKeysAndTheBiosVector)
{
    kbd_install();
    kbd_toggle_oneshot(KEY_W);
    kbd_install();
    EXPECT_EQ(pc_get_vector(VECTOR_KEYBOARD), &kbd_handler);

    keyboard_sends({SC_W});
    kbd_release_oneshots();
    EXPECT_EQ(kbd_key_down(KEY_W), 0);

    kbd_remove();
    EXPECT_EQ(pc_get_vector(VECTOR_KEYBOARD), bios_handler);
}

TEST_F(InstalledKeyboardTest, ClearDropsHeldKeysUntilARepeatBringsNormalOnesBack)
{
    kbd_toggle_oneshot(KEY_W);
    keyboard_sends({SC_A, SC_W});
    ASSERT_EQ(kbd_any_key(), 1);

    kbd_clear();
    EXPECT_EQ(kbd_key_down(KEY_A), 0);
    EXPECT_EQ(kbd_key_down(KEY_W), 0);
    EXPECT_EQ(kbd_any_key(), 0);

    keyboard_sends({SC_A, SC_W});
    EXPECT_EQ(kbd_key_down(KEY_A), 1);
    EXPECT_EQ(kbd_key_down(KEY_W), 0) << "the one-shot key is dead until released";
    EXPECT_EQ(key_ring_pos, 2) << "the repeats are not fresh presses";
    EXPECT_EQ(kbd_any_key(), 1);
}

TEST_F(InstalledKeyboardTest, ResetCountsEveryKeyAsReleasedAndKeepsTheRest)
{
    kbd_toggle_oneshot(KEY_W);
    kbd_set_alias(300, KEY_W);
    keyboard_sends({SC_W});
    kbd_release_oneshots();

    kbd_reset();
    EXPECT_EQ(key_released[KEY_W], 1);
    // The key is still held: its next repeat is a fresh press now.
    keyboard_sends({SC_W});
    EXPECT_EQ(kbd_key_down(300), 1) << "the alias stays";
    EXPECT_EQ(key_ring_pos, 2);
    EXPECT_EQ(kbd_key_buffer()[0], KEY_W);
    EXPECT_EQ(kbd_key_buffer()[1], KEY_W);
    kbd_release_oneshots();
    EXPECT_EQ(kbd_key_down(KEY_W), 0) << "the one-shot flag stays";
}

TEST_F(KeyboardTest, RemoveGivesTheKeyboardBackToTheBios)
{
    kbd_remove();  // not installed: harmless
    EXPECT_EQ(pc_get_vector(VECTOR_KEYBOARD), bios_handler);
    EXPECT_EQ(kbd_installed, 0);

    kbd_install();
    EXPECT_EQ(kbd_installed, 1);
    EXPECT_EQ(pc_get_vector(VECTOR_KEYBOARD), &kbd_handler);
    keyboard_sends({SC_A, SC_A | BREAK, SC_ESC});  // 'a' for us only; Esc held

    kbd_remove();
    EXPECT_EQ(kbd_installed, 0);
    EXPECT_EQ(pc_get_vector(VECTOR_KEYBOARD), bios_handler);
    EXPECT_EQ(kbd_key_down(1), 1) << "the tables stay as they were";
    EXPECT_EQ(kbd_any_key(), 1);

    keyboard_sends({SC_B, SC_B | BREAK});
    EXPECT_EQ(kbd_key_down(1), 1) << "nothing of ours sees keys any more";
    EXPECT_EQ(kbd_wait_key(), 'b') << "the BIOS never saw the 'a'";
}

TEST_F(InstalledKeyboardTest, AliasesStandForTheirKeyAndStrayCodesForKeyZero)
{
    kbd_set_alias(300, KEY_W);
    kbd_set_alias(511, KEY_PAUSE);
    kbd_toggle_oneshot(300);
    keyboard_sends({SC_W});
    EXPECT_EQ(kbd_key_down(300), 1);
    kbd_release_oneshots();
    EXPECT_EQ(kbd_key_down(KEY_W), 0) << "toggling the alias made W one-shot";

    EXPECT_EQ(kbd_key_down(511), 0);
    keyboard_sends({SC_CTRL, SC_NUMLOCK, SC_CTRL | BREAK});
    EXPECT_EQ(kbd_key_down(511), 1) << "an alias of 255 asks the Pause test";

    // Unset aliases and codes beyond 0..511 all stand for key 0, which only
    // a stray byte 00h from the keyboard marks down.
    const int16_t key_zero_codes[] = {0, 301, -1, -32768, 512, 32767};
    kbd_set_alias(-1, KEY_W);   // nowhere to go: ignored
    kbd_set_alias(512, KEY_W);
    for (int16_t code : key_zero_codes) EXPECT_EQ(kbd_key_down(code), 0) << code;
    keyboard_sends({0x00});
    for (int16_t code : key_zero_codes) EXPECT_EQ(kbd_key_down(code), 1) << code;

    kbd_toggle_oneshot(-7);
    EXPECT_EQ(key_oneshot[0], 1);
    kbd_toggle_oneshot(1000);
    EXPECT_EQ(key_oneshot[0], 0);
}

TEST_F(InstalledKeyboardTest, WaitKeyReturnsAtOnceWhenAKeyIsDown)
{
    keyboard_sends({SC_A});
    const uint64_t frame = pc::frame_count();
    EXPECT_EQ(kbd_wait_key(), 1);
    EXPECT_EQ(pc::frame_count(), frame);
    EXPECT_EQ(kbd_key_down(KEY_A), 1) << "nothing is cleared";
}

TEST_F(InstalledKeyboardTest, WaitKeyLetsTimeRunUntilTheHandlerSeesAKey)
{
    KeysAtFrame host(5, {SC_A});
    pc::host_attach(&host);
    EXPECT_EQ(kbd_wait_key(), 1);
    EXPECT_EQ(host.last_frame, 5u);
    EXPECT_EQ(kbd_key_down(KEY_A), 1);
}

TEST_F(KeyboardTest, WaitKeyWithoutTheHandlerReadsTheConsole)
{
    KeysAtFrame host(3, {SC_A, SC_A | BREAK});
    pc::host_attach(&host);
    EXPECT_EQ(kbd_wait_key(), 'a');
    EXPECT_EQ(host.last_frame, 3u);
}

}  // namespace
