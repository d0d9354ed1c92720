// The fleeing driver's way out: which side, never in front of the car, round the back when the
// sidewalk lies on the other side, and exactly the run's length along the sidewalk.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "src/traffic/escape_plan.h"

namespace game {
namespace {

constexpr glm::vec3 SIZE{1.8f, 1.5f, 4.2f};  // hw 0.9, hl 2.1
constexpr float WINDOW_Z = 0.25f;             // exit point z = -0.65, rear corner z = -3.2

// A car at (10, 2, 20) facing +x (yaw 90°): its local +z is world +x, its local +x world -z.
engine::Transform3D car_xf() { return {engine::Transform3D::yaw_basis(1.5707963f), {10.0f, 2.0f, 20.0f}}; }

glm::vec3 local_of(glm::vec3 p) {
    const engine::Transform3D xf = car_xf();
    return glm::transpose(xf.basis) * (p - xf.origin);
}

glm::vec3 world_of(float x, float z, float y = 2.0f) {
    const engine::Transform3D xf = car_xf();
    glm::vec3 p = xf.origin + xf.basis * glm::vec3(x, 0.0f, z);
    p.y = y;
    return p;
}

using Polylines = std::vector<std::vector<glm::vec3>>;

// Every line, wherever the search is made.
TrafficEscape::LinesNear lines(const Polylines& all) {
    auto records = std::make_shared<std::vector<SidewalkLine>>();
    for (const std::vector<glm::vec3>& pts : all) records->emplace_back().pts = pts;
    return [records](glm::vec3, float) {
        std::vector<const SidewalkLine*> out;
        for (const SidewalkLine& l : *records) out.push_back(&l);
        return out;
    };
}

float ground(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The least ground distance from the legs of a run to parked boxes lying along the car (centres
// in the car's frame, half width and half length).
float nearest_off_boxes(const std::vector<glm::vec3>& pts, const std::vector<glm::vec2>& centres, float hw, float hl) {
    float least = 1e9f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        for (int k = 0; k <= 40; ++k) {
            const glm::vec3 l = local_of(pts[i] + (pts[i + 1] - pts[i]) * (static_cast<float>(k) / 40.0f));
            for (const glm::vec2 c : centres) {
                least = std::min(least, std::hypot(std::max(std::abs(l.x - c.x) - hw, 0.0f), std::max(std::abs(l.z - c.y) - hl, 0.0f)));
            }
        }
    }
    return least;
}

// Parked boxes along the car, from centres in its frame.
std::vector<EscapeObstacle> parked_along(const std::vector<glm::vec2>& centres, float hw, float hl) {
    std::vector<EscapeObstacle> parked;
    const glm::vec3 along = car_xf().basis * glm::vec3(0.0f, 0.0f, 1.0f);
    for (const glm::vec2 c : centres) {
        const glm::vec3 w = world_of(c.x, c.y);
        parked.push_back({{w.x, w.z}, {along.x, along.z}, hw, hl});
    }
    return parked;
}

TEST(EscapePlan, WithoutSidewalkRunsStraightBackAndStands) {
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, {});
    EXPECT_EQ(plan.side, 1);
    ASSERT_EQ(plan.pts.size(), 3u);
    EXPECT_NEAR(local_of(plan.pts[0]).x, 1.65f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[0]).z, -0.65f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[1]).z, -3.2f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[2]).z, -25.2f, 1e-4f);
    EXPECT_FLOAT_EQ(plan.pts[2].y, 2.0f);  // at the car's base height
    EXPECT_FALSE(plan.then.has_value());
}

TEST(EscapePlan, WallOnTheDriverSideSendsItOutOnThePassengerSide) {
    const auto wall = [](glm::vec3 p) { return local_of(p).x > 0.0f; };
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, wall, {});
    EXPECT_EQ(plan.side, -1);
    for (const glm::vec3& p : plan.pts) EXPECT_LT(local_of(p).x, 0.0f);
    // Both sides blocked: still the driver's side.
    const EscapePlan boxed = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, [](glm::vec3) { return true; }, {});
    EXPECT_EQ(boxed.side, 1);
}

TEST(EscapePlan, SidewalksBesideOrAheadAreNotUsed) {
    const Polylines ahead = {{world_of(3.0f, 1.0f), world_of(3.0f, 30.0f)}};
    const Polylines beside = {{world_of(0.5f, -2.0f), world_of(0.5f, -1.0f)}};
    for (const auto* set : {&ahead, &beside}) {
        const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(*set));
        EXPECT_FALSE(plan.then.has_value());
        EXPECT_EQ(plan.pts.size(), 3u);
    }
}

TEST(EscapePlan, SidewalkBehindOnTheExitSideIsRunAlongForTheRunsLength) {
    // A sidewalk 3 m out on the driver's side, from well ahead to 40 m behind, 0.15 m higher.
    const Polylines walk = {{world_of(3.0f, 10.0f, 2.15f), world_of(3.0f, -5.0f, 2.15f), world_of(3.0f, -12.0f, 2.15f),
                             world_of(3.0f, -40.0f, 2.15f)}};
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
    ASSERT_TRUE(plan.then.has_value());
    EXPECT_EQ(plan.then->dir, 1);
    // exit point, then straight to the sidewalk (it lies clearly out on the exit side)
    ASSERT_GE(plan.pts.size(), 3u);
    const glm::vec3 join = plan.pts[1];
    EXPECT_NEAR(local_of(join).x, 3.0f, 1e-3f);
    EXPECT_NEAR(local_of(join).z, -3.2f, 1e-3f);
    EXPECT_FLOAT_EQ(join.y, 2.15f);  // sidewalk points keep the sidewalk's height
    float run = 0.0f;
    for (size_t i = 1; i + 1 < plan.pts.size(); ++i) run += ground(plan.pts[i], plan.pts[i + 1]);
    EXPECT_NEAR(run, TrafficEscape::ESCAPE_RUN, 1e-3f);
    for (const glm::vec3& p : plan.pts) EXPECT_LE(local_of(p).z, -0.65f + 1e-4f);  // never ahead of the exit point
}

TEST(EscapePlan, WhereTheSidewalkEndsTheRunGoesOnAlongTheOneJoiningIt) {
    // A sidewalk 3 m out that ends 8 m behind the car, a corner, and one going on from 1 m
    // beyond its end, away from the car; a line leading back toward the car's front is left.
    const Polylines walk = {{world_of(3.0f, 10.0f), world_of(3.0f, -8.0f)},
                            {world_of(3.5f, -9.0f), world_of(10.0f, -9.5f), world_of(10.0f, -60.0f)},
                            {world_of(3.0f, -9.0f), world_of(3.0f, 40.0f, 0.0f)}};
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
    ASSERT_TRUE(plan.then.has_value());
    EXPECT_EQ(plan.then->pts, walk[1]);
    EXPECT_EQ(plan.then->dir, 1);
    float run = 0.0f;
    for (size_t i = 1; i + 1 < plan.pts.size(); ++i) run += ground(plan.pts[i], plan.pts[i + 1]);
    EXPECT_NEAR(run, TrafficEscape::ESCAPE_RUN, 1e-3f);
    for (const glm::vec3& p : plan.pts) EXPECT_LE(local_of(p).z, -0.65f + 1e-4f);
    EXPECT_NEAR(local_of(plan.pts.back()).x, 10.0f, 1e-3f);
}

TEST(EscapePlan, SidewalkOnTheFarSideGoesRoundBothRearCorners) {
    const Polylines walk = {{world_of(-2.0f, -1.0f), world_of(-2.0f, 20.0f)}};
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
    ASSERT_GE(plan.pts.size(), 4u);
    EXPECT_NEAR(local_of(plan.pts[1]).x, 1.65f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[1]).z, -3.2f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[2]).x, -1.65f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[2]).z, -3.2f, 1e-4f);
    EXPECT_NEAR(local_of(plan.pts[3]).x, -2.0f, 1e-3f);
    EXPECT_NEAR(local_of(plan.pts[3]).z, -1.0f, 1e-3f);
    // The line runs forward from the join, away from the way out: the run goes on straight back
    // from the join, its whole length, and stands there.
    ASSERT_EQ(plan.pts.size(), 5u);
    EXPECT_NEAR(local_of(plan.pts[4]).x, -2.0f, 1e-3f);
    EXPECT_NEAR(local_of(plan.pts[4]).z, -1.0f - TrafficEscape::ESCAPE_RUN, 1e-3f);
    EXPECT_FALSE(plan.then.has_value());
}

// A sidewalk behind the car that ends a few metres on, with none joining it: the driver does not
// stop there beside the car it lost (a red light's queue behind, a corner), the rest of the run
// goes on straight back, never ahead of the exit point.
TEST(EscapePlan, WhereTheSidewalksRunOutTheRestOfTheRunGoesStraightBack) {
    const Polylines walk = {{world_of(3.0f, -3.0f), world_of(3.0f, -8.0f)}};
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
    EXPECT_FALSE(plan.then.has_value());
    float run = 0.0f;
    for (size_t i = 1; i + 1 < plan.pts.size(); ++i) run += ground(plan.pts[i], plan.pts[i + 1]);
    EXPECT_NEAR(run, TrafficEscape::ESCAPE_RUN, 1e-3f);
    EXPECT_NEAR(local_of(plan.pts.back()).x, 3.0f, 1e-3f);
    EXPECT_NEAR(local_of(plan.pts.back()).z, -3.2f - TrafficEscape::ESCAPE_RUN, 1e-3f);
    for (const glm::vec3& p : plan.pts) EXPECT_LE(local_of(p).z, -0.65f + 1e-4f);
}

// A sidewalk behind the car that turns out round a corner and comes back up a side street
// beside it: the driver leaves it where it would pass ahead of the exit point and goes straight
// back from there. Its guard keeps the car's box and the ground ahead, never the run's points.
TEST(EscapePlan, WhereTheSidewalkTurnsBackAheadTheRunLeavesItAtTheExitLine) {
    const Polylines walk = {{world_of(3.0f, -2.0f), world_of(3.0f, -6.0f), world_of(8.0f, -6.0f), world_of(8.0f, 30.0f)}};
    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
    EXPECT_FALSE(plan.then.has_value());
    for (const glm::vec3& p : plan.pts) {
        EXPECT_LE(local_of(p).z, -0.65f + 1e-4f);
        EXPECT_TRUE(plan.guard.allows(p)) << local_of(p).x << ", " << local_of(p).z;
    }
    ASSERT_GE(plan.pts.size(), 2u);
    const glm::vec3 cut = plan.pts[plan.pts.size() - 2];
    EXPECT_NEAR(local_of(cut).x, 8.0f, 1e-3f);
    EXPECT_NEAR(local_of(cut).z, -0.65f, 1e-3f);
    float run = 0.0f;
    for (size_t i = 1; i + 1 < plan.pts.size(); ++i) run += ground(plan.pts[i], plan.pts[i + 1]);
    EXPECT_NEAR(run, TrafficEscape::ESCAPE_RUN, 1e-3f);
    EXPECT_NEAR(local_of(plan.pts.back()).x, 8.0f, 1e-3f);

    struct Probe {
        float x, z;
        bool allowed;
    };
    for (const Probe p : {Probe{1.65f, -0.65f, true}, Probe{1.45f, -0.65f, false}, Probe{1.65f, -0.6f, false},
                          Probe{0.0f, -2.65f, false}, Probe{0.0f, -2.75f, true}, Probe{4.0f, -0.5f, false},
                          Probe{-4.0f, -0.7f, true}}) {
        EXPECT_EQ(plan.guard.allows(world_of(p.x, p.z)), p.allowed) << p.x << ", " << p.z;
    }
}

// Cars parked astride the kerb along the sidewalk behind the taken car, the sidewalk's line 0.2 m
// inside them (a narrow street): the run goes along beside each car, PARKED_CLEAR off its box all
// the way, not through it, and still ends on the sidewalk to walk on. The taken car itself is no
// parked car to go round.
TEST(EscapePlan, CarsParkedOnTheSidewalkLineAreRunRoundOnTheirSidewalkSide) {
    const Polylines walk = {{world_of(3.0f, 10.0f), world_of(3.0f, -40.0f)}};
    // Box x from 1.4 to 3.2 in the car's frame: the line at x 3.0 runs 0.2 m inside its outer side.
    const float hw = 0.9f, hl = 2.1f;
    const std::vector<glm::vec2> centres = {{2.3f, -8.0f}, {2.3f, -13.4f}, {2.3f, -20.0f}};
    std::vector<EscapeObstacle> parked = parked_along(centres, hw, hl);
    parked.push_back({{10.0f, 20.0f}, {1.0f, 0.0f}, hw, hl});  // the taken car, still listed
    const auto near = [&parked](glm::vec3, float) { return parked; };

    const auto nearest_off = [&](const std::vector<glm::vec3>& pts) { return nearest_off_boxes(pts, centres, hw, hl); };

    const EscapePlan through = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
    ASSERT_LE(nearest_off(through.pts), 0.0f);  // the line alone goes through the cars

    const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk), near);
    EXPECT_GE(nearest_off(plan.pts), TrafficEscape::PARKED_CLEAR * 0.9f);
    ASSERT_GE(plan.pts.size(), 3u);
    EXPECT_EQ(plan.pts.front(), through.pts.front());  // out of the same door
    for (const glm::vec3& p : plan.pts) {
        EXPECT_TRUE(plan.guard.allows(p)) << local_of(p).x << ", " << local_of(p).z;
        // Beside a car, on its sidewalk side (the far side from the carriageway).
        const float z = local_of(p).z;
        for (const glm::vec2 c : centres) {
            if (std::abs(z - c.y) < hl) {
                EXPECT_GE(local_of(p).x, 3.2f) << z;
            }
        }
    }
    // It ends where it ended, on the line, and walks on along it.
    EXPECT_LT(ground(plan.pts.back(), through.pts.back()), 1e-3f);
    ASSERT_TRUE(plan.then.has_value());
    EXPECT_EQ(plan.then->pts, walk[0]);
}

// A car stopped in a narrow street 0.25 m from the parked row on its passenger side, a parked
// car beside it and one right behind it, the sidewalk beyond the row: out of the driver's door
// and round the back, the way to the sidewalk runs through the car parked behind. The runner
// goes straight back from the rear corner to the first gap in the row, crosses it, and runs on
// along the sidewalk as before.
TEST(EscapePlan, AParkedRowBehindTheCarIsCrossedAtItsFirstGap) {
    const float hw = 0.9f, hl = 2.1f;
    const float row_x = -(SIZE.x * 0.5f + 0.25f + hw);  // -2.05: the row's inner side 0.25 m off the car
    const Polylines walk = {{world_of(-4.0f, 10.0f), world_of(-4.0f, -40.0f)}};
    struct Case {
        const char* name;
        std::vector<glm::vec2> centres;
        float gap_z;  // where the row ends before its first gap (car frame z)
    };
    const Case cases[] = {
        {"gap after the car behind", {{row_x, 0.0f}, {row_x, -5.2f}, {row_x, -16.0f}, {row_x, -21.4f}}, -7.3f},
        // 0.8 m between the second and third cars, too narrow to pass.
        {"gap after two cars", {{row_x, 0.0f}, {row_x, -5.2f}, {row_x, -10.2f}, {row_x, -22.0f}}, -12.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<EscapeObstacle> parked = parked_along(c.centres, hw, hl);
        const auto near = [&parked](glm::vec3, float) { return parked; };
        const EscapePlan through = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk));
        ASSERT_LE(nearest_off_boxes(through.pts, c.centres, hw, hl), 0.0f);  // round the back and through the car behind

        const EscapePlan plan = TrafficEscape::escape_plan(car_xf(), SIZE, WINDOW_Z, {}, lines(walk), near);
        EXPECT_EQ(plan.pts.front(), through.pts.front());
        EXPECT_GE(nearest_off_boxes(plan.pts, c.centres, hw, hl), TrafficEscape::PARKED_CLEAR * 0.9f);
        for (const glm::vec3& p : plan.pts) {
            EXPECT_LE(local_of(p).z, -0.65f + 1e-4f);
            EXPECT_TRUE(plan.guard.allows(p)) << local_of(p).x << ", " << local_of(p).z;
        }
        // It reaches the sidewalk past the row's end, across the gap, and walks on along it.
        ASSERT_GT(plan.sidewalk_from, 0u);
        ASSERT_LT(plan.sidewalk_from, plan.pts.size());
        const glm::vec3 onto = local_of(plan.pts[plan.sidewalk_from]);
        EXPECT_NEAR(onto.x, -4.0f, 1e-3f);
        EXPECT_LT(onto.z, c.gap_z - TrafficEscape::PARKED_CLEAR);
        EXPECT_LT(ground(plan.pts.back(), through.pts.back()), 1e-3f);
        ASSERT_TRUE(plan.then.has_value());
        EXPECT_EQ(plan.then->pts, walk[0]);
    }
}

}  // namespace
}  // namespace game
