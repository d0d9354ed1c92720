// Where the player watches a tram cross a road from: off every track, since a tram stops for
// whoever stands on its way and would wait there for good.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "src/systems/tram_line.h"
#include "src/traffic/scenarios/tram_crossing_scenario.h"

namespace game {
namespace {

using Lines = std::vector<std::shared_ptr<const TramLine>>;

// A straight line through `a` and `b`, with points every metre.
std::shared_ptr<const TramLine> straight(glm::vec2 a, glm::vec2 b) {
    auto line = std::make_shared<TramLine>();
    const int n = static_cast<int>(std::ceil(glm::length(b - a)));
    for (int k = 0; k <= n; ++k) {
        const glm::vec2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(n));
        line->points.emplace_back(p.x, 0.0f, p.y);
        line->distances.push_back(glm::length(p - a));
    }
    return line;
}

float off_track(glm::vec2 p, const Lines& lines) {
    float least = 1e9f;
    for (const auto& line : lines) {
        least = std::min(least, static_cast<float>(line->closest_between(glm::dvec2(p), 0.0, line->length()).second));
    }
    return least;
}

// The road runs along +z toward the crossing at the origin, 4 m half wide: the first spot tried
// is 25 m back on its right (−x), 7 m out.
TEST(TramCrossingKerb, ThePlayerStandsOffEveryTrack) {
    const glm::vec2 cross(0.0f, 0.0f), dir(0.0f, 1.0f);
    const float half = 4.0f;
    // Square across the road: the first spot.
    const Lines square = {straight({-200.0f, 0.0f}, {200.0f, 0.0f})};
    const std::optional<glm::vec2> first = TramCrossingScenario::kerb_spot(cross, dir, half, square);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->x, -7.0f, 1e-4f);
    EXPECT_NEAR(first->y, -25.0f, 1e-4f);
    // Oblique, about 16° off the road, through that very spot: the other kerb.
    const glm::vec2 away = glm::normalize(glm::vec2(-7.0f, -25.0f));
    const Lines oblique = {straight(-away * 200.0f, away * 200.0f)};
    const std::optional<glm::vec2> other = TramCrossingScenario::kerb_spot(cross, dir, half, oblique);
    ASSERT_TRUE(other);
    EXPECT_NEAR(other->x, 7.0f, 1e-4f);
    EXPECT_GE(off_track(*other, oblique), TramCrossingScenario::OFF_TRACK);
    // The return track beside it on the other side too: farther up the road.
    const Lines both = {oblique[0], straight(glm::vec2(away.x, -away.y) * -200.0f, glm::vec2(away.x, -away.y) * 200.0f)};
    const std::optional<glm::vec2> farther = TramCrossingScenario::kerb_spot(cross, dir, half, both);
    ASSERT_TRUE(farther);
    EXPECT_LT(farther->y, -25.0f);
    EXPECT_GE(off_track(*farther, both), TramCrossingScenario::OFF_TRACK);
    // Tracks all along both kerbs: nowhere.
    const Lines along = {straight({-7.0f, -100.0f}, {-7.0f, 100.0f}), straight({7.0f, -100.0f}, {7.0f, 100.0f})};
    EXPECT_FALSE(TramCrossingScenario::kerb_spot(cross, dir, half, along));
}

}  // namespace
}  // namespace game
