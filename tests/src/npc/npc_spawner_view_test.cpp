// The spawner's view rules, spot by spot: a camera 1.7 m above the origin looking north (−z),
// vertical field of view 75°, 16:9; the sight ray's answer and the generator's draw are the
// case's own, so each case sits just inside or just outside one distance, share or angle.

#include "src/npc/npc_spawner_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

constexpr float EYE = 1.7f;
constexpr float ASPECT = 16.0f / 9.0f;

SpawnerView north_view() {
    const glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, EYE, 0.0f));
    return SpawnerView::looking(at, engine::render::CameraSettings{}, ASPECT);
}

// A ground spot straight ahead whose distance to the camera is `d`.
glm::vec3 ahead(float d) { return {0.0f, 0.0f, -std::sqrt(d * d - EYE * EYE)}; }

// Half the horizontal field of view, in degrees, of the default camera at 16:9.
double half_fov() {
    const double half_v = engine::render::CameraSettings{}.fov * std::numbers::pi / 360.0;
    return std::atan(std::tan(half_v) * ASPECT) * 180.0 / std::numbers::pi;
}

// A ground spot 40 m away, `beyond` degrees past the view's right edge.
glm::vec3 past_edge(double beyond) {
    const double a = (half_fov() + beyond) * std::numbers::pi / 180.0;
    return {static_cast<float>(40.0 * std::sin(a)), 0.0f, static_cast<float>(-40.0 * std::cos(a))};
}

struct Case {
    const char* name;
    glm::vec3 spot;
    SpotRule rule;
    bool refill;
    bool dense;
    bool sight;    // what the sight ray answers
    double draw;   // what the generator draws
    SpotVerdict expected;
    bool ray;      // the sight ray is cast
    bool drawn;    // a share is drawn
};

constexpr SpotRule ORD = SpotRule::ordinary;
constexpr SpotVerdict NO = SpotVerdict::refuse, YES = SpotVerdict::accept, FADE = SpotVerdict::fade_in;

TEST(SpawnerView, EachSpotIsJudgedByItsDistanceItsVisibilityAndTheDraw) {
    const std::vector<Case> cases = {
        // In view and in sight: never within 25 m, one in two within 75 m, with a fade-in.
        {"5 m ahead, in sight", ahead(5.0f), ORD, true, false, true, 0.0, NO, true, false},
        {"24.5 m ahead, in sight, lowest draw", ahead(24.5f), ORD, true, false, true, 0.0, NO, true, false},
        {"25.5 m ahead, in sight, drawn 0.49", ahead(25.5f), ORD, true, false, true, 0.49, FADE, true, true},
        {"25.5 m ahead, in sight, drawn 0.51", ahead(25.5f), ORD, true, false, true, 0.51, NO, true, true},
        {"74.5 m ahead, in sight, drawn 0.49", ahead(74.5f), ORD, true, false, true, 0.49, FADE, true, true},
        {"74.5 m ahead, in sight, drawn 0.51", ahead(74.5f), ORD, true, false, true, 0.51, NO, true, true},
        // Beyond 75 m the view rules let a visible spot be: no ray, no draw, no fade.
        {"75.5 m ahead, in sight", ahead(75.5f), ORD, true, false, true, 0.99, YES, false, false},
        // Seen but hidden by the world: used at once, unfaded, however near.
        {"5 m ahead, hidden", ahead(5.0f), ORD, true, false, false, 0.99, YES, true, false},
        {"74.5 m ahead, hidden", ahead(74.5f), ORD, true, false, false, 0.99, YES, true, false},
        // Out of view: near the edge always, well past it one in four.
        {"24.5° past the edge", past_edge(24.5), ORD, true, false, true, 0.99, YES, false, false},
        {"25.5° past the edge, drawn 0.24", past_edge(25.5), ORD, true, false, true, 0.24, YES, false, true},
        {"25.5° past the edge, drawn 0.26", past_edge(25.5), ORD, true, false, true, 0.26, NO, false, true},
        {"5 m behind, drawn 0.24", {0.0f, 0.0f, 5.0f}, ORD, true, false, true, 0.24, YES, false, true},
        {"5 m behind, drawn 0.26", {0.0f, 0.0f, 5.0f}, ORD, true, false, true, 0.26, NO, false, true},
        // Without fading in, nobody appears in view within 75 m, hidden or not; behind is free.
        {"no fade: 74.5 m ahead, hidden", ahead(74.5f), ORD, false, false, false, 0.0, NO, false, false},
        {"no fade: 75.5 m ahead", ahead(75.5f), ORD, false, false, true, 0.0, YES, false, false},
        {"no fade: 25.5° past the edge", past_edge(25.5), ORD, false, false, true, 0.99, YES, false, false},
        // Anywhere: no rule at all.
        {"anywhere: 5 m ahead, in sight", ahead(5.0f), SpotRule::anywhere, true, false, true, 0.99, YES, false, false},
        // In view only (the warm-up's first spots, the foreground groups): seen and in sight,
        // however near; a dense filling skips the ray.
        {"in view: 5 m ahead, in sight", ahead(5.0f), SpotRule::in_view, true, false, true, 0.99, YES, true, false},
        {"in view: 5 m ahead, hidden", ahead(5.0f), SpotRule::in_view, true, false, false, 0.99, NO, true, false},
        {"in view, dense: 5 m ahead, hidden", ahead(5.0f), SpotRule::in_view, true, true, false, 0.99, YES, false, false},
        {"in view: 5 m behind", {0.0f, 0.0f, 5.0f}, SpotRule::in_view, true, false, true, 0.99, NO, false, false},
    };
    const SpawnerView view = north_view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rays = 0, draws = 0;
        const SpotVerdict got = view.judge(
            c.spot, c.rule, c.refill, c.dense,
            [&](glm::vec3 p) {
                ++rays;
                EXPECT_NEAR(p.y - c.spot.y, SpawnerView::SIGHT_LIFT, 1e-5f) << "the ray aims 1.5 m above the spot";
                return c.sight;
            },
            [&] {
                ++draws;
                return c.draw;
            });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(rays, c.ray ? 1 : 0);
        EXPECT_EQ(draws, c.drawn ? 1 : 0) << "the generator's sequence follows the spots tried";
    }
}

TEST(SpawnerView, TheViewIsTestedOneMetreAboveTheSpotAndTheEdgeFromTheHorizontalFieldOfView) {
    const SpawnerView view = north_view();
    EXPECT_NEAR(view.half_fov_h, half_fov(), 1e-9);
    EXPECT_NEAR(view.beyond_edge(past_edge(25.5)), 25.5, 1e-3);
    EXPECT_NEAR(view.beyond_edge({0.0f, 0.0f, 40.0f}), 180.0 - half_fov(), 1e-3);
    EXPECT_DOUBLE_EQ(view.beyond_edge({0.0f, 5.0f, 0.0f}), 0.0) << "straight above: no direction";
    // A spot 2 m ahead whose ground lies below the view's lower edge is still in view by the
    // point 1 m above it: the rules treat it as seen.
    const glm::vec3 near_spot = ahead(2.0f);
    ASSERT_FALSE(view.seen(near_spot)) << "the ground itself is out of view";
    ASSERT_TRUE(view.seen(near_spot + glm::vec3(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(view.judge(near_spot, SpotRule::in_view, true, false, [](glm::vec3) { return true; }, [] { return 0.0; }),
              SpotVerdict::accept);
}

TEST(SpawnerView, WithoutACameraNothingIsSeenAndOnlyTheInViewRuleRefuses) {
    const SpawnerView none = SpawnerView::of(nullptr, ASPECT);
    EXPECT_FALSE(none.active);
    const auto never = [](glm::vec3) -> bool {
        ADD_FAILURE() << "no ray without a camera";
        return true;
    };
    const auto no_draw = []() -> double {
        ADD_FAILURE() << "no draw without a camera";
        return 0.0;
    };
    EXPECT_EQ(none.judge(ahead(5.0f), SpotRule::ordinary, true, false, never, no_draw), SpotVerdict::accept);
    EXPECT_EQ(none.judge(ahead(5.0f), SpotRule::ordinary, false, false, never, no_draw), SpotVerdict::accept);
    EXPECT_EQ(none.judge(ahead(5.0f), SpotRule::in_view, true, false, never, no_draw), SpotVerdict::refuse);
}

}  // namespace
}  // namespace game
