/*
 * Runs the mall interior against a small plan and data file written to a test folder, then checks
 * how the demo scenario picks a stall. The interior hangs on a body node beside a parked-car
 * layer, and the tests drive it by handing camera points to check_camera. That one check governs
 * the cars in the layer, the car-park lights and the gallery lights. The files must be written
 * before an interior joins the tree, since its records, lights and escalators come from them. The
 * scenario test needs none of this and works on JSON built in place.
 */
#include "src/traffic/centre_beaulieu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/escalator.h"
#include "src/systems/furniture_quality.h"
#include "src/traffic/scenarios/beaulieu_scenario.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// A 100 m square mall (plan x −50 .. 50, y −50 .. 50) with one escalator, three car-park light
// points and four stalls: free, occupied (1), occupied (2), free.
constexpr const char* PLAN = R"({"outline": [[-50, -50], [50, -50], [50, 50], [-50, 50]]})";
// Lights are x, y, height and stalls are x, y, height, heading in degrees, flag. Plan y points
// north and becomes −z in the node's frame, so the light [40, 0, 7.8] stands at (40, 7.8, 0).
constexpr const char* INTERIOR = R"({
  "lights": [[0, 0, 7.8], [40, 0, 7.8]],
  "parking_lights": [[-20, 0, 4.3], [0, 0, 4.3], [20, 0, 4.3]],
  "escalators": [{"id": "centre_montant", "foot": [0, 0], "z_foot": 0, "top": [0, 12], "z_top": 4.8}],
  "stalls": [[-10, 10, 0, 0, 0], [-7.5, 10, -0.2, 90, 1], [-5, 10, 0, 180, 2], [-2.5, 10, 0, 270, 0]],
  "entrances": [{"id": "nord", "x": 0, "y": 50}]
})";

class CentreBeaulieuTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The world holds a plain pointer to physics_, so it is set before any node joins the tree
        // and cleared in TearDown while physics_ still exists.
        engine::World3D::install(nullptr, &physics_);
        write(CentreBeaulieu::PLAN_PATH, PLAN);
        write(CentreBeaulieu::DATA_PATH, INTERIOR);
        layer_ = tree_.root()->add(std::make_unique<ParkedCars>());
        body_ = tree_.root()->add(std::make_unique<engine::Node3D>("centre_beaulieu"));
        // The body stands away from the origin so that mixing up node-frame and world points shows
        // as a wrong result.
        body_->set_position({1000.0F, 2.0F, -500.0F});
    }
    void TearDown() override {
        // The body goes before the layer, because a leaving interior takes its cars out of that
        // layer.
        tree_.root()->remove_child(body_);
        tree_.root()->remove_child(layer_);
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    // The tree owns the interior and each call adds another one. A test that changes the files or
    // adds meshes does so before calling this.
    CentreBeaulieu& mall() { return *body_->add(std::make_unique<CentreBeaulieu>()); }
    // The camera at a node-frame point.
    static void look_from(CentreBeaulieu& m, glm::vec3 local) { m.check_camera(m.global_transform().xform(local)); }
    // Counts the whole layer. It equals the mall's cars because the fixture parks no others.
    [[nodiscard]] int mall_cars() const {
        const std::vector<ParkedCar> all = layer_->all_cars();
        return static_cast<int>(all.size());
    }
    [[nodiscard]] static int shown(const std::vector<engine::Light3D*>& lights) {
        return static_cast<int>(std::count_if(lights.begin(), lights.end(), [](const engine::Light3D* l) { return l->settings().visible; }));
    }

    // Declared before tree_, so it is destroyed after it and the nodes never outlive the physics
    // world.
    engine::physics::PhysicsWorld physics_;
    engine::SceneTree tree_;
    ParkedCars* layer_ = nullptr;
    engine::Node3D* body_ = nullptr;
};

TEST_F(CentreBeaulieuTest, TheCarParkIsUnderTheSlabInsideTheFootprint) {
    CentreBeaulieu& m = mall();
    EXPECT_EQ(m.name(), CentreBeaulieu::NODE_NAME);
    struct Case {
        glm::vec3 local;
        bool parking;
        double distance;
    };
    // The slab limit falls between 4.59 and 4.6 m. Distance is measured on the ground, so the
    // point on the slab still has 0. The last point is 3 m west and 4 m south of the corner, hence
    // 5 m; the outline does not repeat its first point, so the edge back to it has to be included.
    const Case cases[] = {
        {{0.0F, 1.0F, 0.0F}, true, 0.0},
        {{49.0F, 4.59F, -49.0F}, true, 0.0},
        {{0.0F, 4.6F, 0.0F}, false, 0.0},    // on the slab
        {{110.0F, 1.0F, 0.0F}, false, 60.0},  // east of the east wall
        {{0.0F, 1.0F, -80.0F}, false, 30.0},  // north: plan y 80
        {{-53.0F, 1.0F, 54.0F}, false, 5.0},  // off the south-west corner, by the closing edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.x << ", " << c.local.y << ", " << c.local.z);
        EXPECT_EQ(m.in_parking(c.local), c.parking);
        EXPECT_NEAR(m.footprint_distance(c.local), c.distance, 1e-6);
    }
}

TEST_F(CentreBeaulieuTest, CarsComeBelowFiftyMetresAndGoBeyondEighty) {
    CentreBeaulieu& m = mall();
    ASSERT_EQ(m.car_records().size(), 2U);  // the flags 1 and 2; the flag-0 stalls stay free
    struct Step {
        double distance;
        bool on;
    };
    // 60 m appears three times with different answers: off when coming from afar, on when leaving,
    // off again after 81 m. Between the two limits the previous state holds, which stops cars
    // flickering for a camera near one limit.
    const Step walk[] = {{100.0, false}, {60.0, false}, {49.0, true}, {0.0, true}, {60.0, true}, {79.0, true}, {81.0, false}, {60.0, false}};
    for (const Step& s : walk) {
        SCOPED_TRACE(s.distance);
        // The east wall is at x 50, so 49 m away means x 99.
        look_from(m, {static_cast<float>(50.0 + s.distance), 1.0F, 0.0F});
        EXPECT_EQ(m.cars_on(), s.on);
        EXPECT_EQ(mall_cars(), s.on ? 2 : 0);
    }
}

TEST_F(CentreBeaulieuTest, CarRecordsStandOnTheirStallsAndTheLayerGetsFreshCopies) {
    CentreBeaulieu& m = mall();
    const std::vector<ParkedCar>& cars = m.car_records();
    ASSERT_EQ(cars.size(), 2U);
    // Stall [-7.5, 10, -0.2] facing east, in the world.
    EXPECT_NEAR(glm::distance(glm::vec3(cars[0].xform[3]), glm::vec3(992.5F, 1.8F, -510.0F)), 0.0F, 1e-4F);
    // Column 2 of the transform is the car's forward axis; heading 90 turns it to +x.
    EXPECT_NEAR(glm::distance(glm::vec3(cars[0].xform[2]), glm::vec3(1.0F, 0.0F, 0.0F)), 0.0F, 1e-5F);
    EXPECT_NEAR(glm::distance(glm::vec3(cars[0].xform[0]), glm::vec3(0.0F, 0.0F, -1.0F)), 0.0F, 1e-5F);  // up × forward
    EXPECT_NEAR(glm::distance(glm::vec3(cars[1].xform[2]), glm::vec3(0.0F, 0.0F, 1.0F)), 0.0F, 1e-5F);   // 180°: south
    // The look depends on the ground position in the world, x and z, so a car keeps its model and
    // colour each time it comes back.
    const ParkedLook look = ParkedCars::pick({992.5F, -510.0F});
    EXPECT_EQ(cars[0].model, look.model);
    EXPECT_EQ(cars[0].color, look.color);

    m.set_cars(true);
    std::vector<ParkedCar> first = layer_->all_cars();
    m.set_cars(false);
    EXPECT_EQ(mall_cars(), 0);
    m.set_cars(true);
    std::vector<ParkedCar> second = layer_->all_cars();
    ASSERT_EQ(first.size(), 2U);
    ASSERT_EQ(second.size(), 2U);
    // The layer numbers the copies it receives, so the same stall gets a new id on each return. An
    // id kept from before set_cars(false) no longer names a car.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_EQ(m.car_records()[0].id, -1);  // the interior's own list is not numbered

    body_->remove_child(&m);  // the interior leaves: its cars go with it
    EXPECT_EQ(mall_cars(), 0);
}

TEST_F(CentreBeaulieuTest, CarParkLightsTakeTheNearestPointsOnlyUnderTheSlab) {
    CentreBeaulieu& m = mall();
    // All eight lights exist from the start, hidden, and are moved and shown later by the camera
    // check.
    ASSERT_EQ(m.park_lights().size(), 8U);
    EXPECT_EQ(shown(m.park_lights()), 0);
    // From x −15 the three points are 5, 15 and 35 m away along x, which fixes the order expected
    // below.
    look_from(m, {-15.0F, 1.5F, 0.0F});
    ASSERT_EQ(shown(m.park_lights()), 3);
    // Nearest first, each 0.2 m under its point; the five beyond the three points stay hidden.
    EXPECT_EQ(m.park_lights()[0]->position(), glm::vec3(-20.0F, 4.1F, 0.0F));
    EXPECT_EQ(m.park_lights()[1]->position(), glm::vec3(0.0F, 4.1F, 0.0F));
    EXPECT_EQ(m.park_lights()[2]->position(), glm::vec3(20.0F, 4.1F, 0.0F));
    for (size_t k = 3; k < 8; ++k) EXPECT_FALSE(m.park_lights()[k]->settings().visible) << k;
    EXPECT_EQ(m.park_lights()[0]->settings().energy, static_cast<float>(CentreBeaulieu::PARK_LIGHT_ENERGY));
    EXPECT_FALSE(m.park_lights()[0]->settings().shadows);
    look_from(m, {-15.0F, 4.6F, 0.0F});  // up on the gallery floor
    EXPECT_EQ(shown(m.park_lights()), 0);
}

TEST_F(CentreBeaulieuTest, GalleryLightsFadeWithTheCameraDistance) {
    struct Case {
        double distance;
        double energy;
    };
    // Full energy holds up to 45 m and is gone at 65 m. At 55 m half of that 20 m is left, so 1.4
    // × 0.5 = 0.7.
    for (const Case c : {Case{0.0, 1.4}, Case{45.0, 1.4}, Case{55.0, 0.7}, Case{65.0, 0.0}, Case{200.0, 0.0}}) {
        EXPECT_NEAR(CentreBeaulieu::gallery_energy(c.distance), c.energy, 1e-9) << c.distance;
    }
    CentreBeaulieu& m = mall();
    ASSERT_EQ(m.gallery_lights().size(), 2U);
    EXPECT_EQ(m.gallery_lights()[1]->position(), glm::vec3(40.0F, 7.8F, 0.0F));
    look_from(m, {-55.0F, 7.8F, 0.0F});  // 55 m from the first, 95 m from the second
    EXPECT_NEAR(m.gallery_lights()[0]->settings().energy, 0.7F, 1e-5F);
    // A light faded to zero is hidden as well, not just left at zero energy.
    EXPECT_FALSE(m.gallery_lights()[1]->settings().visible);
    EXPECT_EQ(CentreBeaulieu::light_positions().size(), 2U);
}

TEST_F(CentreBeaulieuTest, CarParkMeshesLoseTheirShadowsAndEndByTheRangeScale) {
    // The meshes are siblings of the interior, put under the body before it joins. The roof serves
    // as the control: its name lacks the parking part, and it keeps its shadows.
    auto* floor = body_->add(std::make_unique<engine::MeshInstance3D>("CentreBeaulieu_parking_sol"));
    floor->add(std::make_unique<engine::MeshInstance3D>("CentreBeaulieu_parking_sol_ombre"));
    auto* roof = body_->add(std::make_unique<engine::MeshInstance3D>("CentreBeaulieu_toit"));
    CentreBeaulieu& m = mall();
    tree_.iteration(0.0);  // the shadow copy goes at the end of the frame
    EXPECT_EQ(floor->find_child("CentreBeaulieu_parking_sol_ombre"), nullptr);
    EXPECT_EQ(floor->cast_shadows(), engine::render::ShadowCasting::off);
    EXPECT_FLOAT_EQ(floor->visibility_range().end, static_cast<float>(CentreBeaulieu::parking_range(FurnitureQuality::range_scale())));
    EXPECT_NE(roof->cast_shadows(), engine::render::ShadowCasting::off);
    // The range is 160 m times the scale, with the scale held between 0.7 and 1: 0.85 gives 136,
    // 0.5 gives 160 × 0.7 = 112, and 1.6 stays at 160.
    for (const auto& [scale, end] : {std::pair{0.5, 112.0}, std::pair{0.85, 136.0}, std::pair{1.6, 160.0}}) {
        EXPECT_NEAR(CentreBeaulieu::parking_range(scale), end, 1e-9) << scale;
    }

    // Switched off: meshes and the escalators' looks hidden, no cars, no check; on again: cars at once.
    ASSERT_EQ(m.escalators.size(), 1U);
    EXPECT_EQ(m.escalators[0]->name(), "Escalator_centre_montant");
    auto* looks = dynamic_cast<engine::Node3D*>(m.find_child("EscalatorsRendu"));
    ASSERT_NE(looks, nullptr);
    // A camera inside the car park first turns on cars and lights, so that switching off has
    // something to undo.
    look_from(m, {0.0F, 1.0F, 0.0F});
    ASSERT_EQ(shown(m.park_lights()), 3);
    m.set_parking_enabled(false);
    EXPECT_FALSE(floor->is_visible());
    EXPECT_FALSE(looks->is_visible());
    EXPECT_EQ(shown(m.park_lights()), 0);
    EXPECT_FALSE(m.is_processing());
    EXPECT_EQ(mall_cars(), 0);
    m.set_parking_enabled(true);
    // No camera check runs in between; the switch itself brings the meshes and cars back.
    EXPECT_TRUE(floor->is_visible());
    EXPECT_EQ(mall_cars(), 2);
}

TEST_F(CentreBeaulieuTest, AMissingFileLeavesLightsThatNeverShowAndNoEscalator) {
    std::filesystem::remove(data / CentreBeaulieu::DATA_PATH);
    // A missing file gives an empty result, and the interior is still built from it.
    EXPECT_TRUE(CentreBeaulieu::load_data().empty());
    CentreBeaulieu& m = mall();
    EXPECT_NE(std::find(logged.begin(), logged.end(), std::string("CentreBeaulieu : interieurs/centre_beaulieu.json introuvable")), logged.end());
    EXPECT_EQ(m.park_lights().size(), 8U);
    EXPECT_TRUE(m.escalators.empty());
    EXPECT_EQ(m.find_child("EscalatorsRendu"), nullptr);
    EXPECT_TRUE(m.car_records().empty());
    look_from(m, {0.0F, 1.0F, 0.0F});
    EXPECT_EQ(shown(m.park_lights()), 0);

    // Without an outline: never in the car park, always at distance 0.
    write(CentreBeaulieu::PLAN_PATH, "{}");
    write(CentreBeaulieu::DATA_PATH, INTERIOR);
    // A second interior is needed to pick up the new files; the first one stays in the tree as it
    // was built.
    auto* bare = body_->add(std::make_unique<CentreBeaulieu>());
    EXPECT_FALSE(bare->in_parking({0.0F, 1.0F, 0.0F}));
    EXPECT_EQ(bare->footprint_distance({500.0F, 1.0F, 0.0F}), 0.0);
    look_from(*bare, {500.0F, 1.0F, 0.0F});
    // With no outline the distance is 0 even 500 m out, which is below the fifty-metre limit, so
    // the cars count as on.
    EXPECT_TRUE(bare->cars_on());
}

TEST(BeaulieuScenario, TheStallIsTheFreeOneNearestTheTargetAwayFromParkedCars) {
    const glm::dvec2 t = BeaulieuScenario::plan_xy(BeaulieuScenario::STALL_TARGET.x, BeaulieuScenario::STALL_TARGET.y);
    EXPECT_NEAR(t.x, -33.1134, 1e-3);  // the demo stall 24, [-33.1, 34.4]
    EXPECT_NEAR(t.y, 34.4220, 1e-3);
    // Rows are offsets from the target in metres, so dx and dy give the distance that decides the
    // choice.
    const auto stall = [&t](double dx, double dy, int flag) { return Json::array({t.x + dx, t.y + dy, 0.0, 151.1, flag}); };
    struct Case {
        const char* what;
        Json stalls;
        // An index into the whole stalls array, with taken and malformed rows counted: two bad
        // rows ahead of a good one give 2.
        std::optional<size_t> chosen;
    };
    // A free stall needs at least 3 m to each parked car, whichever flag that car has, 1 or 2. At
    // 2.9 m the stall 0.5 m from the target loses to one 6 m away; at 3.0 m it wins.
    const Case cases[] = {
        {"the nearest free one", Json::array({stall(5, 0, 0), stall(1, 0, 0), stall(-8, 0, 1)}), 1},
        {"a free one 2.9 m from a parked car is passed over", Json::array({stall(0.5, 0, 0), stall(0.5, 2.9, 1), stall(6, 0, 0)}), 2},
        {"3 m from a parked car is clear", Json::array({stall(0.5, 0, 0), stall(0.5, 3.0, 2), stall(6, 0, 0)}), 0},
        {"a tie keeps the first", Json::array({stall(0, 2, 0), stall(0, -2, 0)}), 0},
        {"malformed rows are skipped", Json::array({Json::array({1, 2}), "x", stall(4, 0, 0)}), 2},
        {"every free one is crowded", Json::array({stall(0, 0, 0), stall(1, 0, 1)}), std::nullopt},
        {"all taken", Json::array({stall(0, 0, 1)}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BeaulieuScenario::free_stall(Json{{"stalls", c.stalls}}), c.chosen) << c.what;
    }
    // Data without a stalls list gives no stall, the same answer as when all are taken.
    EXPECT_EQ(BeaulieuScenario::free_stall(Json::object()), std::nullopt);
}

}  // namespace
}  // namespace game
