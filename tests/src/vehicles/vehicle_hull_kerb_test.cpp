// A real car driven at a sidewalk's kerb as a tile's collider stands it: the wheels ride up the
// step (the body jolts up), the hull, wider than the wheels' track, never touches the kerb, and
// the car rolls on over the sidewalk at its pace instead of stopping dead against the kerb.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_body.h"
#include "src/player/contracts/player_character.h"
#include "src/services/project_actions.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/vehicles/flat_ground.h"

namespace game {
namespace {

using engine::input::Input;

constexpr float LIFT = 0.06F;        // the map's roads above their ground
constexpr float HALF_ROAD = 4.0F;    // an 8 m carriageway along x at z = 50
constexpr float KERB_LINE = 50.0F - HALF_ROAD;  // the drawn kerb of its left sidewalk, towards -z
constexpr float TICK = 1.0F / 60.0F;

class VehicleHullKerb : public ::testing::Test {
protected:
    void SetUp() override {
        set_up_flat_ground(tree_, world_);
        Input::clear();
        ProjectActions::declare();
        engine::map::TileData data;
        data.tile_size = 100.0F;
        engine::map::TileRoad road;
        road.width = 2.0F * HALF_ROAD;
        road.flags = engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT;
        road.points = {{-100.0F, 50.0F}, {100.0F, 50.0F}};
        data.roads.push_back(road);
        auto mesh = std::make_shared<engine::physics::TriangleMesh>();
        mesh->vertices = TileGroundShaper::kerb_faces(data, glm::dvec3(0.0), LIFT);
        for (uint32_t i = 0; i + 2 < mesh->vertices.size(); i += 3) mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + 2});
        engine::physics::BodySettings body;
        body.shapes.push_back(engine::physics::ShapePart{engine::physics::Shape::triangle_mesh(std::move(mesh)), {}, "Surfaces"});
        kerbs_ = world_.create_body(body);
        driver_ = tree_.root()->emplace_child<engine::Node3D>("Joueur");
        driver_->add_to_group(PlayerCharacter::GROUP);
    }
    void TearDown() override {
        Input::clear();
        tear_down_flat_ground(tree_);
    }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    engine::physics::BodyHandle kerbs_;
    engine::Node3D* driver_ = nullptr;
};

// Each car is driven on the carriageway towards its left sidewalk, `angle` off square to the
// kerb, the accelerator held whenever it falls under `speed`.
TEST_F(VehicleHullKerb, TheWheelsRideUpTheKerbAndTheHullClearsIt) {
    struct Case {
        float angle;  // degrees off square
        float speed;  // m/s
    };
    for (const Case& c : {Case{0.0F, 2.8F}, Case{30.0F, 2.8F}, Case{60.0F, 2.8F}, Case{0.0F, 6.5F}, Case{30.0F, 6.5F},
                          Case{60.0F, 6.5F}}) {
        SCOPED_TRACE(testing::Message() << c.angle << "° at " << c.speed << " m/s");
        VehicleBase* car = tree_.root()->add(VehicleFactory::create("citadine"));
        const float yaw = glm::radians(180.0F - c.angle);
        const glm::vec3 forward(std::sin(yaw), 0.0F, std::cos(yaw));
        const glm::vec3 left = glm::cross(glm::vec3(0.0F, 1.0F, 0.0F), forward);
        // The car's centre 10 m from the kerb, along the way it heads.
        const glm::vec3 start = glm::vec3(0.0F, 0.3F, KERB_LINE) - forward * (10.0F / std::cos(glm::radians(c.angle)));
        car->set_transform({glm::mat3(left, glm::vec3(0.0F, 1.0F, 0.0F), forward), start});
        for (int i = 0; i < 60; ++i) tree_.iteration(TICK);
        car->set_driver(driver_);
        float rest = 0.0F;
        float least = 1e9F, rise = 0.0F, up = 0.0F;
        bool touched = false;
        bool crossed = false;
        // Until the rear axle, some 1.25 m behind the centre, is half a metre past the kerb.
        const auto rear_z = [car, c] { return car->global_position().z + 1.25F * std::cos(glm::radians(c.angle)); };
        for (int i = 0; i < 60 * 12 && rear_z() > KERB_LINE - 0.5F; ++i) {
            const double along = car->vehicle()->forward_speed();
            if (along < c.speed) Input::action_press("accelerate", 0.6F);
            else Input::action_release("accelerate");
            tree_.iteration(TICK);
            const glm::vec3 at = car->global_position();
            // From the front wheels' reaching the kerb until the rear ones are over it.
            if (at.z > KERB_LINE + 3.0F) continue;
            if (!crossed) rest = at.y;
            crossed = true;
            least = std::min(least, static_cast<float>(car->vehicle()->forward_speed()));
            rise = std::max(rise, at.y - rest);
            up = std::max(up, car->linear_velocity().y);
            for (const engine::physics::Contact& t : world_.contacts(car->body())) touched = touched || t.other == kerbs_;
        }
        Input::action_release("accelerate");
        EXPECT_TRUE(crossed);
        EXPECT_LT(rear_z(), KERB_LINE - 0.5F) << "held at the kerb";
        EXPECT_FALSE(touched) << "the hull met the kerb";
        EXPECT_GT(least, 0.6F * c.speed) << "stopped short at the kerb";
        EXPECT_GT(rise, 0.08F) << "no climb";
        EXPECT_GT(up, 0.3F) << "no jolt up";
        car->set_driver(nullptr);
        (void)tree_.root()->remove_child(car);
    }
}

}  // namespace
}  // namespace game
