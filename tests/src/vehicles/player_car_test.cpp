#include "src/vehicles/player_car.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/map/map_coords.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/minimap.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"
#include "src/vehicles/vehicle_spawner.h"
#include "tests/src/player/player_fixture.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

// Parked cars as the layer keeps them: real cars made on demand where they stand.
class FakePool : public ParkedCarPool {
public:
    // The parent is held by reference, so the pool must not be asked for a car once the world
    // holding that node is gone.
    explicit FakePool(engine::Node& parent) : parent_(parent) {}
    // Returns the first spot within the radius in list order, not the nearest, or null if none
    // fits. Each request is counted, including those that find nothing, so the tests can tell when
    // the car was asked for.
    VehicleBase* claim_nearest(glm::dvec3 point, double radius) override {
        ++asked;
        for (auto it = spots.begin(); it != spots.end(); ++it) {
            // Height is ignored: the spots stand at 0.6 while the place is at 0.
            if (glm::length(glm::dvec2(it->x - point.x, it->z - point.z)) > radius) continue;
            auto car = VehicleFactory::create_parked("citadine", glm::vec3(0.5f), Glass::CLOSED);
            // The parent node takes ownership, and the pointer handed out is only a borrowed one.
            VehicleBase* v = static_cast<VehicleBase*>(parent_.add_child(std::move(car)));
            v->place_at(glm::dvec3(*it), 0.3);
            // A spot yields one car. Erasing makes the iterator invalid, so the function has to
            // return without going on with the loop.
            spots.erase(it);
            return v;
        }
        return nullptr;
    }
    std::vector<glm::vec3> spots;
    int asked = 0;

private:
    engine::Node& parent_;
};

class PlayerCarTest : public DataFolderTest {
protected:
    // The order counts. The reference position must be set before world_to_gps is used, and the
    // place file must be written before the places are reloaded. The file's origin is the GPS
    // position of world (0, 0), so the garage lands at about x = 10 in the world.
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(-1.558, 47.213));
        const glm::dvec2 o = TerrainManager::world_to_gps({0.0, 0.0});
        write("missions/rue.json", engine::format(R"({"id": "rue", "origin": {"lon": %.9f, "lat": %.9f},
            "points": [{"id": "garage", "nom": "Garage", "x": 10, "y": 0, "z": 0}]})", o.x, o.y));
        MissionPlaces::reload();
        world_ = std::make_unique<test_support::PlayerWorld>();
        pool_ = std::make_unique<FakePool>(*world_->tree().root());
        // The finder captures this fixture, which is why TearDown clears it before the world is
        // destroyed.
        PlayerCar::set_pool_finder([this](engine::SceneTree&) { return pool_.get(); });
        minimap_ = world_->tree().root()->emplace_child<Minimap>();
        spawner_ = world_->tree().root()->emplace_child<VehicleSpawner>();
        world_->spawn({0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        PlayerCar::set_pool_finder({});
        world_.reset();
        MissionPlaces::clear();
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }
    // The spawner owns the new node. The fixture keeps a plain pointer to the latest one.
    PlayerCar& make(PlayerCarSettings s) {
        own_ = spawner_->emplace_child<PlayerCar>(std::move(s));
        return *own_;
    }
    static PlayerCarSettings settings() {
        PlayerCarSettings s;
        s.has_place = true;
        s.place = "rue";
        s.point = "garage";
        s.radius = 30.0;
        s.label = "Ma voiture";
        return s;
    }

    std::unique_ptr<test_support::PlayerWorld> world_;
    std::unique_ptr<FakePool> pool_;
    Minimap* minimap_ = nullptr;
    VehicleSpawner* spawner_ = nullptr;
    PlayerCar* own_ = nullptr;
};

TEST_F(PlayerCarTest, ClaimsTheParkedCarNearItsPlaceOnceOneIsThereAndKeepsItUnderTheSpawner) {
    PlayerCarSettings none = settings();
    none.has_place = false;
    PlayerCar& idle = make(none);
    idle.tick(1.0);
    // Without a place in the settings the pool is not even asked.
    EXPECT_EQ(pool_->asked, 0);
    EXPECT_EQ(idle.car(), nullptr);
    spawner_->remove_child(&idle);

    PlayerCar& own = make(settings());
    own.tick(1.0);  // the street is not loaded yet: no car, asked again at the next check
    EXPECT_EQ(own.car(), nullptr);
    // The garage is at x = 10 and the radius is 30. The first spot is 50 m away and must be
    // skipped, the second about 9 m.
    pool_->spots = {{60.0f, 0.6f, 0.0f}, {18.0f, 0.6f, 4.0f}};  // the first lies beyond the radius
    own.tick(1.0);
    // The reference taken below would be invalid without a car, so the test stops here if none was
    // claimed.
    ASSERT_NE(own.car(), nullptr);
    EXPECT_EQ(pool_->asked, 2);
    VehicleBase& car = *own.car();
    EXPECT_EQ(car.name(), "Voiture_Joueur");
    EXPECT_EQ(car.parent(), spawner_);
    EXPECT_NEAR(car.global_position().x, 18.0f, 1e-3f);
    EXPECT_NEAR(car.global_position().z, 4.0f, 1e-3f);
    // The place where the car was claimed becomes both its home and its spawn position.
    EXPECT_EQ(car.spawn_position(), own.home_position());
    own.tick(1.0);
    EXPECT_EQ(pool_->asked, 2);  // kept: never claimed again
    ASSERT_EQ(minimap_->get_markers().count(PlayerCar::MARKER), 1u);
    const MinimapMarker& m = minimap_->get_markers().at(PlayerCar::MARKER);
    EXPECT_EQ(m.kind, PlayerCar::MARKER_KIND);
    EXPECT_EQ(m.data, (engine::io::Json{{"label", "Ma voiture"}}));
    EXPECT_NEAR(m.world_xz.x, 18.0, 1e-3);

    // A car freed by anything else is forgotten and a new one claimed.
    car.queue_free();
    // The queued free takes effect during this frame. The reference to the old car must not be
    // used afterwards.
    world_->ticks(1);
    pool_->spots = {{12.0f, 0.6f, -3.0f}};
    own.tick(1.0);
    ASSERT_NE(own.car(), nullptr);
    EXPECT_NEAR(own.car()->global_position().x, 12.0f, 1e-3f);
}

TEST_F(PlayerCarTest, ALostCarComesHomeAfterTheDelayAndAReturnWithinReachStartsTheCountAgain) {
    PlayerCar& own = make(settings());
    pool_->spots = {{10.0f, 0.6f, 0.0f}};
    own.tick(1.0);
    ASSERT_NE(own.car(), nullptr);
    VehicleBase& car = *own.car();
    const glm::vec3 home = own.home_position();
    struct Step {
        glm::vec3 player;   // where the player stands during the checks
        int checks;         // checks of 1 s
        double away;        // s counted after them
        bool home;          // the car is back at its place
    };
    car.place_at({-15.0, 0.6, 5.0}, 0.0);  // driven away and left there
    const std::vector<Step> steps = {
        {{700.0f, 0.0f, 0.0f}, 200, 200.0, false},
        {{300.0f, 0.0f, 0.0f}, 1, 0.0, false},  // back within 600 m: the count starts again
        {{700.0f, 0.0f, 0.0f}, 299, 299.0, false},
        {{700.0f, 0.0f, 0.0f}, 1, 0.0, true},
    };
    // The steps build on each other. 200 s away are wiped by one check at 300 m, so the next 299 s
    // stay just short of the 300 s delay. One more second brings the car home and sets the count
    // back to 0.
    for (const Step& s : steps) {
        world_->player().place_at(glm::dvec3(s.player), 0.0);
        // The count grows by the time passed to tick. The world is not stepped here, so physics
        // has no part in where the car ends up.
        for (int i = 0; i < s.checks; ++i) own.tick(1.0);
        EXPECT_DOUBLE_EQ(own.away(), s.away);
        EXPECT_EQ(glm::length(car.global_position() - home) < 0.01f, s.home);
    }
}

TEST_F(PlayerCarTest, WhileDrivenTheCarIsUnmarkedNeverCountedAwayAndNeverBroughtHome) {
    PlayerCar& own = make(settings());
    pool_->spots = {{10.0f, 0.6f, 0.0f}};
    own.tick(1.0);
    // The first check claims the car, and the marker is looked for after a second one.
    own.tick(1.0);
    ASSERT_TRUE(own.marker_shown());
    VehicleBase& car = *own.car();
    world_->player().enter_vehicle(car);
    ASSERT_TRUE(car.is_occupied());
    car.place_at({-15.0, 0.6, 5.0}, 0.0);
    // 400 s is longer than the 300 s delay, so a count running during the drive would show.
    for (int i = 0; i < 400; ++i) own.tick(1.0);
    EXPECT_FALSE(own.marker_shown());
    EXPECT_EQ(minimap_->get_markers().count(PlayerCar::MARKER), 0u);
    EXPECT_DOUBLE_EQ(own.away(), 0.0);
    own.bring_home();
    // A direct request to bring the car home is refused too while someone is in it.
    EXPECT_NEAR(car.global_position().x, -15.0f, 1e-3f);
    // Drowned while driven: the handler waits 4 s and then only brings an empty car home.
    car.drowned.emit(&car, &world_->player());
    // Turns the delay into 60 Hz frames, with five more so that the handler has surely run.
    world_->ticks(static_cast<int>(PlayerCar::DROWNED_DELAY * 60.0) + 5);
    EXPECT_GT(glm::length(car.global_position() - own.home_position()), 1.0f);
    // The car must be empty before the second signal, since the handler looks at that when its
    // wait ends.
    world_->player().exit_vehicle();
    car.drowned.emit(&car, nullptr);
    world_->ticks(static_cast<int>(PlayerCar::DROWNED_DELAY * 60.0) + 5);
    // Only the ground distance is compared, because the world keeps running during the wait and
    // the height may settle.
    EXPECT_LT(glm::length(glm::vec2(car.global_position().x, car.global_position().z) -
                          glm::vec2(own.home_position().x, own.home_position().z)), 0.2f);
}

TEST_F(PlayerCarTest, TheSettingsFileFallsBackKeyByKey) {
    struct Case {
        const char* text;  // nullptr: no file
        bool has_place;
        double radius;
        const char* name;
        double lost_distance;
        double lost_delay;
        const char* label;
    };
    // The first three cases, a missing file, a list and broken JSON, give the defaults throughout.
    // In the last one each bad key falls back alone: a place without a point counts as none, -5
    // becomes 120, and the empty name and the text distance give way to their defaults.
    const std::vector<Case> cases = {
        {nullptr, false, 120.0, "Voiture_Joueur", 600.0, 300.0, ""},
        {"[1, 2]", false, 120.0, "Voiture_Joueur", 600.0, 300.0, ""},
        {"{pas du json", false, 120.0, "Voiture_Joueur", 600.0, 300.0, ""},
        {R"({"pres_de": {"lieu": "rue", "point": "garage"}, "rayon_m": 80, "nom": "Clio", "perdue": {"distance_m": 900, "delai_s": 60}, "repere": "Ma Clio"})",
         true, 80.0, "Clio", 900.0, 60.0, "Ma Clio"},
        {R"({"pres_de": {"lieu": "rue"}, "rayon_m": -5, "nom": "", "perdue": {"distance_m": "loin"}})", false, 120.0,
         "Voiture_Joueur", 600.0, 300.0, ""},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = data / "voiture.json";
        // The file of the case before must go, or a case without text would read it.
        std::filesystem::remove(path);
        if (c.text) write("voiture.json", c.text);
        const PlayerCarSettings s = PlayerCar::load_config(path);
        // A null pointer must not be streamed into the failure message.
        const char* what = c.text ? c.text : "(absent)";
        EXPECT_EQ(s.has_place, c.has_place) << what;
        EXPECT_DOUBLE_EQ(s.radius, c.radius) << what;
        EXPECT_EQ(s.name, c.name) << what;
        EXPECT_DOUBLE_EQ(s.lost_distance, c.lost_distance) << what;
        EXPECT_DOUBLE_EQ(s.lost_delay, c.lost_delay) << what;
        EXPECT_EQ(s.label, c.label) << what;
    }
}

TEST_F(PlayerCarTest, TheDemoCitysCarWaitsAtAPlaceItsMissionPlacesKnow) {
    const std::filesystem::path demo = BRUMALINE_DATA_DIR;
    const PlayerCarSettings s = PlayerCar::load_config(demo / PlayerCar::CONFIG_FILE);
    ASSERT_TRUE(s.has_place);
    // Loads the demo places over the fixture's own street, so the lookup below tests the demo
    // files against each other.
    MissionPlaces::reload(demo / MissionPlaces::DIR);
    EXPECT_TRUE(MissionPlaces::point(s.place, s.point).has_value()) << s.place << "/" << s.point;
}

}  // namespace
}  // namespace game
