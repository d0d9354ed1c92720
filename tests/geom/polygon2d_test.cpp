#include "engine/geom/polygon2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine::geom {
namespace {

Ring square(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

double total_area(const std::vector<Ring>& rings) {
    double sum = 0.0;
    for (const Ring& r : rings) sum += signed_area(r);
    return sum;
}

// Squares that overlap, touch along an edge or at a corner, share a collinear edge, or lie one
// inside the other: the clipped area is what a player would see cut out, never a sliver.
TEST(Polygon2d, IntersectionOfTouchingAndCollinearOutlines) {
    struct Case {
        const char* name;
        Ring clip;
        double area;
    };
    const Ring a = square(0, 0, 10, 10);
    const std::vector<Case> cases = {
        {"overlapping", square(5, 5, 15, 15), 25.0},
        {"edge to edge", square(10, 0, 20, 10), 0.0},
        {"corner to corner", square(10, 10, 20, 20), 0.0},
        {"sharing part of an edge", square(0, 10, 5, 20), 0.0},
        {"collinear edge inside", square(0, 2, 4, 6), 16.0},
        {"same outline", square(0, 0, 10, 10), 100.0},
        {"holding it", square(-5, -5, 15, 15), 100.0},
        {"reversed winding", {{5, 5}, {5, 15}, {15, 15}, {15, 5}}, 25.0},
        {"apart", square(30, 30, 40, 40), 0.0},
        {"degenerate", {{0, 0}, {10, 10}}, 0.0},
    };
    for (const Case& c : cases) {
        const std::vector<Ring> got = intersection(a, c.clip);
        EXPECT_NEAR(total_area(got), c.area, 1e-6) << c.name;
        for (const Ring& r : got) EXPECT_GT(std::abs(signed_area(r)), 1e-6) << c.name << ": a zero-area piece";
    }
}

TEST(Polygon2d, DifferenceKeepsSidesAndTellsHolesByWinding) {
    const Ring a = square(0, 0, 10, 10);
    // A cut across the square leaves two outer pieces.
    std::vector<Ring> across = difference(a, square(4, -1, 6, 11));
    ASSERT_EQ(across.size(), 2U);
    for (const Ring& r : across) EXPECT_NEAR(signed_area(r), 40.0, 1e-6);
    // A cut wholly inside leaves the outline and one hole of negative winding.
    const std::vector<Ring> inside = difference(a, square(4, 4, 6, 6));
    ASSERT_EQ(inside.size(), 2U);
    EXPECT_NEAR(total_area(inside), 96.0, 1e-6);
    int holes = 0;
    for (const Ring& r : inside) holes += signed_area(r) < 0.0 ? 1 : 0;
    EXPECT_EQ(holes, 1);
    // A cut sharing an edge removes its part and leaves no sliver; one touching from outside removes nothing.
    EXPECT_NEAR(total_area(difference(a, square(0, 0, 10, 3))), 70.0, 1e-6);
    EXPECT_EQ(difference(a, square(0, 0, 10, 3)).size(), 1U);
    EXPECT_NEAR(total_area(difference(a, square(10, 0, 20, 10))), 100.0, 1e-6);
}

TEST(Polygon2d, OffsetAndBandGrowByTheirDistance) {
    EXPECT_NEAR(total_area(offset(square(0, 0, 10, 10), 1.0)), 144.0, 1e-3);  // square corners
    const std::vector<glm::dvec2> line = {{0, 0}, {10, 0}};
    // Rounded ends: the rectangle plus a disc of the half width.
    EXPECT_NEAR(total_area(band(line, 1.0, 0.001)), 20.0 + M_PI, 0.01);
}

}  // namespace
}  // namespace engine::geom
