// A real car standing still is a fixed obstacle the pedestrians walk round, and stops being one
// once it moves or leaves: walkers who stepped through a standing car shoved it along the street.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_avoidance_state.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/vehicles/flat_ground.h"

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
    // Every fixed obstacle the pedestrians know of.
    static std::vector<avoidance::Fixed> obstacles() {
        std::vector<avoidance::Fixed> out;
        for (const auto& [key, list] : avoidance::state().fixed) out.insert(out.end(), list.begin(), list.end());
        return out;
    }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    VehicleBase* car_ = nullptr;
};

TEST_F(VehicleBaseObstacle, AStandingCarIsWalkedRoundUntilItMovesOrGoes) {
    ASSERT_NE(car_, nullptr);
    const glm::vec3 half = car_->box_half_extents().value();
    std::vector<avoidance::Fixed> discs = obstacles();
    ASSERT_EQ(discs.size(), 3U);
    float lo = 1e9F;
    float hi = -1e9F;
    for (const avoidance::Fixed& d : discs) {
        EXPECT_NEAR(d.p.y, car_->global_position().z, 0.05F) << "on the car's axis";
        EXPECT_FLOAT_EQ(d.r, half.x);
        lo = std::min(lo, d.p.x - d.r);
        hi = std::max(hi, d.p.x + d.r);
    }
    // The discs reach from bumper to bumper along the car's length.
    EXPECT_NEAR(hi - lo, 2.0F * half.z, 0.05F);

    // Rolling, it is no obstacle; stopped again further on, it is one where it stands.
    world_.set_linear_velocity(car_->body(), {6.0f, 0.0f, 0.0f});
    run(0.1);
    EXPECT_TRUE(obstacles().empty());
    run(4.0);
    ASSERT_LT(car_->speed(), 0.3);
    discs = obstacles();
    ASSERT_EQ(discs.size(), 3U);
    EXPECT_NEAR((discs[0].p.x + discs[1].p.x + discs[2].p.x) / 3.0F, car_->global_position().x, 0.05F);

    (void)tree_.root()->remove_child(car_);
    EXPECT_TRUE(obstacles().empty());
}

}  // namespace
}  // namespace game
