// The demo city's colour-grading tables: the strip the game reads, and looks that stay near
// the picture's own colours while telling the day, the overcast, the dusk and the night apart.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "tools/citygen/grading_luts.h"

namespace citygen {
namespace {

// The graded colour of the input cell (r, g, b), each 0 .. 31.
std::array<int, 3> cell(const engine::io::Image& lut, int r, int g, int b) {
    const size_t at = ((static_cast<size_t>(b) * 32 + static_cast<size_t>(g)) * 32 + static_cast<size_t>(r)) * 4;
    return {lut.bytes[at], lut.bytes[at + 1], lut.bytes[at + 2]};
}

TEST(GradingLuts, FourStripsOfThirtyTwoTilesWithTheirOwnLooks) {
    const engine::io::Image neutral = grading_lut("");
    ASSERT_TRUE(neutral.is_valid());
    EXPECT_EQ(neutral.width, 32);
    EXPECT_EQ(neutral.height, 1024);
    EXPECT_EQ(neutral.channels, 4);
    // Red along a row, green down a tile, blue from tile to tile.
    EXPECT_EQ(cell(neutral, 31, 0, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(cell(neutral, 0, 31, 0), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(cell(neutral, 0, 0, 31), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(neutral.bytes[3], 255);

    for (std::string_view look : {"jour", "couvert", "crepuscule", "nuit"}) {
        const engine::io::Image lut = grading_lut(look);
        ASSERT_TRUE(lut.is_valid()) << look;
        ASSERT_EQ(lut.bytes.size(), neutral.bytes.size()) << look;
        // Every look keeps the picture recognisable: no channel moves by more than a third.
        int worst = 0;
        for (size_t i = 0; i < lut.bytes.size(); ++i) worst = std::max(worst, std::abs(lut.bytes[i] - neutral.bytes[i]));
        EXPECT_LT(worst, 85) << look;
        EXPECT_GT(worst, 2) << look;
    }
    // A mid grey: the night goes blue, the dusk warm; the overcast greys a strong colour.
    const auto night = cell(grading_lut("nuit"), 16, 16, 16);
    const auto dusk = cell(grading_lut("crepuscule"), 16, 16, 16);
    EXPECT_GT(night[2], night[0] + 8);
    EXPECT_GT(dusk[0], dusk[2] + 8);
    const auto red_day = cell(grading_lut("jour"), 28, 8, 8);
    const auto red_overcast = cell(grading_lut("couvert"), 28, 8, 8);
    EXPECT_LT(red_overcast[0] - red_overcast[1], red_day[0] - red_day[1]);
}

}  // namespace
}  // namespace citygen
