// kinetta's rectangle copier: a rectangle of a byte array with its own row
// stride, onto the unchained screen pixel by pixel, nothing for an empty one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "simple/kinetta.h"
#include "simple/pixels.h"

namespace {

class PutRectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::machine_reset(pc::MachineConfig{});
        mx_set_mode(0);
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
    }
    std::vector<uint8_t> src = std::vector<uint8_t>(10 * 6);  // 6 rows of 10
};

TEST_F(PutRectTest, TheRectangleLandsWithItsTopLeftCornerAtTheDestination)
{
    put_rect(5, 3, 2, 1, 3, 2, 10, src.data());
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t column = 0; column < 12; ++column) {
            const bool inside = row >= 3 && row < 5 && column >= 5 && column < 8;
            const int32_t expected = inside ? src[size_t((row - 3 + 1) * 10 + column - 5 + 2)] : 0;
            EXPECT_EQ(mx_get_pixel(row, column), expected) << row << "," << column;
        }
}

TEST_F(PutRectTest, AWidthOrHeightOf0OrLessDrawsNothing)
{
    for (auto [width, height] : {std::pair{0, 2}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{3, -5}}) {
        put_rect(0, 0, 0, 0, width, height, 10, src.data());
        for (int32_t row = 0; row < 6; ++row)
            for (int32_t column = 0; column < 10; ++column)
                ASSERT_EQ(mx_get_pixel(row, column), 0) << width << " x " << height;
    }
}

}  // namespace
