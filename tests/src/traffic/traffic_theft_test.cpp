// A traffic car taken or struck becomes a real car in place; the driver of a taken car gets out
// and runs off clear of the car, never in front of it.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene/scene_registry.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_look.h"
#include "src/npc/npc_population.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/traffic/traffic_body.h"
#include "src/traffic/traffic_cars.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/vehicle_base.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/vehicle_factory.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

class TrafficTheftTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        engine::World3D::install(nullptr, &world_);
        town_.emplace();
        start(town_->file);
        city_ = tree_.root()->add(std::make_unique<engine::Node3D>("Nantes"));
        tree_.set_current_scene(city_);
        node_ = city_->add(std::make_unique<TrafficCars>());
        auto owned = std::make_unique<TrafficRoutedSim>(graph, nullptr, 1);
        raw_ = owned.get();
        node_->adopt_sim(graph, std::move(owned));
    }
    void TearDown() override {
        tree_.root()->remove_child(city_);
        if (!data_dir_.empty()) {
            engine::SceneRegistry::remove(SCENE);
            engine::os::UserArgs::set_current({});
            engine::os::Folders::reset();
            NpcPopulation::clear();
            NpcLook::clear();
            std::filesystem::remove_all(data_dir_);
        }
        engine::World3D::install(nullptr, nullptr);
        engine::log::clear_sink();
        TrafficTest::TearDown();
    }
    // The street population's node, with one kind of pedestrian to make drivers of: a bare body.
    static constexpr const char* SCENE = "scenes/npcs/pnj_conducteur";
    NPCSpawner* add_spawner() {
        // One folder a process: CTest runs the cases of this file side by side, and one case's
        // clean-up must not pull the files from under another.
        data_dir_ = std::filesystem::path(::testing::TempDir()) / ("traffic_theft_npc_" + std::to_string(getpid()));
        std::filesystem::create_directories(data_dir_ / "npc");
        std::ofstream(data_dir_ / "npc" / "population.json")
            << R"({"profils": [{"id": "conducteur", "scene": "scenes/npcs/pnj_conducteur"}]})";
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + data_dir_.string()}));
        engine::os::Folders::reset();
        NpcPopulation::clear();
        NpcLook::clear();
        engine::SceneRegistry::add(SCENE, [] { return std::make_unique<NPCBase>(); });
        return city_->add(std::make_unique<NPCSpawner>());
    }
    std::filesystem::path data_dir_;
    // A car standing on the street W -> C, 20 m before the centre, facing east.
    TrafficCar& standing_car() {
        TrafficCar& c = raw_->add_car(edge({-100, 0}, {0, 0}), 80.0F, 0, 0.0F, 1);
        raw_->update_pose(c);
        return c;
    }
    [[nodiscard]] const TrafficCar* car_by_id(int id) const {
        for (const int slot : raw_->cars()) {
            if (raw_->slot(slot).id == id) return &raw_->slot(slot);
        }
        return nullptr;
    }
    [[nodiscard]] bool in_sim(int id) const { return car_by_id(id) != nullptr; }

    std::optional<Town> town_;
    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    engine::Node3D* city_ = nullptr;
    TrafficCars* node_ = nullptr;
    TrafficSim* raw_ = nullptr;
};

TEST_F(TrafficTheftTest, APromotedCarTakesTheRecordsPlaceAndTheRecordLeaves) {
    TrafficCar& car = standing_car();
    const int id = car.id;
    const glm::vec3 at = car.pos;
    const float yaw = car.yaw;
    VehicleBase* v = node_->promote(car, Glass::CLOSED);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name(), "VoitureCirculation_" + std::to_string(id));
    EXPECT_FALSE(in_sim(id));
    EXPECT_EQ(v->parent(), city_);  // no parked layer: under the city node
    EXPECT_NEAR(glm::distance(v->global_position(), at + glm::vec3(0, 0.05F, 0)), 0.0F, 1e-3F);
    EXPECT_NEAR(v->spawn_rotation(), yaw, 1e-4);
    EXPECT_EQ(node_->last_driver(), nullptr);
}

TEST_F(TrafficTheftTest, TrafficStopsBehindACarStandingInItsLane) {
    // A real car stands in the lane 15 m ahead of a traffic car: the traffic car stops short of it.
    TrafficCar& car = raw_->add_car(edge({-100, 0}, {0, 0}), 40.0F, 0, 8.0F, 1);
    raw_->update_pose(car);
    const int id = car.id;
    const glm::vec3 ahead = car.pos + glm::vec3(std::sin(car.yaw), 0.0F, std::cos(car.yaw)) * 15.0F;
    auto* standing = city_->add(std::make_unique<engine::Node3D>("VoitureArretee"));
    standing->add_to_group(TrafficBody::GROUP);
    standing->set_global_position(ahead);
    for (int i = 0; i < 600; ++i) node_->tick(1.0 / 60.0, ahead, nullptr);
    const TrafficCar* after = car_by_id(id);
    ASSERT_NE(after, nullptr);
    EXPECT_LT(after->v, 0.3F);
    const glm::vec3 fwd(std::sin(after->yaw), 0.0F, std::cos(after->yaw));
    EXPECT_GT(glm::dot(ahead - after->pos, fwd), after->length / 2.0F + 2.1F) << "the traffic car ran into the standing one";
}

TEST_F(TrafficTheftTest, TrafficStopsForTheEndOfARealCarStickingIntoItsLane) {
    // A real car stands across the kerb side, its middle 3.1 m off the lane's centre line and
    // its back end over the lane: the traffic car stops for that end.
    TrafficCar& car = raw_->add_car(edge({-100, 0}, {0, 0}), 40.0F, 0, 8.0F, 1);
    raw_->update_pose(car);
    const int id = car.id;
    const glm::vec3 fwd(std::sin(car.yaw), 0.0F, std::cos(car.yaw));
    const glm::vec3 side(fwd.z, 0.0F, -fwd.x);
    const glm::vec3 across = car.pos + fwd * 15.0F + side * 3.1F;
    std::unique_ptr<VehicleBase> real = VehicleFactory::create_parked(ParkedCars::MODELS[0], glm::vec3(0.5F), Glass::CLOSED);
    ASSERT_NE(real, nullptr);
    VehicleBase* standing = city_->add(std::move(real));
    standing->set_global_transform({engine::Transform3D::yaw_basis(car.yaw + 1.5707963F), across});
    for (int i = 0; i < 600; ++i) node_->tick(1.0 / 60.0, across, nullptr);
    const TrafficCar* after = car_by_id(id);
    ASSERT_NE(after, nullptr);
    EXPECT_GT(glm::dot(across - after->pos, fwd), after->length / 2.0F + 0.9F) << "the traffic car drove through the end of the real car";
}

TEST_F(TrafficTheftTest, WithoutASpawnerTheCarIsStillTakenAndNoDriverLeaves) {
    TrafficCar& car = standing_car();
    const int id = car.id;
    ASSERT_EQ(node_->takeable_near(node_->driver_door(car)), &car);
    VehicleBase* v = node_->take(car);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(in_sim(id));
    EXPECT_EQ(node_->last_driver(), nullptr);
    // Disabled traffic offers nothing.
    TrafficCar& other = standing_car();
    node_->set_enabled(false);
    EXPECT_EQ(node_->takeable_near(node_->driver_door(other)), nullptr);
}

TEST_F(TrafficTheftTest, TheDriverRunsOffBehindTheCarAndFarFromTheDoor) {
    NPCSpawner* spawner = add_spawner();
    TrafficCar& car = standing_car();
    const glm::vec3 size = node_->box_size(car.model);
    const glm::vec3 door = node_->driver_door(car);
    const glm::vec3 centre = car.pos;
    const glm::vec3 fwd(std::sin(car.yaw), 0.0F, std::cos(car.yaw));
    const glm::vec3 side(fwd.z, 0.0F, -fwd.x);
    ASSERT_NE(node_->take(car), nullptr);
    EXPECT_EQ(spawner->get_npc_count(), 1);
    auto* driver = dynamic_cast<NPCBase*>(node_->last_driver());
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->is_in_state("Escape"));
    // It starts out on the driver's side.
    EXPECT_GT(glm::dot(driver->global_position() - centre, side), size.x * 0.5F);
    float least = 1e9F, most_forward = -1e9F;
    const float start_z = glm::dot(driver->global_position() - centre, fwd);
    float after_4s = 0.0F;
    // The tree moves it: a driver left out of the physics frames would stand at the door.
    for (int i = 0; i < 420; ++i) {
        tree_.iteration(1.0 / 60.0);
        const glm::vec3 d = driver->global_position() - centre;
        const float x = glm::dot(d, side), z = glm::dot(d, fwd);
        least = std::min(least, std::hypot(std::max(std::abs(x) - size.x * 0.5F, 0.0F),
                                           std::max(std::abs(z) - size.z * 0.5F, 0.0F)));
        most_forward = std::max(most_forward, z - start_z);
        if (i == 239) after_4s = glm::distance(driver->global_position(), door);
    }
    EXPECT_GT(least, 0.5F);
    EXPECT_LT(most_forward, 0.3F);
    EXPECT_GT(after_4s, 6.0F);
    // With no sidewalk it idles at the end of its run, 22 m behind the rear corner.
    EXPECT_TRUE(driver->is_in_state("Idle"));
    EXPECT_TRUE(driver->escape.empty());
}

TEST_F(TrafficTheftTest, TheDriverRunsToTheSidewalkBehindTheCarAndWalksOnAlongIt) {
    add_spawner();
    TrafficCar& car = standing_car();
    const glm::vec3 fwd(std::sin(car.yaw), 0.0F, std::cos(car.yaw));
    const glm::vec3 side(fwd.z, 0.0F, -fwd.x);
    const glm::vec3 centre = car.pos;
    const glm::vec3 kerb = centre + side * 3.5F;
    const std::vector<glm::vec3> walk = {kerb + fwd * 10.0F, kerb - fwd * 60.0F};
    SidewalkNetwork::clear();
    SidewalkNetwork::register_lines(1, {walk});
    ASSERT_NE(node_->take(car), nullptr);
    auto* driver = dynamic_cast<NPCBase*>(node_->last_driver());
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(driver->is_in_state("Escape"));
    for (int i = 0; i < 600 && driver->is_in_state("Escape"); ++i) tree_.iteration(1.0 / 60.0);
    EXPECT_TRUE(driver->is_in_state("Stroll"));
    EXPECT_EQ(driver->route.pts, walk);
    EXPECT_EQ(driver->route.dir, 1);  // on away from the car's front
    const float behind = glm::dot(driver->global_position() - centre, fwd);
    for (int i = 0; i < 120; ++i) tree_.iteration(1.0 / 60.0);
    EXPECT_LT(glm::dot(driver->global_position() - centre, fwd), behind - 1.0F);
    SidewalkNetwork::clear();
}

}  // namespace
}  // namespace game
