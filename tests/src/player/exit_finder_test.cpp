// The exit spot search around a car-sized box in a small world: a car lying on its side with
// a wall along one flank, boxed in, under a ceiling; the candidate ring and the shape boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/player/exit_finder.h"

namespace {

using game::ExitBox;
using game::ExitFinder;
using game::ExitKind;
using game::ExitSpot;

// A car on its left flank: 1.8 m high (its width), 1.4 m across (its height), 4.2 m long,
// lying on a flat floor at height 0, centred on the origin.
constexpr glm::vec3 SIDE_HALF{0.7f, 0.9f, 2.1f};

class ExitWorld {
public:
    ExitWorld() {
        engine::World3D::install(nullptr, &world_);
        tree_ = std::make_unique<engine::SceneTree>();
        add_box({0.0f, -0.5f, 0.0f}, {60.0f, 0.5f, 60.0f});
        car_ = add_box({0.0f, SIDE_HALF.y, 0.0f}, SIDE_HALF);
    }
    ~ExitWorld() {
        tree_.reset();
        engine::World3D::install(nullptr, nullptr);
    }

    engine::StaticBody3D* add_box(glm::vec3 centre, glm::vec3 half) {
        auto body = std::make_unique<engine::StaticBody3D>("Box");
        body->emplace_child<engine::CollisionShape3D>("Shape", engine::physics::Shape::box(half))->set_position(centre);
        auto* raw = body.get();
        tree_->root()->add_child(std::move(body));
        return raw;
    }

    [[nodiscard]] ExitSpot find(glm::vec3 preferred) const { return ExitFinder::find(car_, preferred); }
    [[nodiscard]] engine::StaticBody3D& car() const { return *car_; }

private:
    engine::physics::PhysicsWorld world_;
    std::unique_ptr<engine::SceneTree> tree_;
    engine::StaticBody3D* car_ = nullptr;
};

float flat_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The spot clears the car's box by at least the person's radius.
bool beside_car(const ExitSpot& s) {
    return std::abs(s.position.x) >= SIDE_HALF.x + ExitFinder::RADIUS - 0.01f ||
           std::abs(s.position.z) >= SIDE_HALF.z + ExitFinder::RADIUS - 0.01f;
}

struct Case {
    const char* name;
    std::vector<std::pair<glm::vec3, glm::vec3>> boxes;  // centre, half size
    glm::vec3 preferred;
    ExitKind kind;
    float max_from_preferred;  // m on the ground plane
    bool on_ground;            // the feet at the floor
    bool left_side;            // the spot lies on the -x side of the car
};

class ExitCases : public ::testing::TestWithParam<Case> {};

TEST_P(ExitCases, FindsTheSpot) {
    const Case& c = GetParam();
    ExitWorld w;
    for (const auto& [centre, half] : c.boxes) w.add_box(centre, half);
    const ExitSpot s = w.find(c.preferred);
    EXPECT_EQ(game::exit_kind_name(s.kind), game::exit_kind_name(c.kind)) << c.name;
    EXPECT_LE(flat_distance(s.position, c.preferred), c.max_from_preferred) << c.name;
    if (c.on_ground) {
        EXPECT_NEAR(s.position.y, 0.0f, 0.02f) << c.name;
        EXPECT_TRUE(beside_car(s)) << c.name << " at " << s.position.x << ", " << s.position.z;
    }
    if (c.left_side) {
        EXPECT_LT(s.position.x, -SIDE_HALF.x) << c.name;
    }
}

// A wall 0.4 m thick along the car's +x flank, touching it, and one 2 m thick.
const std::pair<glm::vec3, glm::vec3> WALL{{SIDE_HALF.x + 0.2f, 1.5f, 0.0f}, {0.2f, 1.5f, 6.0f}};
const std::pair<glm::vec3, glm::vec3> THICK_WALL{{SIDE_HALF.x + 1.0f, 1.5f, 0.0f}, {1.0f, 1.5f, 6.0f}};

INSTANTIATE_TEST_SUITE_P(
    SideCar, ExitCases,
    ::testing::Values(
        // In the open the preferred point stands as it is.
        Case{"open ground", {}, {2.0f, 0.0f, 0.0f}, ExitKind::preferred, 0.01f, true, false},
        // Against the wall the preferred point is in the wall: another side, the cheapest
        // by distance, so the corners nearest the wall side win over the far flank.
        Case{"wall on the exit side", {THICK_WALL}, {SIDE_HALF.x + 1.0f, 0.0f, 0.0f}, ExitKind::around, 6.0f, true, false},
        // Behind the wall (the eye's ray over the car is cut): a free side beats the hidden spot.
        Case{"preferred behind the wall", {WALL}, {SIDE_HALF.x + 1.5f, 0.0f, 0.0f}, ExitKind::around, 6.0f, true,
             false},
        // Walls along both flanks and both ends, 4 m high: the ring finds nothing standing,
        // the loose pass the tops of the walls out of sight, farther than the strict rise.
        Case{"boxed in on every side",
             {{{SIDE_HALF.x + 0.2f, 2.0f, 0.0f}, {0.2f, 2.0f, 9.0f}},
              {{-SIDE_HALF.x - 0.2f, 2.0f, 0.0f}, {0.2f, 2.0f, 9.0f}},
              {{0.0f, 2.0f, SIDE_HALF.z + 0.2f}, {9.0f, 2.0f, 0.2f}},
              {{0.0f, 2.0f, -SIDE_HALF.z - 0.2f}, {9.0f, 2.0f, 0.2f}}},
             {SIDE_HALF.x + 1.0f, 0.0f, 0.0f},
             ExitKind::nearest,
             6.0f,
             false,
             false}));

TEST(ExitFinder, WallOnTheExitSideGivesTheOtherFlankOrAnEnd) {
    ExitWorld w;
    w.add_box(THICK_WALL.first, THICK_WALL.second);
    const ExitSpot s = w.find({SIDE_HALF.x + 1.0f, 0.0f, 0.0f});
    ASSERT_EQ(s.kind, ExitKind::around);
    // Never in or behind the wall.
    EXPECT_LT(s.position.x, SIDE_HALF.x) << s.position.x;
    EXPECT_FALSE(s.hidden);
}

TEST(ExitFinder, NothingFreeAroundPutsTheFeetOnTheRoof) {
    ExitWorld w;
    // A slab 0.3 m above the floor everywhere around: no spot, strict or loose, has room to stand
    // under it, and the loose pass's drops land on the slab's top, covered by a roof at 2.5 m.
    w.add_box({0.0f, 2.2f + 0.25f, 0.0f}, {30.0f, 0.25f, 30.0f});
    w.add_box({0.0f, 1.0f, 0.0f}, {30.0f, 0.05f, 30.0f});
    const ExitSpot s = w.find({2.0f, 0.0f, 0.0f});
    EXPECT_EQ(s.kind, ExitKind::top);
    EXPECT_TRUE(std::isinf(s.cost));
}

TEST(ExitFinder, UnderALowCeilingTheRaysStartBelowIt) {
    ExitWorld w;
    // A ceiling 2.6 m up: the rays start 0.1 m under it, the spot beside the car still stands.
    w.add_box({0.0f, 2.6f + 0.1f, 0.0f}, {30.0f, 0.1f, 30.0f});
    const ExitSpot s = w.find({2.0f, 0.0f, 0.0f});
    EXPECT_EQ(s.kind, ExitKind::preferred);
    EXPECT_NEAR(s.position.y, 0.0f, 0.02f);
}

TEST(ExitFinder, AVehicleOutsideTheSceneGivesThePreferredPoint) {
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    engine::Node3D loose("Loose");
    const ExitSpot s = ExitFinder::find(&loose, {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(s.kind, ExitKind::none);
    EXPECT_EQ(s.position, glm::vec3(1.0f, 2.0f, 3.0f));
    engine::World3D::install(nullptr, nullptr);
}

TEST(ExitFinder, BoundsOfTheShapesOrAStandInBox) {
    ExitWorld w;
    const engine::Node3D* car = &w.car();
    const ExitBox b = ExitFinder::world_bounds(std::span(&car, 1), {});
    EXPECT_NEAR(b.min.x, -SIDE_HALF.x, 1e-4f);
    EXPECT_NEAR(b.max.y, 2.0f * SIDE_HALF.y, 1e-4f);
    EXPECT_NEAR(b.max.z, SIDE_HALF.z, 1e-4f);
    engine::Node3D bare("Bare");
    const engine::Node3D* none = &bare;
    const ExitBox stand_in = ExitFinder::world_bounds(std::span(&none, 1), {5.0f, 1.0f, 5.0f});
    EXPECT_EQ(stand_in.min, glm::vec3(4.0f, 1.0f, 4.0f));
    EXPECT_EQ(stand_in.max, glm::vec3(6.0f, 2.5f, 6.0f));
}

TEST(ExitFinder, ShapeBoxes) {
    using engine::physics::Shape;
    struct Row {
        Shape shape;
        glm::vec3 max;
    };
    const std::vector<Row> rows{
        {Shape::box({1.0f, 2.0f, 3.0f}), {1.0f, 2.0f, 3.0f}},
        {Shape::capsule(0.5f, 2.0f), {0.5f, 1.0f, 0.5f}},
        {Shape::sphere(0.7f), {0.7f, 0.7f, 0.7f}},
        {Shape::convex_hull({{-1.0f, 0.0f, 0.0f}, {2.0f, 3.0f, 0.5f}}), {2.0f, 3.0f, 0.5f}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ExitFinder::shape_aabb(r.shape).max, r.max);
    }
}

TEST(ExitFinder, CandidateRingStartsEastAndGrowsOutward) {
    const ExitBox box{{-1.0f, 0.0f, -2.0f}, {1.0f, 1.5f, 2.0f}};
    const auto ring = ExitFinder::candidates(box);
    // k = 0 is +x, k = 4 is +z; the first ring is 0.6 m beyond the edge plus the radius.
    EXPECT_NEAR(ring[0].x, 1.0f + 0.35f + 0.6f, 1e-4f);
    EXPECT_NEAR(ring[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(ring[4].x, 0.0f, 1e-4f);
    EXPECT_NEAR(ring[4].y, 2.0f + 0.35f + 0.6f, 1e-4f);
    // The last ring, at 2.8 m, again begins at +x.
    EXPECT_NEAR(ring[48].x, 1.0f + 0.35f + 2.8f, 1e-4f);
    // A diagonal meets the nearer edge: half.x / cos 45° on this box.
    EXPECT_NEAR(glm::length(ring[2]), 1.0f / std::cos(3.14159265f / 4.0f) + 0.95f, 1e-3f);
}

}  // namespace
