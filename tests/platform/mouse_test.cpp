// The mouse driver as the programs poll it through int 33h, with the host
// moving the pointer and pressing the buttons in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// Plays the host and the program against each other: pc::mouse_host_move and pc::mouse_host_button
// change the mouse, int33 asks the driver, and the returned registers are compared. The fixture
// resets the machine before each of its tests, so ranges, counts and motion start from the
// defaults, and the order of calls within a test decides the result. The host speaks in screen
// pixels while the driver counts x double, so a host x of 50 reads back as 100. The constants
// number the buttons for both sides and also give their bits in the status word.
constexpr int LEFT = 0, RIGHT = 1, MIDDLE = 2;

// The registers serve as both input and answer, so each call fills its own PcRegs and hands it
// back as a snapshot that later calls leave alone.
PcRegs int33(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    PcRegs regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    pc_interrupt(0x33, regs);
    return regs;
}

struct Point {
    int x, y;
};

// The casts keep the sign: with a range that reaches below zero, FFECh in CX has to read as -20,
// not 65516.
Point position()
{
    const PcRegs regs = int33(0x03);
    return {int16_t(regs.cx), int16_t(regs.dx)};
}

uint16_t buttons() { return int33(0x03).bx; }

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { pc::machine_reset(pc::MachineConfig{}); }
};

TEST_F(MouseTest, ResetAnswersAndCentresThePointer)
{
    // Moves off the centre first, because power-on already puts the pointer at (320, 100) and a
    // reset that did nothing would pass.
    pc::mouse_host_move(20, 30);
    const PcRegs regs = int33(0x00);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 2);
    EXPECT_EQ(position().x, 320);
    EXPECT_EQ(position().y, 100);
}

TEST_F(MouseTest, ResetRestoresTheDefaultRangesAndClearsTheCounters)
{
    int33(0x07, 0, 0, 100);
    int33(0x08, 0, 0, 50);
    pc::mouse_host_button(LEFT, true);
    pc::mouse_host_button(LEFT, false);
    pc::mouse_host_move(5, 5);
    int33(0x00);
    EXPECT_EQ(int33(0x05, LEFT).bx, 0);
    EXPECT_EQ(int33(0x06, LEFT).bx, 0);
    const PcRegs motion = int33(0x0B);
    EXPECT_EQ(motion.cx, 0);
    EXPECT_EQ(motion.dx, 0);
    // The ranges can't be read back, so the test aims far past them: 1000 stops at 639 and 199
    // only if the narrowed limits 100 and 50 are gone.
    int33(0x04, 0, 1000, 1000);
    EXPECT_EQ(position().x, 639);
    EXPECT_EQ(position().y, 199);
}

TEST_F(MouseTest, SoftwareResetAnswersLikeReset)
{
    pc::mouse_host_move(10, 10);
    int33(0x07, 0, 0, 100);
    const PcRegs regs = int33(0x21);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 2);
    EXPECT_EQ(position().x, 320);
    int33(0x04, 0, 1000, 0);
    EXPECT_EQ(position().x, 639);
}

struct HostMove {
    int screen_x, screen_y;
    int x, y;
};

class MouseHostMoveTest : public MouseTest, public ::testing::WithParamInterface<HostMove> {};

// Doubling gives even values, so 319 reaches 638; the odd 639 comes from clamping, as when 400
// becomes 800 and is cut.
TEST_P(MouseHostMoveTest, TheDriverSeesTwiceTheScreenXClampedToItsRanges)
{
    pc::mouse_host_move(GetParam().screen_x, GetParam().screen_y);
    EXPECT_EQ(position().x, GetParam().x);
    EXPECT_EQ(position().y, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Moves, MouseHostMoveTest,
                         ::testing::Values(HostMove{100, 50, 200, 50}, HostMove{0, 0, 0, 0},
                                           HostMove{319, 199, 638, 199},
                                           HostMove{400, 250, 639, 199},
                                           HostMove{-3, -1, 0, 0}));

struct RangeCase {
    const char* name;
    uint16_t function;
    int16_t first, second;  // CX, DX as given
    int low, high;          // the range that results
};

class MouseRangeTest : public MouseTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(MouseRangeTest, TakesItsBoundsInEitherOrderAndClampsThePointer)
{
    const RangeCase& c = GetParam();
    const bool horizontal = c.function == 0x07;
    auto coordinate = [&] { return horizontal ? position().x : position().y; };
    // Moves the tested axis through function 04h and passes 0 for the other, whose value is not
    // looked at.
    auto set = [&](int v) {
        if (horizontal) int33(0x04, 0, uint16_t(v), 0);
        else int33(0x04, 0, 0, uint16_t(v));
    };
    // Start outside the range to come, on the side that is within the defaults.
    const int before = c.high < 100 ? c.high + 40 : c.low - 40;
    set(before);
    // Setting the range must itself move the pointer, so the check below comes before another set.
    // For X 100 to 500 the start is 60 and rises to 100; for X -20 to 50 it is 90 and drops to 50.
    int33(c.function, 0, uint16_t(c.first), uint16_t(c.second));
    EXPECT_EQ(coordinate(), before < c.low ? c.low : c.high) << "moved into the range";
    set(-2000);
    EXPECT_EQ(coordinate(), c.low);
    set(2000);
    EXPECT_EQ(coordinate(), c.high);
    set((c.low + c.high) / 2);
    EXPECT_EQ(coordinate(), (c.low + c.high) / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, MouseRangeTest,
    ::testing::Values(RangeCase{"XInOrder", 0x07, 100, 500, 100, 500},
                      RangeCase{"XReversed", 0x07, 500, 100, 100, 500},
                      RangeCase{"XNegative", 0x07, 50, -20, -20, 50},
                      RangeCase{"YInOrder", 0x08, 10, 60, 10, 60},
                      RangeCase{"YReversed", 0x08, 150, 120, 120, 150}),
    [](const ::testing::TestParamInfo<RangeCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(MouseTest, HostMovesAreClampedToTheProgramsRanges)
{
    int33(0x07, 0, 100, 300);
    int33(0x08, 0, 20, 80);
    pc::mouse_host_move(10, 10);
    EXPECT_EQ(position().x, 100);
    EXPECT_EQ(position().y, 20);
    // Screen x 200 would fit the range as it stands, but it is 400 in driver units and ends at
    // 300: the limit applies after the doubling.
    pc::mouse_host_move(200, 150);
    EXPECT_EQ(position().x, 300);
    EXPECT_EQ(position().y, 80);
}

// Left is 1, right 2 and middle 4, so left with middle reads 5, and right with middle 6.
TEST_F(MouseTest, ButtonStatusHasOneBitPerButton)
{
    pc::mouse_host_button(LEFT, true);
    EXPECT_EQ(buttons(), 1);
    pc::mouse_host_button(MIDDLE, true);
    EXPECT_EQ(buttons(), 5);
    pc::mouse_host_button(RIGHT, true);
    pc::mouse_host_button(LEFT, false);
    EXPECT_EQ(buttons(), 6);
}

TEST_F(MouseTest, PressesAndReleasesAreCountedWithTheirLastPositions)
{
    pc::mouse_host_move(10, 20);
    pc::mouse_host_button(LEFT, true);
    pc::mouse_host_move(30, 40);
    pc::mouse_host_button(LEFT, false);
    pc::mouse_host_move(50, 60);
    pc::mouse_host_button(LEFT, true);
    pc::mouse_host_move(70, 80);
    pc::mouse_host_button(LEFT, false);
    // One more move after the last edge, so that the current position (180, 100) can't pass for
    // the stored ones: the last press at screen (50, 60) gives (100, 60), the last release at (70,
    // 80) gives (140, 80).
    pc::mouse_host_move(90, 100);

    const PcRegs press = int33(0x05, LEFT);
    EXPECT_EQ(press.ax, 0) << "button status: up now";
    EXPECT_EQ(press.bx, 2);
    EXPECT_EQ(press.cx, 100);
    EXPECT_EQ(press.dx, 60);
    const PcRegs release = int33(0x06, LEFT);
    EXPECT_EQ(release.bx, 2);
    EXPECT_EQ(release.cx, 140);
    EXPECT_EQ(release.dx, 80);

    const PcRegs again = int33(0x05, LEFT);
    EXPECT_EQ(again.bx, 0) << "the read cleared the count";
    EXPECT_EQ(again.cx, 100) << "the position of the last press stays";
    EXPECT_EQ(again.dx, 60);
    EXPECT_EQ(int33(0x06, LEFT).bx, 0);
}

TEST_F(MouseTest, OnlyAChangeOfAButtonIsAnEdge)
{
    // After the reset both buttons are up, so just the first of these calls changes anything: a
    // repeated press and a release of a button already up count nothing.
    pc::mouse_host_button(RIGHT, true);
    pc::mouse_host_button(RIGHT, true);
    pc::mouse_host_button(LEFT, false);
    EXPECT_EQ(int33(0x05, RIGHT).bx, 1);
    EXPECT_EQ(int33(0x06, LEFT).bx, 0);
}

TEST_F(MouseTest, EachButtonKeepsItsOwnCounts)
{
    // Pressed before any move, so the middle button must keep the centre (320, 100) while the
    // right one records (2, 2).
    pc::mouse_host_button(MIDDLE, true);
    pc::mouse_host_move(1, 2);
    pc::mouse_host_button(RIGHT, true);
    const PcRegs left = int33(0x05, LEFT);
    const PcRegs right = int33(0x05, RIGHT);
    const PcRegs middle = int33(0x05, MIDDLE);
    EXPECT_EQ(left.bx, 0);
    EXPECT_EQ(right.bx, 1);
    EXPECT_EQ(right.cx, 2);
    EXPECT_EQ(right.dx, 2);
    EXPECT_EQ(middle.bx, 1);
    EXPECT_EQ(middle.cx, 320);
    EXPECT_EQ(middle.dx, 100);
    EXPECT_EQ(middle.ax, 6) << "status: right and middle down";
}

TEST_F(MouseTest, SetPositionIsInDriverUnitsAndClamped)
{
    // An odd x shows that the value is taken as given, since a doubled host x is never odd.
    int33(0x04, 0, 101, 50);
    EXPECT_EQ(position().x, 101);
    EXPECT_EQ(position().y, 50);
    // FFFFh has to be taken as signed: as 65535 it would clamp to 639 instead of 0.
    int33(0x04, 0, 0xFFFF, 500);  // -1
    EXPECT_EQ(position().x, 0);
    EXPECT_EQ(position().y, 199);
}

TEST_F(MouseTest, MotionCountersAreMickeysSinceTheLastRead)
{
    // Power-on has the pointer at (320, 100), screen (160, 100).
    pc::mouse_host_move(170, 110);  // 20 across, 10 down in driver units
    PcRegs motion = int33(0x0B);
    EXPECT_EQ(int16_t(motion.cx), 20) << "8 mickeys per 8 pixels across";
    EXPECT_EQ(int16_t(motion.dx), 20) << "16 mickeys per 8 pixels down";
    motion = int33(0x0B);
    EXPECT_EQ(motion.cx, 0);
    EXPECT_EQ(motion.dx, 0);
    // Back from screen (170, 110): 40 driver units left and 10 up, which at 8 and 16 mickeys per 8
    // pixels makes -40 and -20.
    pc::mouse_host_move(150, 100);
    motion = int33(0x0B);
    EXPECT_EQ(int16_t(motion.cx), -40);
    EXPECT_EQ(int16_t(motion.dx), -20);
}

TEST_F(MouseTest, TheMickeyRatioScalesMotionAndSlowMotionIsNotLost)
{
    int33(0x0F, 0, 1, 1);  // one mickey per 8 pixels
    int x = 160, y = 100;
    for (int step = 0; step < 3; ++step) pc::mouse_host_move(++x, ++y);
    PcRegs motion = int33(0x0B);
    EXPECT_EQ(motion.cx, 0) << "6 pixels across are not a mickey yet";
    EXPECT_EQ(motion.dx, 0);
    // The read in between must keep the 6 pixels across and 3 down not yet counted. These five
    // steps alone, 10 across and 5 down, would give 1 and 0 rather than 2 and 1.
    for (int step = 0; step < 5; ++step) pc::mouse_host_move(++x, ++y);
    motion = int33(0x0B);
    EXPECT_EQ(motion.cx, 2) << "16 pixels across in all";
    EXPECT_EQ(motion.dx, 1) << "8 pixels down in all";

    // Both remainders are used up by now, so the new ratio starts even: 20 units across at 16 per
    // 8 make 40, 10 down at 8 per 8 make 10.
    int33(0x0F, 0, 16, 8);
    pc::mouse_host_move(x + 10, y + 10);
    motion = int33(0x0B);
    EXPECT_EQ(motion.cx, 40);
    EXPECT_EQ(motion.dx, 10);
}

// Not part of the fixture, since the configuration without a mouse has to be in place when the
// machine is reset.
TEST(MouseAbsentTest, WithoutAMouseThereIsNoDriver)
{
    pc::MachineConfig config;
    config.mouse = false;
    pc::machine_reset(config);
    EXPECT_EQ(int33(0x00).ax, 0);
    EXPECT_EQ(int33(0x21).ax, 0x21);
    pc::mouse_host_move(10, 10);
    pc::mouse_host_button(LEFT, true);
    for (uint16_t function : {0x03, 0x05, 0x06, 0x0B}) {
        // The marker values would be overwritten by any answer, so getting all of them back shows
        // that the call touched nothing.
        const PcRegs regs = int33(function, 0x1111, 0x2222, 0x3333);
        EXPECT_EQ(regs.ax, function);
        EXPECT_EQ(regs.bx, 0x1111);
        EXPECT_EQ(regs.cx, 0x2222);
        EXPECT_EQ(regs.dx, 0x3333);
    }
}

}  // namespace
