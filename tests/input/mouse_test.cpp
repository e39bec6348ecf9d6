// The mouse layer over the emulated PC's int 33h driver: the host pointer and
// buttons move as a user's would, and the layer's variables must tell what
// the program needs in screen pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// These numbers serve three ways: as the host's button, as the argument of ms_presses and
// ms_releases, and as the bit position in a record's status. Only 0 and 1 also index ms_button.
constexpr int LEFT = 0, RIGHT = 1, MIDDLE = 2;

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        // Zero means a driver answered. A fatal failure here keeps the test body from running
        // against a missing mouse.
        ASSERT_EQ(ms_reset(), 0);
        // As the viewer sets the driver up.
        ms_hide();
        ms_set_x_range(0, 639);
        ms_set_y_range(0, 199);
        ms_set_ratio(8, 16);
    }
    // Presses and lets go with no poll in between, so ms_poll can't show the click; only the
    // driver's press and release counts still hold it.
    void click(int button, int x, int y)
    {
        pc::mouse_host_move(x, y);
        pc::mouse_host_button(button, true);
        pc::mouse_host_button(button, false);
    }
};

// A plain TEST, because the MouseTest fixture insists that ms_reset returns 0. The mouse has to be
// switched off in the config before machine_reset applies it.
TEST(MouseWithoutDriverTest, ResetReportsNoMouseAndLeavesPresentAlone)
{
    pc::MachineConfig config;
    config.mouse = false;
    pc::machine_reset(config);
    EXPECT_EQ(ms_reset(), 1);
    EXPECT_EQ(ms_present, 0);
}

TEST_F(MouseTest, ResetFindsTheDriver)
{
    EXPECT_EQ(ms_present, 1);
    EXPECT_EQ(ms_reset(), 0);
    EXPECT_EQ(ms_present, 1);
}

TEST_F(MouseTest, PollHalvesTheDriversX)
{
    struct Case {
        int driver_x, driver_y;
        int16_t x, y;
    };
    // Halving drops the odd unit: 639 and 638 both give 319, 1 gives 0 and 321 gives 160. The y
    // values pass through unchanged.
    const Case cases[] = {
        {639, 199, 319, 199}, {638, 0, 319, 0}, {1, 7, 0, 7},
        {0, 100, 0, 100},     {100, 50, 50, 50}, {321, 13, 160, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver_x);
        ms_set_position(c.driver_x, c.driver_y);
        ms_poll();
        EXPECT_EQ(ms_x, c.x);
        EXPECT_EQ(ms_y, c.y);
    }
}

TEST_F(MouseTest, TheHostPointerComesBackInScreenPixels)
{
    pc::mouse_host_move(319, 199);
    ms_poll();
    EXPECT_EQ(ms_x, 319);
    EXPECT_EQ(ms_y, 199);
    pc::mouse_host_move(0, 0);
    ms_poll();
    EXPECT_EQ(ms_x, 0);
    EXPECT_EQ(ms_y, 0);
}

TEST_F(MouseTest, TheHorizontalRangeIsAlwaysTwiceTheScreen)
{
    // If these limits were obeyed, the pointer would stop at driver x 319, which is pixel 159.
    // Reaching 319 shows that the arguments don't narrow the range.
    ms_set_x_range(0, 319);
    pc::mouse_host_move(319, 10);
    ms_poll();
    EXPECT_EQ(ms_x, 319);

    // Obeyed, 100 to 200 would hold ms_x between 50 and 100; instead both screen edges stay
    // reachable.
    ms_set_x_range(100, 200);
    ms_set_position(0, 10);
    ms_poll();
    EXPECT_EQ(ms_x, 0);
    ms_set_position(639, 10);
    ms_poll();
    EXPECT_EQ(ms_x, 319);
}

TEST_F(MouseTest, TheVerticalRangeIsTakenAsGiven)
{
    ms_set_y_range(50, 100);
    // Row 0 lies above the range and is held at 50; row 199 below lies past the end and is held at
    // 100.
    ms_set_position(0, 0);
    ms_poll();
    EXPECT_EQ(ms_y, 50);
    ms_set_position(0, 199);
    ms_poll();
    EXPECT_EQ(ms_y, 100);
}

// The driver's y is a signed word; a range reaching above the top must come
// back negative, in ms_y and in the 32-bit press and release records alike.
TEST_F(MouseTest, YIsKeptSignedAsTheDriverGivesIt)
{
    ms_set_y_range(-40, 10);
    // Covers both ends of the range and the sign change. Were the word widened without its sign,
    // -1 would read 65535 in the 32-bit records.
    for (int y : {-40, -17, -1, 0, 10}) {
        SCOPED_TRACE(y);
        ms_set_position(100, y);
        pc::mouse_host_button(LEFT, true);
        pc::mouse_host_button(LEFT, false);
        ms_poll();
        EXPECT_EQ(ms_y, y);
        ms_presses(LEFT);
        ms_releases(LEFT);
        EXPECT_EQ(ms_button[0].press_y, y);
        EXPECT_EQ(ms_button[0].release_y, y);
        // Press places are halved like ms_x: driver x 100 is pixel 50.
        EXPECT_EQ(ms_button[0].press_x, 50);
    }
}

TEST_F(MouseTest, PollReportsTheLeftAndRightButtonsOnly)
{
    struct Case {
        bool left, right, middle;
        uint8_t ms_left, ms_right;
    };
    const Case cases[] = {
        {false, false, true, 0, 0}, {true, false, false, 1, 0}, {false, true, false, 0, 1},
        {true, true, true, 1, 1},   {false, false, false, 0, 0},
    };
    // The cases share one machine, so each sets all three buttons and nothing stays held from the
    // row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << c.right << c.middle);
        pc::mouse_host_button(LEFT, c.left);
        pc::mouse_host_button(RIGHT, c.right);
        pc::mouse_host_button(MIDDLE, c.middle);
        ms_poll();
        EXPECT_EQ(ms_left, c.ms_left);
        EXPECT_EQ(ms_right, c.ms_right);
    }
}

TEST_F(MouseTest, AClickBetweenFramesIsSeenOnceWithItsPlace)
{
    click(LEFT, 150, 89);
    pc::mouse_host_move(10, 20);  // and the pointer has moved on since

    ms_presses(LEFT);
    EXPECT_EQ(ms_button[0].presses, 1);
    EXPECT_EQ(ms_button[0].press_x, 150);
    EXPECT_EQ(ms_button[0].press_y, 89);
    EXPECT_EQ(ms_button[0].status, 0) << "the button is already up";

    // Asking for the count also clears it in the driver, so a second call with no new click finds
    // zero.
    ms_presses(LEFT);
    EXPECT_EQ(ms_button[0].presses, 0);
}

TEST_F(MouseTest, PressesCountsUpToTheLastPressAndReportsHeldButtons)
{
    click(LEFT, 30, 40);
    pc::mouse_host_move(200, 100);
    pc::mouse_host_button(LEFT, true);
    pc::mouse_host_button(MIDDLE, true);

    ms_presses(LEFT);
    EXPECT_EQ(ms_button[0].presses, 2);
    EXPECT_EQ(ms_button[0].press_x, 200);
    EXPECT_EQ(ms_button[0].press_y, 100);
    // Bit 0 is the held left button and bit 2 the middle one, which gives 1 + 4 = 5. Status shows
    // the buttons at the time of the call, and includes the middle button that ms_poll leaves out.
    EXPECT_EQ(ms_button[0].status, 0b101);
    ms_presses(RIGHT);
    EXPECT_EQ(ms_button[1].presses, 0) << "each button counts its own";
}

TEST_F(MouseTest, ReleasesAndPressesFillOnlyTheirOwnFields)
{
    pc::mouse_host_move(20, 30);
    pc::mouse_host_button(RIGHT, true);
    pc::mouse_host_move(41, 50);
    pc::mouse_host_button(RIGHT, false);

    ms_presses(RIGHT);
    ms_releases(RIGHT);
    // A reference, not a copy, so the checks further down see what the later calls store.
    const MsButtonLog& right = ms_button[1];
    EXPECT_EQ(right.releases, 1);
    EXPECT_EQ(right.release_x, 41);
    EXPECT_EQ(right.release_y, 50);
    EXPECT_EQ(right.presses, 1) << "left as ms_presses stored it";
    EXPECT_EQ(right.press_x, 20);
    EXPECT_EQ(right.press_y, 30);

    click(RIGHT, 100, 110);
    ms_presses(RIGHT);
    EXPECT_EQ(right.press_x, 100);
    EXPECT_EQ(right.release_x, 41) << "left as ms_releases stored it";
    EXPECT_EQ(right.releases, 1);

    // The first call collects the release from the second click; the next one finds none left and
    // stores zero.
    ms_releases(RIGHT);
    ms_releases(RIGHT);
    EXPECT_EQ(right.releases, 0);
    EXPECT_EQ(ms_button[0].presses, 0) << "the left record is untouched";
    EXPECT_EQ(ms_button[0].releases, 0);
}

TEST_F(MouseTest, AButtonOtherThanLeftOrRightIsIgnored)
{
    // This click stays unread in the driver, so a bad button number mistaken for the left one
    // would use up its count and fail the last check.
    click(LEFT, 60, 70);
    const MsButtonLog before[2] = {ms_button[0], ms_button[1]};
    for (int button : {2, -1, 1000}) {
        ms_presses(button);
        ms_releases(button);
    }
    EXPECT_EQ(std::memcmp(before, ms_button, sizeof before), 0);
    ms_presses(LEFT);
    EXPECT_EQ(ms_button[0].presses, 1) << "the left button's count is still there";
}

TEST_F(MouseTest, MotionReportsTheMickeysSinceTheLastCall)
{
    // Reading the motion also clears it, so this call sets the starting point for the distances
    // below.
    ms_motion();  // whatever came before
    ms_poll();
    const int x = ms_x, y = ms_y;

    pc::mouse_host_move(x + 10, y - 10);
    ms_motion();
    // 20 driver units across at 8 mickeys per 8 pixels; 10 rows up at 16.
    EXPECT_EQ(ms_motion_x, 20);
    EXPECT_EQ(ms_motion_y, -20);
    ms_motion();
    EXPECT_EQ(ms_motion_x, 0);
    EXPECT_EQ(ms_motion_y, 0);

    // Mickeys per 8 units, across then down. Going back is -20 driver units across, times 16/8 is
    // -40; 10 rows down, times 8/8, is 10.
    ms_set_ratio(16, 8);
    pc::mouse_host_move(x, y);
    ms_motion();
    EXPECT_EQ(ms_motion_x, -40);
    EXPECT_EQ(ms_motion_y, 10);
}

TEST_F(MouseTest, SoftResetResetsTheDriver)
{
    // Leaves an unread press and a pointer in the corner, so that both a cleared count and a
    // centred pointer can only come from the reset.
    click(LEFT, 10, 10);
    ms_set_position(0, 0);
    ms_soft_reset();
    ms_presses(LEFT);
    EXPECT_EQ(ms_button[0].presses, 0);
    ms_poll();
    EXPECT_EQ(ms_x, 160) << "the driver centres the pointer";
    EXPECT_EQ(ms_y, 100);
}

}  // namespace
