#include "src/traffic/parked_cars.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/tile_node.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/traffic/parking_places.h"
#include "src/vehicles/car_body_state.h"
#include "src/vehicles/vehicle_base.h"
#include "src/npc/npc_avoidance.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/fixed_obstacles.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

ParkedCar car_at(float x, float z, float y = 0.0F, int model = 0) {
    ParkedCar c;
    c.xform = glm::translate(glm::mat4(1.0F), glm::vec3(x, y, z));
    c.model = model;
    return c;
}

// A layer in a scene tree with a physics world, quiet logs.
class ParkedCarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        engine::World3D::install(nullptr, &world_);
        layer_ = tree_.root()->add(std::make_unique<ParkedCars>());
    }
    void TearDown() override {
        tree_.root()->remove_child(layer_);
        engine::World3D::install(nullptr, nullptr);
        engine::log::clear_sink();
    }
    [[nodiscard]] std::vector<int> ids() const {
        std::vector<int> out;
        for (const ParkedCar& c : layer_->all_cars()) out.push_back(c.id);
        return out;
    }

    engine::physics::PhysicsWorld world_;
    engine::SceneTree tree_;
    ParkedCars* layer_ = nullptr;
};

TEST_F(ParkedCarsTest, SettingATileReplacesItsCarsAndIdsKeepGrowing) {
    layer_->set_tile(7, {car_at(0, 0), car_at(10, 0)});
    layer_->set_tile(8, {car_at(0, 20)});
    layer_->set_tile(7, {car_at(5, 5)});
    EXPECT_EQ(ids(), (std::vector<int>{2, 3}));
    layer_->remove_tile(7);
    layer_->remove_tile(99);  // an owner without records is ignored
    EXPECT_EQ(ids(), (std::vector<int>{2}));
}

TEST_F(ParkedCarsTest, DistancesChooseTheLevelAndTheBody) {
    layer_->apply_quality("moyen");
    struct Case {
        float d;
        int level;  // 0 near, 1 mid, 2 far, -1 none
        bool body;
    };
    const Case cases[] = {{49.0F, 0, true}, {50.0F, 1, true}, {59.0F, 1, true}, {60.0F, 1, false},
                          {150.0F, 2, false}, {320.0F, 2, false}, {321.0F, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        layer_->set_tile(1, {car_at(c.d, 0)});
        layer_->refresh(glm::vec3(0.0F));
        const auto& counts = layer_->visible_counts();
        for (int level = 0; level < 3; ++level) EXPECT_EQ(counts[level], level == c.level ? 1 : 0);
        EXPECT_EQ(layer_->body_count(), c.body ? 1 : 0);
    }
    // An unknown preset reads as "moyen".
    layer_->apply_quality("cinema");
    EXPECT_FLOAT_EQ(layer_->ranges().collide, 60.0F);
}

// A parked car with a body is an obstacle the pedestrians walk round, its whole box turned with
// it; one too far for a body is none, and a car that goes (its tile, the layer) withdraws it.
TEST_F(ParkedCarsTest, ACarWithABodyIsWalkedRoundUntilItGoes) {
    NpcAvoidance::clear();
    layer_->apply_quality("moyen");
    ParkedCar turned = car_at(10, 0, 0.0F, 3);
    turned.xform = glm::rotate(turned.xform, 0.6F, glm::vec3(0.0F, 1.0F, 0.0F));
    layer_->set_tile(1, {turned, car_at(100, 0)});
    layer_->refresh(glm::vec3(0.0F));
    const glm::vec3 size = layer_->box_size(3);
    const std::vector<avoidance::Fixed> discs = testing_support::fixed_obstacles();
    ASSERT_FALSE(discs.empty());
    EXPECT_TRUE(testing_support::discs_cover_box(discs, {10.0F, 0.0F}, {std::sin(0.6F), std::cos(0.6F)}, size.x * 0.5F,
                                                 size.z * 0.5F));
    for (const avoidance::Fixed& d : discs) EXPECT_LT(glm::length(d.p - glm::vec2(10.0F, 0.0F)), 4.0F) << "only the near car";

    layer_->remove_tile(1);
    EXPECT_TRUE(testing_support::fixed_obstacles().empty());
    layer_->set_tile(1, {car_at(5, 0)});
    layer_->refresh(glm::vec3(0.0F));
    EXPECT_FALSE(testing_support::fixed_obstacles().empty());
    tree_.root()->remove_child(layer_);
    layer_ = tree_.root()->add(std::make_unique<ParkedCars>());
    EXPECT_TRUE(testing_support::fixed_obstacles().empty());
    NpcAvoidance::clear();
}

TEST_F(ParkedCarsTest, TheContactShadowsChildShadesTheNearAndMiddleCars) {
    layer_->apply_quality("moyen");
    auto* shadows = dynamic_cast<ContactShadows*>(layer_->find_child(ContactShadows::NODE_NAME));
    ASSERT_NE(shadows, nullptr);
    layer_->set_tile(1, {car_at(10, 0), car_at(100, 0), car_at(200, 0, 0.0F, 3)});
    layer_->refresh(glm::vec3(0.0F));
    struct Case {
        float x;
        int cars;
    };
    // Around the near car, the middle one and the far one (not handed over).
    for (const Case& c : {Case{10, 1}, Case{100, 1}, Case{200, 0}}) {
        shadows->rebuild({c.x, 0, 0});
        EXPECT_EQ(shadows->counts().cars, c.cars) << c.x;
    }
}

TEST_F(ParkedCarsTest, SearchesIgnoreCarsOnAnotherLevel) {
    layer_->set_tile(1, {car_at(1.0F, 0, 2.6F), car_at(2.0F, 0, 0.0F), car_at(0.5F, 0, -2.6F)});
    const std::optional<ParkedCar> n = layer_->nearest(glm::vec3(0.0F), 3.0F);
    ASSERT_TRUE(n.has_value());
    EXPECT_FLOAT_EQ(n->xform[3].x, 2.0F);
    EXPECT_FALSE(layer_->nearest(glm::vec3(0.0F), 2.0F).has_value());  // strictly within the radius
    EXPECT_EQ(layer_->cars_near(glm::vec3(0.0F), 2.0F).size(), 1u);     // the radius itself counts
}

TEST_F(ParkedCarsTest, APromotedSpotStaysEmptyWhenItsTileComesBack) {
    layer_->set_tile(3, {car_at(0, 0), car_at(8, 0)});
    const ParkedCar first = layer_->all_cars().front();
    VehicleBase* car = layer_->promote(first, false);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), "VoitureVolee_0");
    EXPECT_NEAR(car->global_transform().origin.y, 0.03F, 1e-4F);
    EXPECT_EQ(layer_->car_count(), 1);
    layer_->set_tile(3, {car_at(0, 0), car_at(8, 0)});
    ASSERT_EQ(layer_->car_count(), 1);
    EXPECT_FLOAT_EQ(layer_->all_cars().front().xform[3].x, 8.0F);
}

TEST_F(ParkedCarsTest, RetiredCarsParkAgainAndTheOldestLooseOneGoes) {
    // A car stolen with its window broken comes back with an open window.
    layer_->set_tile(1, {car_at(0, 0)});
    VehicleBase* broken = layer_->promote(layer_->all_cars().front(), false);
    ASSERT_NE(broken, nullptr);
    auto* state = dynamic_cast<CarBodyState*>(broken->find_child(CarBodyState::NODE_NAME));
    ASSERT_NE(state, nullptr);
    state->break_window();
    layer_->retire({engine::ObjectRef<VehicleBase>(broken), 2, glm::vec4(0.5F, 0.5F, 0.5F, 1.0F)});
    ASSERT_EQ(layer_->car_count(), 1);
    const ParkedCar back = layer_->all_cars().front();
    EXPECT_TRUE(ParkedCars::window_open(back));
    EXPECT_EQ(back.model, 2);
    const int first_loose = back.id;
    for (int i = 0; i < ParkedCars::MAX_LOOSE; ++i) {
        layer_->set_tile(100 + i, {car_at(10.0F * (i + 1), 0)});
        VehicleBase* v = layer_->promote(layer_->all_cars().back(), false);
        layer_->retire({engine::ObjectRef<VehicleBase>(v), 0, glm::vec4(1.0F)});
    }
    const std::vector<int> now = ids();
    EXPECT_EQ(static_cast<int>(now.size()), ParkedCars::MAX_LOOSE);
    EXPECT_EQ(std::count(now.begin(), now.end(), first_loose), 0);
}

TEST_F(ParkedCarsTest, TheCapRetiresTheOldestCarsOutOfSightAndTheFarOnes) {
    auto* cam = tree_.root()->add(std::make_unique<engine::Camera3D>("Vue"));
    cam->make_current();
    cam->set_transform({glm::mat3(1.0F), {0.0F, 1.5F, 0.0F}});  // looking north (-z)
    std::vector<ParkedCar> row;
    for (int i = 0; i < 5; ++i) row.push_back(car_at(-6.0F + 3.0F * static_cast<float>(i), -20.0F));
    layer_->set_tile(1, row);
    std::vector<VehicleBase*> cars;
    for (const ParkedCar& c : layer_->all_cars()) cars.push_back(layer_->promote(c, true));
    ASSERT_EQ(layer_->promoted().size(), 5u);  // all in view: none retired for the cap
    // Turned away: beyond four, the oldest out of sight goes, the newest always stays.
    cam->set_transform({glm::mat3(glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, -1)), {0.0F, 1.5F, 0.0F}});
    layer_->enforce_cap(cam);
    ASSERT_EQ(layer_->promoted().size(), 4u);
    EXPECT_TRUE(cars[0]->is_queued_for_deletion());
    EXPECT_EQ(layer_->promoted().back().vehicle.get(), cars[4]);
    EXPECT_EQ(layer_->car_count(), 1);  // parked again where it stood
    // A car 250 m away goes whatever the count.
    cars[1]->set_transform({glm::mat3(1.0F), {0.0F, 0.0F, 300.0F}});
    layer_->enforce_cap(cam);
    EXPECT_EQ(layer_->promoted().size(), 3u);
    EXPECT_TRUE(cars[1]->is_queued_for_deletion());
    tree_.root()->remove_child(cam);
}

TEST(ParkedLookTest, TheSameSpotAlwaysGetsTheSameCarInTheRightShares) {
    const ParkedLook a = ParkedCars::pick({12.3F, -45.6F});
    const ParkedLook b = ParkedCars::pick({12.3F, -45.6F});
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.color, b.color);
    int open = 0, citadines = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const ParkedLook l = ParkedCars::pick({static_cast<float>(i % 200) * 6.1F, static_cast<float>(i / 200) * 7.3F});
        open += l.color.a < 0.5F ? 1 : 0;
        citadines += l.model == 0 ? 1 : 0;
        ASSERT_GE(l.model, 0);
        ASSERT_LT(l.model, 6);
    }
    EXPECT_NEAR(open / static_cast<double>(n), 0.08, 0.01);
    EXPECT_NEAR(citadines / static_cast<double>(n), 0.25, 0.015);
}

TEST(ParkingPlacesTest, PlacesAreFiledByTileAndBadRowsSkipped) {
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    ParkingPlaces places;
    const auto data = engine::io::Json::parse(R"({"places": [[-1.5536, 47.2130, 90.0], [-1.5536, 47.2130], "x", [-1.5537, 47.2131, 0.0]]})");
    places.load(data);
    engine::log::clear_sink();
    EXPECT_EQ(places.place_count(), 2);
}

// A latitude of 100 made a NaN tile that was cast to an integer; a heading of 1e39 was kept as
// an infinite yaw. Each bad row is named; the good ones load.
TEST(ParkingPlacesTest, RowsOffTheMapOrWithAnAbsurdHeadingAreNamed) {
    std::vector<std::string> logged;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
    ParkingPlaces places;
    places.load(engine::io::Json::parse(R"({"places": [[-1.5536, 100.0, 0.0], [-1.5536, 47.2130, 1e39], [-1.5536, 47.2130, 90.0],
        [1e300, 47.2130, 0.0], [-1.5536, 47.2130, -370.0], [-1.5536, 47.2130, -180.0]]})"));
    engine::log::clear_sink();
    EXPECT_EQ(places.place_count(), 2);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "ParkingPlaces : ligne 0 ignorée (position hors de la carte) dans roads/parking.json",
                          "ParkingPlaces : ligne 1 ignorée (cap hors de -360 à 360 degrés) dans roads/parking.json",
                          "ParkingPlaces : ligne 3 ignorée (position hors de la carte) dans roads/parking.json",
                          "ParkingPlaces : ligne 4 ignorée (cap hors de -360 à 360 degrés) dans roads/parking.json"}));
    const glm::dvec2 t = engine::map::lonlat_to_tile(-1.5536, 47.2130);
    const auto* tile = places.places_of(static_cast<int>(t.x), static_cast<int>(t.y));
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->size(), 2U);
    EXPECT_FLOAT_EQ((*tile)[1].yaw, glm::radians(-180.0F));
}

// A row's fourth number, the car's width in the carriageway signed for its sidewalk's side, is
// read when it is within reason; the car's pose then stands its sidewalk-side wheels a kerb
// higher where they are over the sidewalk, rolled about its length, and level where the whole
// car stands in the carriageway or the number is unknown.
TEST(ParkingPlacesTest, ACarAstrideTheKerbStandsItsSidewalkWheelsAKerbHigher) {
    engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
    ParkingPlaces places;
    places.load(engine::io::Json::parse(R"({"places": [[-1.5536, 47.2130, 0.0, 0.6], [-1.5536, 47.2131, 0.0, -1.2],
        [-1.5536, 47.2132, 0.0, 1.9], [-1.5536, 47.2133, 0.0], [-1.5536, 47.2134, 0.0, 7.0], [-1.5536, 47.2135, 0.0, 1.0, 2.0]]})"));
    engine::log::clear_sink();
    EXPECT_EQ(places.place_count(), 5) << "five numbers are one too many";
    const glm::dvec2 t = engine::map::lonlat_to_tile(-1.5536, 47.2130);
    const auto* tile = places.places_of(static_cast<int>(t.x), static_cast<int>(t.y));
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->size(), 5U);
    const float kerb = static_cast<float>(TileGroundShaper::KERB_HEIGHT);
    // The height of the wheels on the car's +x and -x side over a flat ground, by row.
    const float lifts[5][2] = {{kerb, 0.0F}, {0.0F, kerb}, {0.0F, 0.0F}, {0.0F, 0.0F}, {0.0F, 0.0F}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const glm::mat4 m = ParkingPlaces::pose((*tile)[i], {10.0F, 20.0F});
        const float ground = m[3].y - 0.5F * (lifts[i][0] + lifts[i][1]);
        const glm::vec3 plus(m * glm::vec4(ParkingPlaces::HALF_TRACK, 0.0F, 0.0F, 1.0F));
        const glm::vec3 minus(m * glm::vec4(-ParkingPlaces::HALF_TRACK, 0.0F, 0.0F, 1.0F));
        EXPECT_NEAR(plus.y - ground, lifts[i][0], 0.005F);
        EXPECT_NEAR(minus.y - ground, lifts[i][1], 0.005F);
        EXPECT_NEAR(m[3].x, 10.0F, 1e-5F);
        EXPECT_NEAR(m[3].z, 20.0F, 1e-5F);
        EXPECT_NEAR(glm::dot(glm::vec3(m[2]), glm::vec3(0.0F, 0.0F, 1.0F)), 1.0F, 1e-5F) << "heading kept";
    }
}

TEST(ParkingPlacesTest, TheFileAndEachTileHoldABoundedNumberOfPlaces) {
    std::vector<std::string> logged;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
    // Five places on one spot of the centre, one far east on another tile.
    engine::io::Json rows = engine::io::Json::array();
    for (int i = 0; i < 5; ++i) rows.push_back(engine::io::Json::array({-1.5536, 47.2130, 0.0}));
    rows.push_back(engine::io::Json::array({-1.50, 47.2130, 0.0}));
    ParkingPlaces places;
    places.load({{"places", rows}}, {.max_per_tile = 3});
    EXPECT_EQ(places.place_count(), 4);
    ASSERT_EQ(logged.size(), 2U);
    EXPECT_NE(logged[0].find("ligne 3 ignorée (plus de 3 places dans la tuile "), std::string::npos) << logged[0];
    logged.clear();
    places.load({{"places", rows}}, {.max_places = 2});
    EXPECT_EQ(places.place_count(), 2);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "ParkingPlaces : roads/parking.json : plus de 2 places, 4 lignes ignorées à partir de la ligne 2"}));
    engine::log::clear_sink();
}

// A tile that stands before the places are read waits for them without holding the main
// thread, and gets the cars it would have had; one gone meanwhile gets none. Cars worked out
// on a tile's worker are those the main thread works out, and count only for that tile where
// it stands.
class ParkingTilesTest : public ParkedCarsTest {
protected:
    static constexpr const char* ROWS =
        R"({"places": [[-1.5536, 47.2130, 90.0], [-1.5537, 47.2131, 0.0], [-1.5538, 47.2132, 45.0],)"
        R"([-1.5539, 47.2133, 10.0], [-1.5540, 47.2134, 20.0], [-1.5541, 47.2135, 30.0]]})";

    void SetUp() override {
        ParkedCarsTest::SetUp();
        const glm::dvec2 t = engine::map::lonlat_to_tile(-1.5536, 47.2130);
        x_ = static_cast<int>(t.x);
        y_ = static_cast<int>(t.y);
    }
    engine::map::TileNode* add_tile(int dx, glm::vec3 corner) {
        auto* tile = tree_.root()->add(std::make_unique<engine::map::TileNode>(x_ + dx, y_, nullptr));
        tile->set_position(corner);
        return tile;
    }
    [[nodiscard]] std::vector<ParkedCar> parked() const {
        std::vector<ParkedCar> cars = layer_->all_cars();
        std::sort(cars.begin(), cars.end(), [](const ParkedCar& a, const ParkedCar& b) { return a.id < b.id; });
        return cars;
    }
    static void expect_same(const std::vector<ParkedCar>& got, const std::vector<ParkedCar>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].xform, want[i].xform) << i;
            EXPECT_EQ(got[i].model, want[i].model) << i;
            EXPECT_EQ(got[i].color, want[i].color) << i;
        }
    }

    int x_ = 0;
    int y_ = 0;
};

TEST_F(ParkingTilesTest, ATileStandingBeforeTheReadGetsItsCarsOnceRead) {
    auto places = std::make_shared<ParkingPlaces>();
    engine::map::TileNode* waiting = add_tile(0, {100.0F, 0.0F, 200.0F});
    engine::map::TileNode* gone = add_tile(1, {515.0F, 0.0F, 200.0F});
    places->tile_ready(*waiting, nullptr);
    places->tile_ready(*gone, nullptr);
    EXPECT_EQ(places->late_tiles(), 2);
    EXPECT_EQ(layer_->car_count(), 0);
    places->release(*gone);
    EXPECT_EQ(places->late_tiles(), 1);

    places->load(engine::io::Json::parse(ROWS));
    places->park_late_tiles();
    EXPECT_EQ(places->late_tiles(), 0);
    const std::vector<ParkedCar> want = places->cars_for(x_, y_, {100.0F, 200.0F});
    ASSERT_FALSE(want.empty());
    expect_same(parked(), want);
}

TEST_F(ParkingTilesTest, CarsFromTheTilesWorkerAreTheMainThreadsAndOnlyForTheirTile) {
    auto places = std::make_shared<ParkingPlaces>();
    places->load(engine::io::Json::parse(ROWS));
    engine::map::TileData data;
    data.x = x_;
    data.y = y_;
    // The worker's view of the tile: its corner as the map places it.
    const auto on_worker = [&](glm::dvec3 origin) {
        std::shared_ptr<void> result;
        std::thread([&] {
            places->begin_worker(data, origin);
            result = places->end_worker(data, origin);
        }).join();
        return result;
    };
    const std::shared_ptr<void> here = on_worker({100.0, 0.0, 200.0});
    ASSERT_NE(here, nullptr);
    engine::map::TileNode* tile = add_tile(0, {100.0F, 0.0F, 200.0F});
    places->tile_ready(*tile, here);
    const std::vector<ParkedCar> want = places->cars_for(x_, y_, {100.0F, 200.0F});
    expect_same(parked(), want);

    // Worked out for a corner where the tile does not stand: the cars are those of where it does.
    places->release(*tile);
    places->tile_ready(*tile, on_worker({140.0, 0.0, 200.0}));
    expect_same(parked(), want);
}

// The file is refused whole, with its reason, when it is too large or nested too deep.
class ParkingFileTest : public DataFolderTest {};

TEST_F(ParkingFileTest, AnOversizedOrDeepFileIsRefusedWithItsReason) {
    write(ParkingPlaces::FILE, "{\"places\": " + std::string(20000, '[') + std::string(20000, ']') + "}");
    ParkingPlaces places;
    places.load_default();
    EXPECT_EQ(places.place_count(), 0);
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0], "ParkingPlaces : roads/parking.json illisible (imbrication trop profonde) ; aucune voiture garée");
    logged.clear();
    write(ParkingPlaces::FILE, R"({"places": [[-1.5536, 47.2130, 0.0]]})");
    places.load_default({.max_file_bytes = 16});
    ASSERT_EQ(logged.size(), 1U);
    EXPECT_EQ(logged[0], "ParkingPlaces : roads/parking.json illisible (37 octets, plus que les 16 admis) ; aucune voiture garée");
    logged.clear();
    places.load_default();
    EXPECT_EQ(places.place_count(), 1);
    EXPECT_TRUE(logged.empty());
}

// A latitude of 100 once gave a NaN tile cast to an integer, a heading of 1e39 an infinite yaw.
TEST_F(ParkingFileTest, TheReproducerLoadsItsGoodRowAndNamesTheOthers) {
    write(ParkingPlaces::FILE, test_support::reproducer("src/traffic/reproducers/parking_lat100_heading1e39.json"));
    ParkingPlaces places;
    places.load_default();
    EXPECT_EQ(places.place_count(), 1);
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "ParkingPlaces : ligne 0 ignorée (position hors de la carte) dans roads/parking.json",
                          "ParkingPlaces : ligne 1 ignorée (cap hors de -360 à 360 degrés) dans roads/parking.json"}));
}

}  // namespace
}  // namespace game
