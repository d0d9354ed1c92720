/*
 * Checks that SquareGroups::of gathers point indices by square cell in x and z, on an open plane
 * and on a bounded grid.
 */
#include <gtest/gtest.h>

#include "src/systems/square_groups.h"

using namespace game;

TEST(SquareGroups, CellsInOrderOfFirstPointWithBoundariesEastAndSouth) {
    // With cells of 10, x = -1 floors to cell -1 and z = 10 opens row 1.
    const std::vector<glm::vec3> points{{15, 0, 5}, {-1, 0, 3}, {10, 0, 9.99f}, {10, 0, 10}, {19, 0, 0}};
    const SquareGroups::Groups g = SquareGroups::of(points, 10.0);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].first, glm::ivec2(1, 0));
    EXPECT_EQ(g[0].second, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(g[1].first, glm::ivec2(-1, 0));
    EXPECT_EQ(g[2].first, glm::ivec2(1, 1));
    EXPECT_EQ(g[2].second, (std::vector<int>{3}));
}

TEST(SquareGroups, AGridClampsStraysIntoItsBorderCells) {
    const std::vector<glm::vec3> points{{-0.1f, 0, 5}, {45, 0, 5}, {5, 0, 5}};
    // Four cells a side: 45 falls in cell 4 and is clamped to 3.
    const SquareGroups::Groups g = SquareGroups::of(points, 10.0, {0.0, 0.0}, 4);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].first, glm::ivec2(0, 0));
    EXPECT_EQ(g[0].second, (std::vector<int>{0, 2}));
    EXPECT_EQ(g[1].first, glm::ivec2(3, 0));
    // The offset is added and 0 means unbounded: 45 + 10 gives cell 5.
    const SquareGroups::Groups moved = SquareGroups::of(points, 10.0, {10.0, 0.0}, 0);
    EXPECT_EQ(moved[0].first, glm::ivec2(0, 0));
    EXPECT_EQ(moved[1].first, glm::ivec2(5, 0));
}
