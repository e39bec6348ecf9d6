// The frame as the user sees it: back_buffer with the software pointer
// drawn over it for the copy only, the pointer image taken from the panel's
// corner, and the one-frame button flash. The shown frame is read back from
// video memory; back_buffer must come out of every call as it went in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "input/mouse.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "sprites/sprite.h"
#include "support/frame_check.h"
#include "vga/vga.h"
#include "viewer/frame.h"
#include "viewer/state.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;
constexpr int PW = 13;
constexpr int PH = 14;

std::vector<uint8_t> shown()
{
    std::vector<uint8_t> v(size_t(W) * H);
    vram_read_block(0, v.data(), v.size());
    return v;
}

std::vector<uint8_t> back_buffer_copy() { return std::vector<uint8_t>(back_buffer, back_buffer + W * H); }

// An arrow-ish pointer with colour 0 around it, as the panel's corner holds.
std::vector<uint8_t> pointer_image()
{
    std::vector<uint8_t> p(size_t(PW) * PH, 0);
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x <= y && x < PW; ++x) p[size_t(y) * PW + size_t(x)] = uint8_t(x == y ? 31 : 16 + (x + y) % 15);
    return p;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        vga_set_mode(0x13);
        ASSERT_NE(back_buffer_alloc(200), nullptr);
        ASSERT_EQ(ms_reset(), 0);
        has_mouse = 1;
        setup_mouse();
        image = pointer_image();
        ASSERT_EQ(sprite_new(&cursor_sprite), 0);
        ASSERT_EQ(sprite_new(&save_under_sprite), 0);
        ASSERT_EQ(sprite_grab(0, 0, 0, 0, PW, PH, PW, image.data(), cursor_sprite, 1), 0);
        ASSERT_EQ(sprite_grab(0, 0, 0, 0, PW, PH, PW, image.data(), save_under_sprite, 0), 0);
    }
    void TearDown() override
    {
        sprite_free(&cursor_sprite);
        sprite_free(&save_under_sprite);
        back_buffer_free();
    }

    // The frame with the pointer's opaque pixels over it at (x, y), cut at
    // the frame's edges.
    std::vector<uint8_t> with_pointer(std::vector<uint8_t> frame, int x, int y) const
    {
        for (int i = 0; i < PH; ++i)
            for (int j = 0; j < PW; ++j) {
                const uint8_t v = image[size_t(i) * PW + size_t(j)];
                if (v != 0 && x + j < W && y + i < H) frame[size_t(y + i) * W + size_t(x + j)] = v;
            }
        return frame;
    }

    std::vector<uint8_t> image;
};

TEST_F(FrameTest, ThePointerIsShownWhereTheMouseIsAndNeverStaysInTheBackBuffer)
{
    const int places[][2] = {{160, 100}, {0, 0}, {62, 41}, {310, 190}, {315, 195}, {319, 199}};
    uint32_t seed = 1;
    for (const auto& p : places) {
        SCOPED_TRACE(::testing::Message() << p[0] << "," << p[1]);
        const std::vector<uint8_t> frame = noise_frame(seed++);
        std::copy(frame.begin(), frame.end(), back_buffer);
        pc::mouse_host_move(p[0], p[1]);
        present_frame();
        EXPECT_TRUE(same_frame(with_pointer(frame, p[0], p[1]), shown()));
        EXPECT_TRUE(same_frame(frame, back_buffer_copy()));
    }
}

TEST_F(FrameTest, WithoutAMouseTheFrameIsShownAsItIs)
{
    has_mouse = 0;
    const std::vector<uint8_t> frame = noise_frame(9);
    std::copy(frame.begin(), frame.end(), back_buffer);
    pc::mouse_host_move(100, 100);
    present_frame();
    EXPECT_TRUE(same_frame(frame, shown()));
    EXPECT_TRUE(same_frame(frame, back_buffer_copy()));
}

TEST_F(FrameTest, GrabCursorImageTakesTheCornerAndBlanksIt)
{
    const std::vector<uint8_t> frame = noise_frame(4);
    std::copy(frame.begin(), frame.end(), back_buffer);
    grab_cursor_image(cursor_sprite);
    ASSERT_NE(cursor_sprite->pixels, nullptr);
    std::vector<uint8_t> expected = frame;
    for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
            EXPECT_EQ(cursor_sprite->pixels[y * PW + x], frame[size_t(y) * W + size_t(x)]) << x << "," << y;
            expected[size_t(y) * W + size_t(x)] = 0;
        }
    EXPECT_TRUE(same_frame(expected, back_buffer_copy()));
}

TEST_F(FrameTest, FlashButtonShowsOneFramePressedAndLeavesTheBackBufferAlone)
{
    for (int mouse : {0, 1}) {
        SCOPED_TRACE(mouse);
        has_mouse = mouse;
        const std::vector<uint8_t> frame = noise_frame(uint32_t(5 + mouse));
        std::copy(frame.begin(), frame.end(), back_buffer);
        // The pointer over the button, so both overlap in the frame shown.
        pc::mouse_host_move(70, 120);
        const uint64_t before = pc::frame_count();
        flash_button(63, 115, 76, 128);
        EXPECT_EQ(pc::frame_count(), before + 1);
        std::vector<uint8_t> pressed = frame;
        for (int y = 115; y <= 128; ++y)
            for (int x = 63; x <= 76; ++x) pressed[size_t(y) * W + size_t(x)] ^= 0x0F;
        EXPECT_TRUE(same_frame(mouse ? with_pointer(pressed, 70, 120) : pressed, shown()));
        EXPECT_TRUE(same_frame(frame, back_buffer_copy()));
    }
}

}  // namespace
