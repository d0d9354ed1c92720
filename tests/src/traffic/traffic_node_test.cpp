/*
 * Checks the traffic from its small parts up to the whole node. The first tests call options,
 * clock, heights, horn and camera view directly, without a scene. The later ones use a fixture
 * that hands a simulation over to a traffic node and keeps a raw pointer to it, so a test can
 * place cars by hand and then watch what the node draws, gives a body, clears or removes. Cars and
 * bodies meet only when a test calls place(), and draw() has to run before the visible counts are
 * read.
 */
#include "src/traffic/traffic_cars.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/traffic/traffic_audio.h"
#include "src/traffic/traffic_clear_around.h"
#include "src/traffic/traffic_options.h"
#include "src/traffic/traffic_routed_cars.h"
#include "src/traffic/traffic_sound.h"
#include "src/traffic/traffic_step_aside.h"
#include "src/traffic/traffic_view.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

// A value that is not a whole number leaves the seed at -1 with one warning, and a good one after
// it does not rescue it: "3x" then "5" still gives -1. A negative number also ends at -1, but
// without a warning.
TEST(TrafficOptionsTest, TheFirstSeedWinsAndABadOneIsNamed) {
    struct Case {
        std::vector<std::string> args;
        int64_t seed;
        size_t warnings;
    };
    const Case cases[] = {
        {{"--voitures-graine=42"}, 42, 0},
        {{"--voitures-graine=7", "--voitures-graine=9"}, 7, 0},
        {{"--voitures-graine=douze"}, -1, 1},
        {{"--voitures-graine="}, -1, 1},
        {{"--voitures-graine=3x", "--voitures-graine=5"}, -1, 1},
        {{"--voitures-graine=-4"}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const TrafficOptions o = TrafficOptions::parse(c.args);
        EXPECT_EQ(o.seed, c.seed);
        EXPECT_EQ(o.warnings.size(), c.warnings);
    }
    EXPECT_TRUE(TrafficOptions::parse({"--sans-voitures"}).switched_off());
    EXPECT_TRUE(TrafficOptions::parse({"--capture=quai"}).switched_off());
    // A capture switches the traffic off by itself; asking for the cars as well keeps them, but
    // frozen.
    const TrafficOptions kept = TrafficOptions::parse({"--capture", "--voitures"});
    EXPECT_FALSE(kept.switched_off());
    EXPECT_TRUE(kept.frozen());
}

TEST(TrafficClockTest, WeekdaysRunFromMondayZero) {
    EXPECT_EQ(TrafficCars::weekday_of(2026, 12, 28), 0);  // a Monday
    EXPECT_EQ(TrafficCars::weekday_of(2026, 12, 31), 3);
    EXPECT_EQ(TrafficCars::weekday_of(2027, 1, 3), 6);
    // The leap day, a Thursday, checks that February is counted right in a leap year.
    EXPECT_EQ(TrafficCars::weekday_of(2024, 2, 29), 3);
}

TEST(TrafficHeightsTest, ProvisionalHeightsAreMeasuredAgainOnceLoaded) {
    bool loaded = false;
    int asked = 0;
    // The three callbacks give the ground height, the deck height and whether the ground there is
    // loaded. Both height callbacks count their calls, so `asked` tells a fresh measurement from a
    // kept one.
    TrafficHeights h({[&](glm::dvec2) { ++asked; return loaded ? 5.0 : 1.0; },
                      [&](glm::dvec2, double) { ++asked; return 9.0; },
                      [&](glm::dvec2) { return loaded; }});
    EXPECT_FLOAT_EQ(h.at({0.5F, 0.5F}, false), 1.0F);
    EXPECT_FLOAT_EQ(h.at({1.5F, 1.9F}, false), 1.0F);  // the same 2 m cell, provisional
    EXPECT_EQ(asked, 1);
    loaded = true;
    // The provisional 1.0 is dropped now that the ground is loaded, which makes the second call.
    // The deck makes the third, and the last line is answered from what was kept.
    EXPECT_FLOAT_EQ(h.at({0.5F, 0.5F}, false), 5.0F);
    EXPECT_FLOAT_EQ(h.at({0.5F, 0.5F}, true), 9.0F);   // the deck of the same cell is its own
    EXPECT_FLOAT_EQ(h.at({0.5F, 0.5F}, false), 5.0F);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(h.exact_count(), 2u);
}

TEST(TrafficHornTest, TheHornIsMonoPcmOfTheRightLength) {
    const std::vector<uint8_t> bytes = TrafficSound::horn_bytes();
    // 9922 samples of two bytes each; at 22050 Hz that is about 0.45 s.
    ASSERT_EQ(bytes.size(), 2u * 9922u);
    // Two zero bytes make a first sample of 0 in either byte order, so the sound starts from
    // silence.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    int loudest = 0;
    for (const int16_t s : TrafficSound::horn_samples()) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    // The peak stays below the 16-bit limit of 32767, yet well above a whisper.
    EXPECT_LE(loudest, 30000);
    EXPECT_GT(loudest, 10000);
    ASSERT_NE(TrafficSound::horn(), nullptr);
    EXPECT_EQ(TrafficSound::horn()->channels(), 1);
    EXPECT_EQ(TrafficSound::horn()->rate(), 22050);
    // Both calls must return the same clip, not an equal copy.
    EXPECT_EQ(TrafficSound::horn(), TrafficSound::horn());
}

TEST(TrafficHornTest, OneHornAtATimeAndNoneBeforeSetUp) {
    TrafficAudio audio;
    EXPECT_FALSE(audio.honk({0.0F, 0.0F, 0.0F}));  // no voice yet
    audio.setup(TrafficAudio::voices_for("ultra"), 50.0F);
    EXPECT_EQ(audio.voices(), 4);
    EXPECT_TRUE(audio.honk({10.0F, 2.0F, 0.0F}));
    // The refusal does not depend on free voices: four exist and one sounds at most.
    EXPECT_FALSE(audio.honk({20.0F, 2.0F, 0.0F}));  // still sounding
    audio.stop_all();
    EXPECT_TRUE(audio.honk({20.0F, 2.0F, 0.0F}));
    // An unknown preset gets the same three voices as "moyen".
    for (const auto& [preset, voices] : {std::pair{"tres_bas", 1}, {"mobile", 2}, {"moyen", 3}, {"inconnu", 3}}) {
        EXPECT_EQ(TrafficAudio::voices_for(preset), voices) << preset;
    }
}

TEST(CameraViewTest, PointsOutsideTheViewByMoreThanTheMarginAreHidden) {
    // Looking north (-z) from the origin, 1 m up.
    glm::mat4 cam(1.0F);
    // The fourth column holds the translation; the rest stays identity, which looks along -z.
    cam[3] = glm::vec4(0.0F, 1.0F, 0.0F, 1.0F);
    const CameraView view(cam, engine::render::CameraSettings{}, 16.0F / 9.0F);
    EXPECT_FALSE(TrafficCars::is_hidden_from(&view, 320.0F, {0.0F, 1.0F, -50.0F}));
    EXPECT_TRUE(TrafficCars::is_hidden_from(&view, 320.0F, {0.0F, 1.0F, -321.0F}));  // beyond far
    EXPECT_TRUE(TrafficCars::is_hidden_from(&view, 320.0F, {0.0F, 1.0F, 20.0F}));    // behind
    EXPECT_FALSE(TrafficCars::is_hidden_from(&view, 320.0F, {0.0F, 1.0F, 2.0F}));    // just behind, within 3.5 m
    // Without a view everything counts as hidden, even this point 5 m straight ahead.
    EXPECT_TRUE(TrafficCars::is_hidden_from(nullptr, 320.0F, {0.0F, 1.0F, -5.0F}));
}

// A traffic node in a scene tree with a physics world, given a simulation over the test town.
class TrafficNodeTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        engine::World3D::install(nullptr, &world_);
        town_.emplace();
        start(town_->file);
        node_ = tree_.root()->add(std::make_unique<TrafficCars>());
        auto owned = std::make_unique<TrafficRoutedSim>(graph, nullptr, 1);
        // Taken before the move below, which hands ownership to the node; the pointer is good only
        // while the node keeps this simulation.
        raw_ = owned.get();
        node_->adopt_sim(graph, std::move(owned));
    }
    void TearDown() override {
        tree_.root()->remove_child(node_);
        // The world is a member of the fixture and dies with it, so it must not stay installed for
        // the next test.
        engine::World3D::install(nullptr, nullptr);
        engine::log::clear_sink();
        TrafficTest::TearDown();
    }
    // A posed car on the street W -> C at `d` m from the camera at the origin.
    TrafficCar& car_at_distance(float d, int model = 0) {
        // The car is added near the start of the street and posed there, then only its pose is
        // moved to x = -d. Calling update_pose() again puts it back on its lane and loses the
        // chosen distance.
        const int e = edge({-100, 0}, {0, 0});
        TrafficCar& c = raw_->add_car(e, 1.0F, 0, 0.0F, model);
        raw_->update_pose(c);
        c.pos = glm::vec3(-d, 0.0F, 0.0F);
        c.xform[3] = glm::vec4(c.pos, 1.0F);
        return c;
    }

    std::optional<Town> town_;  // made once the ground fixture has set the reference
    engine::physics::PhysicsWorld world_;
    // Declared after the world and the town, so it is destroyed before them.
    engine::SceneTree tree_;
    TrafficCars* node_ = nullptr;
    // Not owned: the node holds the simulation.
    TrafficRoutedSim* raw_ = nullptr;
};

TEST_F(TrafficNodeTest, DistanceAloneChoosesTheTier) {
    node_->apply_quality("moyen");
    struct Case {
        float d;
        int tier;  // -1 not drawn
    };
    // The pairs sit on the limits: 50 m is already the middle tier, 149.9 m still is, 150 m starts
    // the far one, and 320 m is the last distance drawn.
    const Case cases[] = {{10.0F, 0}, {50.0F, 1}, {149.9F, 1}, {150.0F, 2}, {320.0F, 2}, {320.5F, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        TrafficCar& car = car_at_distance(c.d);
        node_->draw(glm::vec3(0.0F));
        const auto& counts = node_->visible_counts();
        for (int t = 0; t < 3; ++t) EXPECT_EQ(counts[t], t == c.tier ? 1 : 0);
        // Removed at once, so the next case again counts a single car.
        raw_->remove_car(car);
    }
    // A car without a pose is not drawn.
    TrafficCar& unposed = car_at_distance(10.0F);
    unposed.pose_valid = false;
    node_->draw(glm::vec3(0.0F));
    EXPECT_EQ(node_->visible_counts()[0], 0);
}

// A real car standing in a lane takes the lane points within 10 m from the spawn; the traffic's
// own pooled bodies do not.
TEST_F(TrafficNodeTest, ARealCarTakesTheLanePointsAroundItFromTheSpawn) {
    // A plain node is enough, because membership of the group decides, not the type.
    auto* parked = tree_.root()->emplace_child<engine::Node3D>("VoitureLaissee");
    parked->add_to_group(DrivableCar::GROUP);
    parked->set_position({40.0F, 0.0F, 3.0F});
    const float clear = TrafficSim::SPAWN_CAR_CLEAR;
    // The second coordinate of the flat point is the world's z, so these two lie 0.9 and 1.1 times
    // the clearance from the car.
    EXPECT_TRUE(TrafficCars::real_car_near(tree_, {40.0F, 3.0F + 0.9F * clear}, clear));
    EXPECT_FALSE(TrafficCars::real_car_near(tree_, {40.0F, 3.0F + 1.1F * clear}, clear));
    parked->remove_from_group(DrivableCar::GROUP);
    EXPECT_FALSE(TrafficCars::real_car_near(tree_, {40.0F, 3.0F}, clear));
    // The node's spawn asks it.
    parked->add_to_group(DrivableCar::GROUP);
    ASSERT_TRUE(node_->spawn_tests().occupied);
    // 2 m from the parked car, then about 27 m.
    EXPECT_TRUE(node_->spawn_tests().occupied({38.0F, 3.0F}));
    EXPECT_FALSE(node_->spawn_tests().occupied({38.0F, 30.0F}));
}

TEST_F(TrafficNodeTest, RoomGrowsToTheCarsAndEmptyMeshesHide) {
    // Forty cars of model 3, from 5 m to 24.5 m, all near enough for the first tier.
    for (int i = 0; i < 40; ++i) car_at_distance(5.0F + i * 0.5F, 3);
    node_->draw(glm::vec3(0.0F));
    const CarInstances& near3 = *node_->drawing().meshes()[3];
    EXPECT_EQ(near3.count(), 40);
    // Room is more than the count: 16 places are spare after growing for 40 cars.
    EXPECT_EQ(near3.room(), 56);
    EXPECT_TRUE(near3.visible());
    EXPECT_FALSE(node_->drawing().meshes()[0]->visible());
    EXPECT_LE(node_->drawing().meshes_drawn(), TrafficDrawing::MESH_COUNT);
}

TEST_F(TrafficNodeTest, BodiesCollideOnlyInRangeAndGoBackToThePool) {
    node_->apply_quality("moyen");
    TrafficCar& close = car_at_distance(20.0F, 1);
    // This name hides the fixture's edge() for the rest of the test.
    TrafficCar& edge = car_at_distance(50.0F, 2);
    TrafficBodies& bodies = *node_->bodies();
    const int pool = bodies.created();
    bodies.place(*raw_, glm::vec3(0.0F), node_->ranges().collide);
    // Both cars get a body; the range only decides whether it collides.
    ASSERT_EQ(bodies.assigned(), 2);
    TrafficBody* near_body = bodies.body_of(close.id);
    ASSERT_NE(near_body, nullptr);
    EXPECT_EQ(near_body->layer(), engine::physics::layer_bit(1));
    EXPECT_EQ(bodies.body_of(edge.id)->layer(), engine::physics::NO_LAYERS);  // at the range itself
    EXPECT_EQ(near_body->name(), engine::format("Voiture_%d", close.id));
    EXPECT_EQ(node_->car_of_body(near_body), &close);
    // Copied now, since the car must not be read after its removal.
    const int close_id = close.id;
    raw_->remove_car(close);
    // Gives the body back: parked far off, on no layer and no longer leading to a car, so marking
    // it does nothing.
    node_->_release_removed();
    EXPECT_EQ(bodies.assigned(), 1);
    EXPECT_EQ(near_body->global_transform().origin, TrafficBody::PARKED_AWAY);
    EXPECT_EQ(near_body->layer(), engine::physics::NO_LAYERS);
    EXPECT_EQ(node_->car_of_body(near_body), nullptr);
    EXPECT_FALSE(node_->mark_in_way(near_body));
    // The next new car takes the same body under its own name.
    TrafficCar& next = car_at_distance(10.0F, 4);
    bodies.place(*raw_, glm::vec3(0.0F), node_->ranges().collide);
    EXPECT_EQ(bodies.body_of(next.id), near_body);
    // Bodies are reused, car ids are not.
    EXPECT_NE(next.id, close_id);
    EXPECT_EQ(bodies.created(), pool);  // grown at set-up: none made since
    EXPECT_TRUE(node_->mark_in_way(near_body));
}

TEST_F(TrafficNodeTest, ClearingAroundRemovesCarsStrictlyWithinTheRadius) {
    car_at_distance(5.0F);
    car_at_distance(15.0F);
    car_at_distance(30.0F);
    EXPECT_EQ(TrafficClearAround::run(node_, glm::vec3(0.0F), 0.0F), 0);
    // The car at exactly 15 m stays, so only the one at 5 m goes and two are left.
    EXPECT_EQ(TrafficClearAround::run(node_, glm::vec3(0.0F), 15.0F), 1);
    EXPECT_EQ(node_->active_count(), 2);
    EXPECT_EQ(TrafficClearAround::run(nullptr, glm::vec3(0.0F), 100.0F), 0);
}

TEST_F(TrafficNodeTest, ForcedHourSetsTheWeekdayAndSwitchingOffHidesTheBodies) {
    node_->set_forced_hour(8.25);
    // The forced hour takes effect here: 8.25 is a quarter past eight, and the weekday becomes 1,
    // a Tuesday.
    node_->_update_clock();
    EXPECT_FLOAT_EQ(node_->hour(), 8.25F);
    EXPECT_EQ(node_->weekday(), 1);
    EXPECT_EQ(node_->budget(), 110);  // the morning peak of a working day, "moyen"
    TrafficCar& c = car_at_distance(10.0F);
    node_->bodies()->place(*raw_, glm::vec3(0.0F), node_->ranges().collide);
    TrafficBody* body = node_->bodies()->body_of(c.id);
    node_->set_enabled(false);
    EXPECT_FALSE(body->is_visible());
    EXPECT_EQ(body->layer(), engine::physics::NO_LAYERS);
    node_->set_enabled(true);
    // Enabling alone is not relied on; place() shows the body and restores its layer.
    node_->bodies()->place(*raw_, glm::vec3(0.0F), node_->ranges().collide);
    EXPECT_TRUE(body->is_visible());
    EXPECT_EQ(body->layer(), engine::physics::layer_bit(1));
}

TEST_F(TrafficNodeTest, RoutedCarsArePinnedPosedAndGoneOnceRemoved) {
    const int e = edge({-100, 0}, {0, 0});
    node_->set_enabled(false);
    // Refused while the traffic is off, and nothing is left behind in the simulation.
    EXPECT_EQ(TrafficRoutedCars::add(node_, e, 20.0F), nullptr);
    EXPECT_EQ(node_->active_count(), 0);
    node_->set_enabled(true);
    EXPECT_EQ(TrafficRoutedCars::add(node_, 99999, 20.0F), nullptr);
    // The last argument is the model, which is why the size is compared with box_size(2).
    TrafficCar* car = TrafficRoutedCars::add(node_, e, 20.0F, 5, 2);
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->pose_valid);
    EXPECT_TRUE(raw_->is_pinned(*car));
    EXPECT_EQ(TrafficRoutedCars::size_of(node_, car), node_->box_size(2));
    EXPECT_EQ(TrafficRoutedCars::size_of(node_, nullptr), TrafficRoutedCars::DEFAULT_SIZE);
    EXPECT_TRUE(TrafficRoutedCars::has(node_, car));
    node_->bodies()->place(*raw_, glm::vec3(0.0F), node_->ranges().collide);
    EXPECT_EQ(node_->bodies()->assigned(), 1);
    // The body goes back within this call, without a separate _release_removed(). The pointer is
    // used afterwards only to ask whether the car still exists.
    TrafficRoutedCars::remove(node_, car);
    EXPECT_FALSE(TrafficRoutedCars::has(node_, car));
    EXPECT_EQ(node_->bodies()->assigned(), 0);
    EXPECT_FALSE(TrafficRoutedCars::spawn_free(nullptr, e, 20.0F));
}

// A pedestrian standing where the test puts it, counting the requests it gets.
struct StandingPedestrian : DodgingPedestrian {
    glm::vec3 at{0.0F};
    float speed = 0.0F;
    // Only a view: the text it is given has to outlive the pedestrian, as a literal does.
    std::string_view reason;
    int asked = 0;
    [[nodiscard]] glm::vec3 dodge_position() const override { return at; }
    [[nodiscard]] float ground_speed() const override { return speed; }
    [[nodiscard]] std::string_view wait_reason() const override { return reason; }
    [[nodiscard]] bool dodge_visible() const override { return true; }
    void dodge(const engine::Node3D&, float clearance) override {
        EXPECT_FLOAT_EQ(clearance, TrafficStepAside::CLEAR);
        ++asked;
    }
};

TEST_F(TrafficNodeTest, HeldCarsAskOnlyTheStandingPedestriansJustAhead) {
    // The time of the last run is shared between tests, so it is reset first.
    TrafficStepAside::clear();
    TrafficCar& car = car_at_distance(20.0F);
    // Back on its lane, so the front point and heading used below match the pose.
    raw_->update_pose(car);
    const glm::vec2 front = raw_->front_point(car);
    const glm::vec2 h = raw_->heading(car);
    // A quarter turn of the heading: facing east (1, 0) gives (0, 1), which is +z, south.
    const glm::vec2 right(-h.y, h.x);
    const auto place = [&](float ahead, float side) {
        const glm::vec2 p = front + h * ahead + right * side;
        return glm::vec3(p.x, car.pos.y, p.y);
    };
    // Only the first should be asked. Each of the others fails on one point: 4.5 m is too far
    // ahead, 1.8 m too far to the side, one has a reason to wait, and one moves at 0.5.
    StandingPedestrian asked, too_far, too_wide, seated, walking;
    asked.at = place(3.0F, 1.0F);
    too_far.at = place(4.5F, 0.0F);
    too_wide.at = place(2.0F, 1.8F);
    seated.at = place(2.0F, 0.0F);
    seated.reason = "seat";
    walking.at = place(2.0F, -0.5F);
    walking.speed = 0.5F;
    std::vector<DodgingPedestrian*> npcs{&asked, &too_far, &too_wide, &seated, &walking};
    engine::Node3D body("Voiture");
    const auto body_of = [&](const TrafficCar&) -> const engine::Node3D* { return &body; };
    car.v = 0.0F;
    // Just under the four seconds a car must have been held.
    car.stuck = 3.9F;
    EXPECT_EQ(TrafficStepAside::run(*raw_, npcs, body_of), 0);
    // Both runs happen at the same simulation time, so the pause is reset and the result depends
    // on `stuck` alone.
    TrafficStepAside::clear();
    car.stuck = 4.0F;
    EXPECT_EQ(TrafficStepAside::run(*raw_, npcs, body_of), 1);
    EXPECT_EQ(asked.asked, 1);
    EXPECT_EQ(too_far.asked + too_wide.asked + seated.asked + walking.asked, 0);
    // A run within half a second of simulation time of the last one asks nothing.
    const auto again_after = [&](double seconds) {
        // Stepping can move the car and change its speed and held time, so these are set again and
        // the pedestrian is put 3 m ahead of the new front.
        raw_->step(seconds, glm::vec3(0.0F));
        car.stuck = 5.0F;
        car.v = 0.0F;
        raw_->update_pose(car);
        const glm::vec2 f = raw_->front_point(car) + raw_->heading(car) * 3.0F;
        asked.at = glm::vec3(f.x, car.pos.y, f.y);
        return TrafficStepAside::run(*raw_, std::span<DodgingPedestrian* const>(&npcs[0], 1), body_of);
    };
    EXPECT_EQ(again_after(0.3), 0);
    // 0.6 s after the run that asked. The silent run at 0.3 s did not restart the pause, or this
    // one would be refused too.
    EXPECT_EQ(again_after(0.3), 1);
}

}  // namespace
}  // namespace game
