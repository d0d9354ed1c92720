// The runner's world operations: the sun's command-line settings, the trailing speed samples,
// and the staging operations in a small tree.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <utility>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/remise_essai.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/sun_overrides.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/tram/contracts/guided_network.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/world/mission_places.h"
#include "src/world/teleport_locations_data.h"

namespace {

using game::SunOverrides;

TEST(SunOverrides, EachKeyReadAsItsOwnTypeAndNothingElse) {
    struct Row {
        const char* list;
        int applied;
        int refused;
    };
    // A refused item does not stop the ones after it. An item without "=", a fraction or a
    // negative number for the atlas, "nan" and a word other than a boolean are refused, while
    // empty items count on neither side and spaces around a number are accepted.
    const Row rows[] = {
        {"atlas=2048,energy=1.5,shadows=false", 3, 0},
        {",,atlas=1024,,", 1, 0},
        // Unknown properties never reach the light: no setter is looked up by name.
        {"color=1,script=rm -rf /,atlas", 0, 3},
        {"atlas=2048.5,energy=abc,shadows=oui,bias=nan", 0, 4},
        {"atlas=-4,split_1= 0.25 ", 1, 1},
    };
    for (const Row& r : rows) {
        // A fresh light for each row, so no value carries over from the row before.
        engine::render::LightSettings sun;
        const auto result = SunOverrides::apply(r.list, sun);
        EXPECT_EQ(static_cast<int>(result.applied.size()), r.applied) << r.list;
        EXPECT_EQ(static_cast<int>(result.refused.size()), r.refused) << r.list;
    }
}

TEST(SunOverrides, AppliedValuesReachTheLight) {
    engine::render::LightSettings sun;
    // The second "energy" cannot be read and is refused, so the 1.5 set before it stays; four of
    // the five items are applied.
    const auto result = SunOverrides::apply("atlas=2048,energy=1.5,shadows=false,energy=oops,max_distance=250", sun);
    EXPECT_EQ(sun.directional_shadow.atlas_size, 2048);
    EXPECT_FLOAT_EQ(sun.energy, 1.5f);
    EXPECT_FALSE(sun.shadows);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 250.0f);
    ASSERT_EQ(result.applied.size(), 4u);
    EXPECT_EQ(result.applied[0].key, "atlas");
    EXPECT_EQ(result.applied[0].value, "2048");
}

TEST(ScenarioWorld, TrailingSamplesKeepTheLastHalfSecondButAtLeastTen) {
    std::vector<std::pair<double, double>> samples;
    EXPECT_TRUE(game::ScenarioLauncher::trailing_samples(samples).empty());
    // With fewer than ten samples there is nothing to cut, and all five come back.
    for (int i = 0; i < 5; ++i) samples.emplace_back(i * 0.1, i);
    EXPECT_EQ(game::ScenarioLauncher::trailing_samples(samples).size(), 5u);
    samples.clear();
    // 60 samples a second for 3 s: the last 0.5 s hold 31 of them.
    for (int i = 0; i < 180; ++i) samples.emplace_back(i / 60.0, i);
    const auto last = game::ScenarioLauncher::trailing_samples(samples);
    // The last sample is at 179/60 s; going back 30 steps reaches index 149, and 149 to 179 with
    // both ends included makes 31.
    EXPECT_EQ(last.size(), 31u);
    EXPECT_EQ(last.back(), 179.0);
    samples.clear();
    // Sparse samples: never fewer than ten.
    for (int i = 0; i < 20; ++i) samples.emplace_back(i * 1.0, i);
    // At one sample a second the last half second holds a single one, so the minimum of ten
    // decides.
    EXPECT_EQ(game::ScenarioLauncher::trailing_samples(samples).size(), 10u);
}

}  // namespace

// --- staging in a small tree

namespace {

// One class stands for both networks; the name given decides which service it is registered as.
class Network : public engine::Node, public game::GuidedNetwork {
public:
    explicit Network(const char* name) : Node(name) { register_as(name); }
    [[nodiscard]] bool ready_all() const override { return true; }
    void park_all() override { ++parks; }
    int parks = 0;
};

class Car : public engine::Node3D, public game::DrivableCar {
public:
    Car() : Node3D("Voiture") { add_to_group(GROUP); }
    [[nodiscard]] bool is_occupied() const override { return false; }
    void set_driver(engine::Node3D*) override {}
    void place_at(glm::dvec3, double) override {}
    // Only counts the call and does not move the car, so its position stays the one set by the
    // test.
    void reset_to_spawn() override { ++resets; }
    int resets = 0;
};

// Not registered as a service, because the tests hand it over by pointer.
class Traffic : public engine::Node, public game::RoadTraffic {
public:
    Traffic() : Node(NODE_NAME) {}
    [[nodiscard]] bool ready_all() const override { return true; }
    void set_enabled(bool) override {}
    // Keeps the arguments of each request in call order, and answers 0 as nothing is removed.
    int clear_around(glm::vec3 point, float radius) override {
        cleared.emplace_back(point, radius);
        return 0;
    }
    std::vector<std::pair<glm::vec3, float>> cleared;  // (point, m) of each clearing asked
};

TEST(ScenarioWorld, HoldingTransitParksAndStopsBothNetworksUntilReleased) {
    engine::SceneTree tree;
    auto* runner = tree.root()->emplace_child<game::ScenarioLauncher>();
    auto* buses = tree.root()->emplace_child<Network>(game::GuidedNetwork::BUS_NODE);
    auto* trams = tree.root()->emplace_child<Network>(game::GuidedNetwork::TRAM_NODE);
    runner->_hold_traffic(true);
    EXPECT_EQ(buses->parks, 1);
    EXPECT_EQ(trams->parks, 1);
    EXPECT_EQ(buses->process_mode(), engine::ProcessMode::disabled);
    EXPECT_EQ(trams->process_mode(), engine::ProcessMode::disabled);
    runner->_hold_traffic(false);
    EXPECT_EQ(buses->process_mode(), engine::ProcessMode::inherit);
    // Still 1: releasing lets the networks run again without parking them a second time.
    EXPECT_EQ(trams->parks, 1);
}

TEST(ScenarioWorld, KerbShapesSwitchedAndOnlyThoseChangedAnswered) {
    // Declared before the tree so that it outlives the bodies and shapes that use it; the inner
    // block destroys them before the world is uninstalled.
    engine::physics::PhysicsWorld world;
    engine::World3D::install(nullptr, &world);
    {
        engine::SceneTree tree;
        auto* runner = tree.root()->emplace_child<game::ScenarioLauncher>();
        for (int i = 0; i < 2; ++i) {
            auto body = std::make_unique<engine::StaticBody3D>("Monument");
            body->add_to_group("building_colliders");
            body->emplace_child<engine::CollisionShape3D>("Walls", engine::physics::Shape::box({2, 2, 2}));
            body->emplace_child<engine::CollisionShape3D>("Surfaces", engine::physics::Shape::box({3, 0.1f, 3}));
            tree.root()->add_child(std::move(body));
        }
        const auto off = runner->_set_kerb_collision(false);
        // Four shapes were added, two in each body, but only two of them are switched.
        ASSERT_EQ(off.size(), 2u);
        EXPECT_TRUE(off[0]->is_disabled());
        // They are already off, so the same request changes nothing and the answer is empty.
        EXPECT_TRUE(runner->_set_kerb_collision(false).empty());
        EXPECT_EQ(runner->_set_kerb_collision(true).size(), 2u);
        // The answer holds pointers to shapes owned by the tree, so they stay usable here and show
        // the later change.
        EXPECT_FALSE(off[1]->is_disabled());
    }
    engine::World3D::install(nullptr, nullptr);
}

TEST(ScenarioWorld, ResettingAVehicleSendsItBackWithOrWithoutTraffic) {
    engine::SceneTree tree;
    auto* car = tree.root()->emplace_child<Car>();
    car->set_position({10.0f, 1.0f, -4.0f});
    Traffic traffic;
    game::RemiseEssai::vehicule(*car, &traffic);
    EXPECT_EQ(car->resets, 1);
    // The traffic is cleared around the car where its reset put it.
    ASSERT_EQ(traffic.cleared.size(), 1u);
    EXPECT_EQ(traffic.cleared[0].first, car->global_position());
    EXPECT_EQ(traffic.cleared[0].second, game::RemiseEssai::DEGAGEMENT);
    // The traffic is optional: with a null pointer the car is still reset and the clearing is
    // skipped.
    game::RemiseEssai::vehicule(*car, nullptr);
    EXPECT_EQ(car->resets, 2);
    engine::Node other("Autre");
    game::RemiseEssai::vehicule(other, &traffic);  // not a vehicle: left alone
    // Still the single request of the first call: neither the call without traffic nor the plain
    // node added one.
    EXPECT_EQ(traffic.cleared.size(), 1u);
}

TEST(ScenarioWorld, TeleportPlacesAreTheTableThenEveryMissionPlaceEntrance) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brumaline_teleport_places_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read. Of its three points "hall" has no "entree" type and must not become a
    // place.
    std::ofstream(dir / "centre.json") << R"({"id": "centre", "origin": {"lon": -1.55, "lat": 47.21}, "points": [
        {"id": "nord", "nom": "Entrée nord", "type": "entree", "x": 0, "y": 100, "z": 0},
        {"id": "hall", "nom": "Hall", "x": 0, "y": 0, "z": 0},
        {"id": "sud", "nom": "Entrée sud", "type": "entree", "x": 0, "y": -100, "z": 0}]})";
    game::MissionPlaces::reload(dir);
    // Taken while the mission places are loaded; they are cleared right after, before any check
    // can end the test early.
    const auto places = game::ScenarioLauncher::teleport_places();
    game::MissionPlaces::clear();
    std::filesystem::remove_all(dir);
    // Two entrances come on top of the table. The assertion also guards the index arithmetic
    // below.
    ASSERT_EQ(places.size(), game::TeleportLocationsData::LOCATIONS.size() + 2);
    EXPECT_EQ(places.front()["id"], game::TeleportLocationsData::LOCATIONS[0].id);
    const auto& nord = places[places.size() - 2];
    EXPECT_EQ(nord["id"], "centre/nord");
    EXPECT_EQ(nord["name"], "Entrée nord");
    // The point lies 100 m north of its origin: 100 / 6378137 rad is about 0.000898°, which gives
    // a latitude near 47.210898.
    EXPECT_NEAR(nord["lat"].get<double>(), 47.21 + 100.0 / 6378137.0 * 180.0 / 3.14159265358979323846, 1e-9);
    // The point's own z is 0, so the place stands 2 above it.
    EXPECT_DOUBLE_EQ(nord["height"].get<double>(), 2.0);
    // The entrances keep the order of the file, with the hall between them left out.
    EXPECT_EQ(places.back()["id"], "centre/sud");
}

}  // namespace
