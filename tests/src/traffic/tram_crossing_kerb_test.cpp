// The tram crossing scenario's choices: where the player watches from (off every track, since
// a tram stops for whoever stands on its way and would wait there for good), and whether the
// tram can come to the crossing faster than it crosses it.
#include <gtest/gtest.h>

#include <algorithm>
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

// A line whose limit is 70 km/h but for a slow stretch that ends `slow_until` m along it, and
// 35 km/h over the crossing 300 m along it, braking curves included.
std::shared_ptr<TramLine> limited(double slow_until, double slow) {
    auto line = std::make_shared<TramLine>();
    std::vector<float> profile;
    const double fast = 70.0 / 3.6, zone = TramCrossingScenario::ZONE_SPEED, decel = 0.9;
    for (double d = 0.0; d <= 400.0; d += TramLine::SPEED_STEP) {
        double v = d < slow_until ? slow : fast;
        if (d < 294.0) v = std::min(v, std::sqrt(zone * zone + 2.0 * decel * (294.0 - d)));
        if (d >= 294.0 && d <= 306.0 + 42.5) v = std::min(v, zone);
        profile.push_back(static_cast<float>(v));
    }
    line->set_speed_profile({}, profile);
    return line;
}

TEST(TramCrossingApproach, TheTramMustHaveTheRoomToGatherSpeedBeforeTheCrossing) {
    struct Case {
        double slow_until;  // m along the line where the slow stretch ends
        bool fast;          // it runs clearly faster on the approach than over the crossing
    };
    // The limit alone allows 50 km/h on the approach in every case; a tram leaving a 15 km/h
    // stretch at 240 m cannot reach it.
    for (const Case c : {Case{0.0, true}, Case{150.0, true}, Case{240.0, false}}) {
        const std::shared_ptr<TramLine> line = limited(c.slow_until, 15.0 / 3.6);
        double limit = 0.0;
        for (double d = 240.0; d <= 288.0; d += TramLine::SPEED_STEP) limit = std::max(limit, TramLine::profile_at(line->speed_profile(), d));
        EXPECT_GE(limit, TramCrossingScenario::ZONE_SPEED + TramCrossingScenario::FAST_MARGIN);
        const double top = TramCrossingScenario::approach_top(*line, 300.0);
        EXPECT_LE(top, limit + 1e-6);
        EXPECT_EQ(top >= TramCrossingScenario::ZONE_SPEED + TramCrossingScenario::FAST_MARGIN, c.fast) << "slow until " << c.slow_until << ": " << top * 3.6 << " km/h";
    }
}

}  // namespace
}  // namespace game
