// Hit-testing through the emulated devices: clicks come from the host's
// pointer and buttons through the int 33h driver, keys as scan code bytes
// through the keyboard controller and IRQ 1, as a user's would.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "support/panel_layout.h"
#include "viewer/frame.h"
#include "viewer/panel.h"
#include "viewer/state.h"

namespace {

constexpr int LEFT = 0, RIGHT = 1, MIDDLE = 2;

// The panel's click areas in the order a click is tested, from the tests'
// own copy of the layout; the first one that contains the point decides.
struct Button {
    panel_layout::Rect rect;
    int32_t key;
    const char* name;
};
const std::vector<Button>& buttons()
{
    static const std::vector<Button> table = [] {
        std::vector<Button> b;
        for (const panel_layout::TileKey& t : panel_layout::TILE_KEYS) b.push_back({t.button, t.key, t.name});
        b.push_back({panel_layout::PLAY_BUTTON, 25, "play"});
        b.push_back({panel_layout::STOP_BUTTON, 26, "stop"});
        b.push_back({panel_layout::RECORD_BUTTON, 27, "record"});
        const char* const quadrant[] = {"quadrant 1", "quadrant 2", "quadrant 3", "quadrant 4"};
        for (int q = 0; q < 4; ++q) b.push_back({panel_layout::QUADRANT_BUTTON[q], 2 + q, quadrant[q]});
        const char* const quarter[] = {"thumbnail top-left", "thumbnail top-right", "thumbnail bottom-left",
                                       "thumbnail bottom-right"};
        for (int q = 0; q < 4; ++q) b.push_back({panel_layout::THUMBNAIL_QUARTER[q], 2 + q, quarter[q]});
        b.push_back({panel_layout::RELOAD_BUTTON, 41, "reload"});
        b.push_back({panel_layout::QUIT_BUTTON, 1, "quit"});
        b.push_back({panel_layout::HELP_BUTTON, 59, "help"});
        b.push_back({panel_layout::TITLE_BAR, 60, "title bar"});
        b.push_back({panel_layout::LOOP_BUTTON, 58, "loop"});
        b.push_back({panel_layout::PLUS_BUTTON, 78, "plus"});
        b.push_back({panel_layout::MINUS_BUTTON, 12, "minus"});
        b.push_back({panel_layout::SPEED_RESET_BUTTON, 199, "speed reset"});
        b.push_back({panel_layout::DIRECTORY_BUTTON, 38, "directory"});
        return b;
    }();
    return table;
}

bool contains(const panel_layout::Rect& r, int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

int32_t button_at(int x, int y)
{
    for (const Button& b : buttons())
        if (contains(b.rect, x, y)) return b.key;
    return 0;
}

// The watched keys: their scan code bytes and the command each stands for,
// in the order hit_test asks them.
struct Key {
    std::vector<uint8_t> make;
    int16_t code;
    int32_t command;
    const char* name;
};
const std::vector<Key>& priority_keys()
{
    static const std::vector<Key> keys = {
        {{0x01}, 1, 1, "Esc"},      {{0x29}, 41, 41, "`"},     {{0x3B}, 59, 59, "F1"},
        {{0x3C}, 60, 60, "F2"},     {{0x02}, 2, 2, "1"},       {{0x03}, 3, 3, "2"},
        {{0x04}, 4, 4, "3"},        {{0x05}, 5, 5, "4"},       {{0x10}, 16, 16, "Q"},
        {{0x11}, 17, 17, "W"},      {{0x12}, 18, 18, "E"},     {{0x13}, 19, 19, "R"},
        {{0x1E}, 30, 30, "A"},      {{0x1F}, 31, 31, "S"},     {{0x20}, 32, 32, "D"},
        {{0x21}, 33, 33, "F"},      {{0x2C}, 44, 44, "Z"},     {{0x2D}, 45, 45, "X"},
        {{0x2E}, 46, 46, "C"},      {{0x2F}, 47, 47, "V"},     {{0x19}, 25, 25, "P"},
        {{0x1A}, 26, 26, "["},      {{0x1B}, 27, 27, "]"},     {{0x3A}, 58, 58, "Caps Lock"},
        {{0x0D}, 13, 78, "="},      {{0x4E}, 78, 78, "keypad +"}, {{0x0C}, 12, 12, "-"},
        {{0x4A}, 74, 12, "keypad -"}, {{0xE0, 0x47}, 199, 199, "Home"}, {{0x26}, 38, 38, "L"},
    };
    return keys;
}

const Key& key_named(const char* name)
{
    for (const Key& k : priority_keys())
        if (std::string(k.name) == name) return k;
    throw std::runtime_error(name);
}

void send(const std::vector<uint8_t>& bytes)
{
    pc::kbc_push(bytes.data(), bytes.size());
    interrupts_enable();  // a point of contact: each byte arrives as its IRQ 1
}

void press(const Key& k) { send(k.make); }

void release(const Key& k)
{
    std::vector<uint8_t> brk = k.make;
    if (brk.empty()) return;
    brk.back() = uint8_t(brk.back() | 0x80);
    send(brk);
}

class HitTest : public ::testing::Test {
protected:
    void SetUp() override { start(pc::MachineConfig{}); }
    // The driver stays installed across a machine reset; taking it off lets
    // the tests also run one after another in a single process.
    void TearDown() override { kbd_remove(); }

    // The devices as the start-up leaves them.
    void start(const pc::MachineConfig& config)
    {
        kbd_remove();
        pc::machine_reset(config);
        has_mouse = 0;
        if (ms_reset() == 0) {
            has_mouse = 1;
            setup_mouse();
        }
        kbd_install();
        for (const Key& k : priority_keys()) kbd_toggle_oneshot(k.code);
    }

    // One pass of a command loop: the test, then the one-shot keys cleared.
    int32_t pass()
    {
        const int32_t command = hit_test();
        kbd_release_oneshots();
        return command;
    }

    void mouse_down(int x, int y, int button = LEFT)
    {
        pc::mouse_host_move(x, y);
        pc::mouse_host_button(button, true);
    }
    void mouse_up(int button = LEFT) { pc::mouse_host_button(button, false); }

    // A click held down while the panel is asked, then let go and a pass
    // made, so that the next click starts afresh.
    int32_t held_click(int x, int y)
    {
        mouse_down(x, y);
        const int32_t command = pass();
        mouse_up();
        pass();
        return command;
    }
};

TEST(ClickTable, IsThePanelsLayoutInTheOrderClicksAreTested)
{
    const std::span<const ClickArea> table = click_areas();
    ASSERT_EQ(table.size(), buttons().size());
    for (size_t i = 0; i < table.size(); ++i) {
        const Button& b = buttons()[i];
        const PanelRect& r = table[i].rect;
        EXPECT_EQ(r.x0, b.rect.x0) << b.name;
        EXPECT_EQ(r.y0, b.rect.y0) << b.name;
        EXPECT_EQ(r.x1, b.rect.x1) << b.name;
        EXPECT_EQ(r.y1, b.rect.y1) << b.name;
        EXPECT_EQ(table[i].key, b.key) << b.name;
    }
}

TEST_F(HitTest, TheCentreOfEveryButtonGivesItsKey)
{
    for (const Button& b : buttons()) {
        const panel_layout::Rect& r = b.rect;
        EXPECT_EQ(held_click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), b.key) << b.name;
    }
}

TEST_F(HitTest, EveryPointOfTheScreenGivesTheFirstButtonThatHoldsIt)
{
    int bad = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int32_t got = held_click(x, y);
            if (got != button_at(x, y) && ++bad <= 10)
                ADD_FAILURE() << "(" << x << "," << y << ") gave " << got << ", expected " << button_at(x, y);
        }
    EXPECT_EQ(bad, 0);
}

TEST_F(HitTest, TheSharedEdgesOfTheThumbnailQuarters)
{
    struct Case {
        int x, y;
        int32_t key;
    };
    const Case cases[] = {
        {200, 60, 2},  {201, 60, 3},  {150, 89, 2},  {150, 90, 4},  {200, 89, 2},  {201, 89, 3},
        {200, 90, 4},  {201, 90, 5},  {264, 100, 5}, {265, 100, 0}, {136, 137, 4}, {264, 137, 5},
        {150, 138, 0}, {135, 60, 0},  {264, 41, 3},  {200, 40, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(held_click(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST_F(HitTest, TheTitleBarAnswersFromEndToEnd)
{
    for (int x = 62; x <= 263; ++x)
        for (int y : {13, 21, 30}) ASSERT_EQ(held_click(x, y), 60) << x << "," << y;
    for (int y : {13, 30}) {
        EXPECT_EQ(held_click(61, y), 0);
        EXPECT_EQ(held_click(264, y), 0);
    }
    EXPECT_EQ(held_click(100, 12), 0);
    EXPECT_EQ(held_click(100, 31), 0);
}

TEST_F(HitTest, EachWatchedKeyAloneGivesItsCommand)
{
    for (const Key& k : priority_keys()) {
        SCOPED_TRACE(k.name);
        press(k);
        EXPECT_EQ(pass(), k.command);
        release(k);
        EXPECT_EQ(pass(), 0);
    }
}

TEST_F(HitTest, KeysDownTogetherAnswerInPriorityOrder)
{
    // All thirty down; letting go of them one at a time in priority order
    // must reveal the next in line each time.
    for (const Key& k : priority_keys()) press(k);
    for (const Key& k : priority_keys()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(hit_test(), k.command);
        release(k);
    }
    EXPECT_EQ(hit_test(), 0);
}

TEST_F(HitTest, EscBeatsQAndQIsGoneAfterThePass)
{
    press(key_named("Q"));
    press(key_named("Esc"));
    EXPECT_EQ(pass(), 1);
    // Q is still held, but being one-shot it was cleared unseen.
    EXPECT_EQ(pass(), 0);
    release(key_named("Q"));
    release(key_named("Esc"));
    press(key_named("Q"));
    EXPECT_EQ(pass(), 16);
}

TEST_F(HitTest, AHeldKeyWithAutoRepeatGivesOneCommand)
{
    const Key& w = key_named("W");
    press(w);
    EXPECT_EQ(pass(), 17);
    for (int i = 0; i < 5; ++i) {
        press(w);  // the keyboard's repeat: the make code again
        EXPECT_EQ(pass(), 0) << i;
    }
    release(w);
    press(w);
    EXPECT_EQ(pass(), 17);
}

TEST_F(HitTest, EqualsAndKeypadPlusMeanFasterMinusAndKeypadMinusSlower)
{
    for (const char* name : {"=", "keypad +"}) {
        press(key_named(name));
        EXPECT_EQ(pass(), 78) << name;
        release(key_named(name));
    }
    for (const char* name : {"-", "keypad -"}) {
        press(key_named(name));
        EXPECT_EQ(pass(), 12) << name;
        release(key_named(name));
    }
}

TEST_F(HitTest, AClickBeatsAKeyDownInTheSamePass)
{
    press(key_named("Q"));
    press(key_named("Esc"));
    mouse_down(85, 120);  // tile W
    EXPECT_EQ(pass(), 17);
    mouse_up();
    // Both keys were cleared by the pass that the click won.
    EXPECT_EQ(pass(), 0);
}

TEST_F(HitTest, AClickOutsideEveryButtonLetsTheKeysAnswer)
{
    press(key_named("D"));
    mouse_down(5, 5);
    EXPECT_EQ(pass(), 32);
    mouse_up();
}

TEST_F(HitTest, AClickMadeAndReleasedBetweenTwoPassesIsDropped)
{
    mouse_down(85, 120);
    mouse_up();
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(pass(), 0);
}

TEST_F(HitTest, AHeldClickGivesItsCommandOncePerPress)
{
    mouse_down(85, 120);
    EXPECT_EQ(pass(), 17);
    // Still held, but no new press since the last test.
    EXPECT_EQ(pass(), 0);
    mouse_up();
    EXPECT_EQ(pass(), 0);
}

TEST_F(HitTest, SeveralPressesSinceTheLastPassGiveOneCommandAtTheLastPlace)
{
    mouse_down(85, 120);   // tile W
    mouse_up();
    mouse_down(100, 120);  // tile E, held
    EXPECT_EQ(pass(), 18);
    mouse_up();
    EXPECT_EQ(pass(), 0);
}

TEST_F(HitTest, ALeftPressCountsWhileAnyButtonIsStillDown)
{
    // The status word is the whole button state: the right button still
    // down keeps the left press alive.
    mouse_down(85, 120, RIGHT);
    mouse_down(100, 120, LEFT);
    mouse_up(LEFT);
    EXPECT_EQ(pass(), 18);
    mouse_up(RIGHT);
}

TEST_F(HitTest, OnlyTheLeftButtonClicks)
{
    for (int button : {RIGHT, MIDDLE}) {
        mouse_down(85, 120, button);
        EXPECT_EQ(pass(), 0) << button;
        mouse_up(button);
        EXPECT_EQ(pass(), 0) << button;
    }
}

TEST_F(HitTest, WithoutAMouseDriverOnlyKeysCount)
{
    pc::MachineConfig config;
    config.mouse = false;
    start(config);
    ASSERT_EQ(has_mouse, 0);
    mouse_down(85, 120);
    EXPECT_EQ(pass(), 0);
    press(key_named("R"));
    EXPECT_EQ(pass(), 19);
    mouse_up();
}

// The viewer's flag is the mouse layer's: the driver's answer to the reset
// sets it, with no copy that could disagree.
TEST(MouseFlag, HasMouseIsWhatTheResetFound)
{
    pc::machine_reset(pc::MachineConfig{});
    has_mouse = 0;
    EXPECT_EQ(ms_reset(), 0);
    EXPECT_EQ(has_mouse, 1);
}

TEST_F(HitTest, TheDirectoryCloseButtonAndEsc)
{
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        {110, 104, 1}, {129, 115, 1}, {120, 110, 1}, {129, 104, 1}, {110, 115, 1},
        {109, 110, 0}, {130, 110, 0}, {120, 103, 0}, {120, 116, 0}, {85, 120, 0},
    };
    for (const Case& c : cases) {
        mouse_down(c.x, c.y);
        EXPECT_EQ(dir_close_test(), c.expected) << c.x << "," << c.y;
        mouse_up();
        EXPECT_EQ(dir_close_test(), 0);
    }
    // Released before the test: dropped; the right button: ignored.
    mouse_down(120, 110);
    mouse_up();
    EXPECT_EQ(dir_close_test(), 0);
    mouse_down(120, 110, RIGHT);
    EXPECT_EQ(dir_close_test(), 0);
    mouse_up(RIGHT);

    press(key_named("Esc"));
    EXPECT_EQ(dir_close_test(), 1);
    release(key_named("Esc"));
    press(key_named("Q"));
    EXPECT_EQ(dir_close_test(), 0);
}

TEST_F(HitTest, TheDirectoryCloseTestWithoutAMouseHearsEscOnly)
{
    pc::MachineConfig config;
    config.mouse = false;
    start(config);
    mouse_down(120, 110);
    EXPECT_EQ(dir_close_test(), 0);
    press(key_named("Esc"));
    EXPECT_EQ(dir_close_test(), 1);
}

}  // namespace
