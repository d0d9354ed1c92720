// A real car standing still is a fixed obstacle the pedestrians walk round, and stops being one
// once it moves or leaves: walkers who stepped through a standing car shoved it along the street.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "src/npc/npc_avoidance.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/vehicles/flat_ground.h"
#include "tests/support/fixed_obstacles.h"

namespace game {
namespace {

class VehicleBaseObstacle : public ::testing::Test {
protected:
    void SetUp() override {
        NpcAvoidance::clear();
        set_up_flat_ground(tree_, world_);
        car_ = tree_.root()->add(VehicleFactory::create("citadine"));
        // Turned a quarter: its length lies along x.
        car_->set_transform({glm::mat3(glm::vec3(0, 0, -1), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)), {10, 0.5f, 20}});
        run(1.0);
    }
    void TearDown() override {
        tear_down_flat_ground(tree_);
        NpcAvoidance::clear();
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) tree_.iteration(1.0 / 60.0);
    }
    static std::vector<avoidance::Fixed> obstacles() { return testing_support::fixed_obstacles(); }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    VehicleBase* car_ = nullptr;
};

TEST_F(VehicleBaseObstacle, AStandingCarIsWalkedRoundUntilItMovesOrGoes) {
    ASSERT_NE(car_, nullptr);
    const glm::vec3 half = car_->box_half_extents().value();
    std::vector<avoidance::Fixed> discs = obstacles();
    ASSERT_FALSE(discs.empty());
    const glm::vec2 at(car_->global_position().x, car_->global_position().z);
    // Its length lies along x: the whole box is walked round, corners included.
    EXPECT_TRUE(testing_support::discs_cover_box(discs, at, {1.0F, 0.0F}, half.x, half.z));

    // Rolling, it is no obstacle; stopped again further on, it is one where it stands.
    world_.set_linear_velocity(car_->body(), {6.0f, 0.0f, 0.0f});
    run(0.1);
    EXPECT_TRUE(obstacles().empty());
    run(4.0);
    ASSERT_LT(car_->speed(), 0.3);
    // Told where it stopped: it may drift a little before it tells again.
    discs = obstacles();
    ASSERT_GE(discs.size(), 2U);
    glm::vec2 mid(0.0F);
    for (const avoidance::Fixed& d : discs) mid += d.p / static_cast<float>(discs.size());
    EXPECT_LT(glm::length(mid - glm::vec2(car_->global_position().x, car_->global_position().z)), 0.3F);
    const glm::vec3 length_way = car_->global_transform().basis[2];
    const glm::vec2 way(length_way.x, length_way.z);
    EXPECT_TRUE(testing_support::discs_cover_box(discs, mid, way, half.x, half.z));

    (void)tree_.root()->remove_child(car_);
    EXPECT_TRUE(obstacles().empty());
}

}  // namespace
}  // namespace game
