/*
 * Checks the furniture catalogue's fixed tables of distances, footprints, priorities and collision
 * shapes against its list of ids, without a renderer or model files.
 */
#include "src/decor/furniture_models.h"

#include <set>

#include <gtest/gtest.h>

namespace game {
namespace {

using F = FurnitureModels;

// Every id is in every table it belongs to, once; the wall clock alone has no footprint or
// priority.
TEST(FurnitureModels, TablesCoverEveryModel) {
    EXPECT_EQ(std::set<std::string_view>(F::ALL.begin(), F::ALL.end()).size(), F::ALL.size());
    for (const std::string_view id : F::ALL) {
        SCOPED_TRACE(id);
        EXPECT_GT(F::distance(F::LOD_DISTANCE, id), 0.0);
        // A model has to stay visible beyond the distance where its far level takes over, or that
        // level would never be seen.
        EXPECT_GT(F::distance(F::VISIBILITY, id), F::distance(F::LOD_DISTANCE, id));
        EXPECT_EQ(F::extent(F::FOOTPRINT, id).has_value(), id != F::CLOCK_WALL);
        EXPECT_EQ(F::priority(id).has_value(), id != F::CLOCK_WALL);
    }
    EXPECT_EQ(F::priority(F::MORRIS_COLUMN), 0);
    EXPECT_EQ(F::priority(F::BIKE_TRIANGLE), 7);
    EXPECT_EQ(F::extent(F::CONTACT, F::POSTER_PANEL), glm::dvec2(0.11, 0.06));
    EXPECT_FALSE(F::extent(F::CONTACT, F::BENCH_STEEL_BARS).has_value());
    EXPECT_DOUBLE_EQ(F::distance(F::BIKE_STAND_SPACING, F::BIKE_TRIANGLE), 1.1);
    // An id missing from a distance table gives 0 rather than an error.
    EXPECT_DOUBLE_EQ(F::distance(F::VISIBILITY, "banc"), 0.0);
}

TEST(FurnitureModels, CollisionShapes) {
    using T = FurnitureCollision::Type;
    const FurnitureCollision shelter = F::collision(F::BUS_SHELTER);
    ASSERT_EQ(shelter.type, T::box);
    // The centre's height of 1.25 is half the box's 2.5, so the panel stands on the ground.
    EXPECT_EQ(shelter.center, glm::dvec3(0.0, 1.25, -0.6));  // the back panel, 0.6 m behind
    EXPECT_EQ(shelter.size, glm::dvec3(3.9, 2.5, 0.2));
    const FurnitureCollision basket = F::collision(F::BASKET_CYLINDER);
    ASSERT_EQ(basket.type, T::cylinder);
    EXPECT_DOUBLE_EQ(basket.radius, 0.22);
    EXPECT_DOUBLE_EQ(basket.height, 0.9);
    // The count completes the list below: it names four catalogue ids and one unknown id, and a
    // fifth model without a shape would pass that loop but fail here.
    int without = 0;
    for (const std::string_view id : F::ALL) without += F::collision(id).empty() ? 1 : 0;
    EXPECT_EQ(without, 4);
    for (const std::string_view id : {F::BASKET_BAG, F::BIKE_HALF_MOON, F::BIKE_TRIANGLE, F::CLOCK_WALL, std::string_view("banc")})
        EXPECT_TRUE(F::collision(id).empty()) << id;
}

}  // namespace
}  // namespace game
