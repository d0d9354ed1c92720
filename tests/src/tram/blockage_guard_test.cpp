// The blockage guard: held vehicles, their chains of causes, the honks, the flags, the tows and
// the deadlock parking, first on stand-in vehicles over a real junction traffic, then on the
// tram network's own trams stopped by the player.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/tram/blockage_guard.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_traffic.h"
#include "src/tram/tram_vehicle.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

constexpr double TICK = 1.0 / 60.0;

// A polyline through the corners, with points every 5 m.
std::shared_ptr<TramLine> polyline(std::vector<glm::dvec2> corners, std::string ref) {
    auto line = std::make_shared<TramLine>();
    double s = 0.0;
    auto add = [&](glm::dvec2 p) {
        if (!line->points.empty()) {
            const glm::vec3 last = line->points.back();
            s += glm::length(p - glm::dvec2(last.x, last.z));
        }
        line->points.emplace_back(static_cast<float>(p.x), 0.0f, static_cast<float>(p.y));
        line->distances.push_back(static_cast<float>(s));
    };
    add(corners[0]);
    for (size_t i = 1; i < corners.size(); ++i) {
        const glm::dvec2 a = corners[i - 1];
        const glm::dvec2 b = corners[i];
        const int n = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / 5.0)));
        for (int k = 1; k <= n; ++k) add(a + (b - a) * (static_cast<double>(k) / n));
    }
    const auto segments = line->points.size() - 1;
    line->structures.assign(segments, TramLine::GROUND);
    line->osm_structures = line->structures;
    line->surfaces.assign(segments, TramLine::CONCRETE);
    line->layers.assign(segments, 0);
    line->terminal_stops = {{"Départ", 0.0}, {"Terminus", s}};
    line->ref = ref;
    line->relation = "r" + ref;
    line->name = "Ligne " + ref;
    return line;
}

// A vehicle standing on its line: a body without sections, its speed and state set by the test.
class StandingVehicle : public engine::Node3D, public GuidedVehicle {
public:
    StandingVehicle(std::string name, int line, double head) : Node3D(std::move(name)), line_(line), head_(head) {}
    [[nodiscard]] int line() const override { return line_; }
    [[nodiscard]] bool parked() const override { return parked_; }
    [[nodiscard]] double head_distance() const override { return head_; }
    [[nodiscard]] double tail_distance() const override { return head_ - TramTraffic::VEHICLE_LENGTH; }
    [[nodiscard]] double speed() const override { return speed_; }
    [[nodiscard]] bool is_stopped_at_platform() const override { return state_ == TramMotionState::DWELLING; }
    [[nodiscard]] TramMotionState motion_state() const override { return state_; }
    [[nodiscard]] std::string_view vehicle_name() const override { return name(); }
    [[nodiscard]] engine::ObjectRef<engine::Node> blocker() const override { return blocker_; }

    double speed_ = 0.0;
    TramMotionState state_ = TramMotionState::BRAKING;
    bool parked_ = false;
    engine::ObjectRef<engine::Node> blocker_;

private:
    int line_;
    double head_;
};

// A car left on the track: nobody in it unless the test says so.
class LeftCar : public engine::Node3D, public DrivableCar {
public:
    explicit LeftCar(std::string name) : Node3D(std::move(name)) { add_to_group(DrivableCar::GROUP); }
    [[nodiscard]] bool is_occupied() const override { return occupied; }
    void set_driver(engine::Node3D* /*driver*/) override {}
    void place_at(glm::dvec3 position, double yaw) override {
        set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(yaw)), glm::vec3(position)});
        ++placed;
    }
    bool occupied = false;
    int placed = 0;
};

// A network of stand-in vehicles over a real junction traffic; what it parks is noted.
class StandInNetwork : public engine::Node3D, public GuardedNetwork {
public:
    StandInNetwork() : Node3D("Network") {}
    [[nodiscard]] std::span<const GuidedVehicle* const> guard_vehicles() const override { return vehicles; }
    [[nodiscard]] std::span<const std::shared_ptr<TramLine>> guard_lines() const override { return lines; }
    void guard_park(const GuidedVehicle& v) override {
        auto& s = const_cast<StandingVehicle&>(dynamic_cast<const StandingVehicle&>(v));
        s.parked_ = true;
        parked.push_back(&v);
    }
    [[nodiscard]] TramTraffic& guard_traffic() override { return traffic; }
    [[nodiscard]] engine::Node3D& guard_node() override { return *this; }

    void set_lines(std::vector<std::shared_ptr<TramLine>> l) {
        lines = std::move(l);
        traffic.analyze({lines.begin(), lines.end()});
    }
    StandingVehicle* add(std::string name, int line, double head) {
        auto* v = emplace_child<StandingVehicle>(std::move(name), line, head);
        vehicles.push_back(v);
        traffic.refresh(vehicles);
        return v;
    }

    std::vector<std::shared_ptr<TramLine>> lines;
    std::vector<const GuidedVehicle*> vehicles;
    std::vector<const GuidedVehicle*> parked;
    TramTraffic traffic;
};

class BlockageGuardTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        network = tree->root()->emplace_child<StandInNetwork>();
        guard = std::make_unique<BlockageGuard>(*network);
        guard->hidden = [this](glm::dvec3) { return hidden; };
        guard->honk = [this](const GuidedVehicle& v) { honked.push_back(&v); };
        guard->mark_car = [this](engine::Node& car) {
            flagged.push_back(&car);
            return true;
        };
    }
    void TearDown() override {
        guard.reset();
        tree.reset();
        NullRendererTest::TearDown();
    }
    // `seconds` of inspections.
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / TICK)); ++i) guard->update(TICK);
    }
    // A car standing on line 0 at x, in the scene.
    LeftCar* car_at(double x, double z = 0.3) {
        auto* car = tree->root()->emplace_child<LeftCar>("VoitureLaissee");
        car->set_position({static_cast<float>(x), 0.0f, static_cast<float>(z)});
        return car;
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    StandInNetwork* network = nullptr;
    std::unique_ptr<BlockageGuard> guard;
    bool hidden = true;
    std::vector<const GuidedVehicle*> honked;
    std::vector<engine::Node*> flagged;
};

TEST_F(BlockageGuardTest, OnlyAVehicleStandingStillAwayFromAStopIsHeld) {
    network->set_lines({polyline({{0, 0}, {600, 0}}, "1")});
    StandingVehicle* v = network->add("Rame", 0, 200.0);
    struct Case {
        double speed;
        TramMotionState state;
        bool held;
    };
    for (const Case c : {Case{0.0, TramMotionState::BRAKING, true}, Case{0.04, TramMotionState::RUNNING, true},
                         Case{0.06, TramMotionState::BRAKING, false}, Case{0.0, TramMotionState::DWELLING, false},
                         Case{0.0, TramMotionState::FINISHED, false}}) {
        v->speed_ = c.speed;
        v->state_ = c.state;
        run(2.0);
        EXPECT_EQ(guard->held_time(*v) > 0.0, c.held) << c.speed << " " << GuidedVehicle::state_name(c.state);
        if (!c.held) {
            EXPECT_EQ(guard->cause_text(*v), "");
        }
    }
    // The record starts again from nothing after the vehicle moved.
    v->speed_ = 0.0;
    v->state_ = TramMotionState::BRAKING;
    run(1.0);
    EXPECT_NEAR(guard->held_time(*v), 1.0, 1e-9);
}

TEST_F(BlockageGuardTest, TheBlockerGivesTheKind) {
    engine::Node3D player("Joueur");
    player.add_to_group("player");
    engine::Node3D traffic_car("Voiture_12");
    traffic_car.set_meta("traffic_car", 12);
    LeftCar loose("Citadine");
    LeftCar driven("Berline");
    driven.occupied = true;
    engine::Node3D walker("Pieton");
    EXPECT_EQ(BlockageGuard::kind_of(player), "player");
    EXPECT_EQ(BlockageGuard::kind_of(traffic_car), "car");
    EXPECT_EQ(BlockageGuard::kind_of(loose), "loose");
    EXPECT_EQ(BlockageGuard::kind_of(driven), "player");
    EXPECT_EQ(BlockageGuard::kind_of(walker), "other");
}

TEST_F(BlockageGuardTest, TwoTramsBehindALooseCarShareItsCauseAndOnlyTheFirstActs) {
    network->set_lines({polyline({{0, 0}, {600, 0}}, "1")});
    LeftCar* car = car_at(310.0);
    StandingVehicle* first = network->add("Premiere", 0, 300.0);
    StandingVehicle* second = network->add("Seconde", 0, 250.0);
    first->blocker_ = engine::ObjectRef<engine::Node>(car);
    hidden = false;
    run(3.0);
    EXPECT_EQ(guard->cause_text(*first), "loose (VoitureLaissee)");
    EXPECT_EQ(guard->cause_text(*second), "loose (VoitureLaissee)");
    const BlockageCause cause = guard->cause_of(*second);
    EXPECT_EQ(cause.kind, "loose");
    EXPECT_EQ(cause.root, first);
    EXPECT_EQ(cause.node.get(), car);
    ASSERT_EQ(honked.size(), 1u);
    EXPECT_EQ(honked[0], first);

    // In view the car stays, long after the tow delay.
    run(100.0);
    EXPECT_EQ(car->placed, 0);
    EXPECT_EQ(guard->stat("towed"), 0);
    EXPECT_TRUE(network->parked.empty());
    for (const GuidedVehicle* v : honked) EXPECT_EQ(v, first);
    EXPECT_EQ(guard->stat("honks"), static_cast<int>(honked.size()));

    // Out of sight it goes beside the track, facing along it, and the queue is free.
    hidden = true;
    run(0.5);
    EXPECT_EQ(guard->stat("towed"), 1);
    EXPECT_EQ(car->placed, 1);
    const glm::vec3 at = car->global_position();
    EXPECT_NEAR(at.z, 4.5f, 1e-4f);
    EXPECT_NEAR(at.x, 310.0f, 1e-3f);
    EXPECT_NEAR(at.y, 0.3f, 1e-4f);
    EXPECT_NEAR(std::abs(car->global_transform().basis[2].x), 1.0f, 1e-4f);
    EXPECT_TRUE(network->parked.empty());
}

TEST_F(BlockageGuardTest, ALooseCarIsTowedOnlyAfterThirtySecondsOfWait) {
    network->set_lines({polyline({{0, 0}, {600, 0}}, "1")});
    LeftCar* car = car_at(310.0, -0.4);
    StandingVehicle* first = network->add("Premiere", 0, 300.0);
    first->blocker_ = engine::ObjectRef<engine::Node>(car);
    run(29.5);
    EXPECT_EQ(car->placed, 0);
    run(0.5);
    EXPECT_EQ(car->placed, 1);
    // On its own side of the track.
    EXPECT_NEAR(car->global_position().z, -4.5f, 1e-4f);
}

TEST_F(BlockageGuardTest, ATrafficCarIsFlaggedAtEveryInspectionAndNeverMoved) {
    network->set_lines({polyline({{0, 0}, {600, 0}}, "1")});
    auto* car = tree->root()->emplace_child<engine::Node3D>("Voiture_3");
    car->set_meta("traffic_car", 3);
    car->set_position({310.0f, 0.0f, 0.0f});
    StandingVehicle* first = network->add("Premiere", 0, 300.0);
    first->blocker_ = engine::ObjectRef<engine::Node>(car);
    run(5.0);
    EXPECT_EQ(flagged.size(), 10u);
    EXPECT_EQ(guard->stat("cars_signalled"), 10);
    EXPECT_EQ(guard->stat("honks"), 1);
    EXPECT_EQ(guard->cause_text(*first), "car (Voiture_3)");
    EXPECT_FLOAT_EQ(car->global_position().z, 0.0f);
}

TEST_F(BlockageGuardTest, WithNoRoomBesideTheTrackACarOfItsOwnerStaysAndIsNeverFreed) {
    // Tracks every 5 m: every offset lies within 3.2 m of one of them.
    std::vector<std::shared_ptr<TramLine>> lines;
    for (int k = -2; k <= 2; ++k) lines.push_back(polyline({{0, 5.0 * k}, {600, 5.0 * k}}, std::to_string(k + 3)));
    network->set_lines(lines);
    EXPECT_FALSE(guard->side_spot({310.0, 0.0, 0.3}).has_value());
    LeftCar* car = car_at(310.0);
    const engine::ObjectRef<LeftCar> ref(car);
    guard->tow(*car);
    tree->iteration(TICK);  // a freed node would be gone at the end of the frame
    ASSERT_TRUE(ref.alive());
    EXPECT_EQ(car->placed, 0);
    EXPECT_FLOAT_EQ(car->global_position().x, 310.0f);
    EXPECT_EQ(guard->stat("removed"), 0);
    EXPECT_EQ(guard->stat("towed"), 0);
}

TEST_F(BlockageGuardTest, AnOccupiedCarIsNeitherTowedNorTheReasonToPark) {
    network->set_lines({polyline({{0, 0}, {600, 0}}, "1")});
    LeftCar* car = car_at(310.0);
    car->occupied = true;
    StandingVehicle* first = network->add("Premiere", 0, 300.0);
    first->blocker_ = engine::ObjectRef<engine::Node>(car);
    guard->tow(*car);
    run(200.0);
    EXPECT_EQ(guard->cause_text(*first), "player (VoitureLaissee)");
    EXPECT_EQ(car->placed, 0);
    EXPECT_TRUE(network->parked.empty());
    EXPECT_EQ(guard->stat("parked"), 0);
}

TEST_F(BlockageGuardTest, SideSpotsKeepClearOfEveryLine) {
    // Two tracks 6 m apart: 4.5, 6 and 8 m on the car's side stand too close to the other track,
    // 10 m is 4 m from it.
    network->set_lines({polyline({{0, 0}, {600, 0}}, "1"), polyline({{600, 6}, {0, 6}}, "1")});
    const auto spot = guard->side_spot({300.0, 0.0, 1.0});
    ASSERT_TRUE(spot.has_value());
    EXPECT_NEAR(spot->z, 10.0, 1e-6);
    const auto beyond = guard->side_spot({300.0, 0.0, 7.0});
    ASSERT_TRUE(beyond.has_value());
    EXPECT_NEAR(beyond->z, 10.5, 1e-6);  // nearest line is the second, its far side
}

// The guard's own test of sight, without the hook: a camera 2 m up at (10, 2, 20) looking along
// −z, vertical field of view 75°. Within 320 m and no more than 4 m outside the view volume a
// point counts as seen; the cases sit just either side of each bound, measured from the near plane
// behind the camera and from the top plane ahead of it (which the screen's shape leaves alone).
TEST_F(BlockageGuardTest, APointIsHiddenBeyond320MetresOrMoreThan4MetresOutsideTheView) {
    const glm::dvec3 eye(10.0, 2.0, 20.0);
    auto* camera = tree->root()->emplace_child<engine::Camera3D>();
    camera->set_global_transform({engine::Transform3D::yaw_basis(0.0f), glm::vec3(eye)});
    const double near = camera->settings().near;
    const double half_v = camera->settings().fov * M_PI / 360.0;
    // `outside` m above the top plane of the view, 100 m ahead.
    const auto above_top = [&](double outside) {
        const double ahead = 100.0;
        return eye + glm::dvec3(0.0, (outside + ahead * std::sin(half_v)) / std::cos(half_v), -ahead);
    };
    struct Case {
        const char* name;
        glm::dvec3 p;
        bool hidden;
    };
    const Case cases[] = {
        {"319 m ahead", eye + glm::dvec3(0.0, 0.0, -319.0), false},
        {"321 m ahead", eye + glm::dvec3(0.0, 0.0, -321.0), true},
        {"3.9 m behind the near plane", eye + glm::dvec3(0.0, 0.0, 3.9 - near), false},
        {"4.1 m behind the near plane", eye + glm::dvec3(0.0, 0.0, 4.1 - near), true},
        {"3.9 m above the view", above_top(3.9), false},
        {"4.1 m above the view", above_top(4.1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlockageGuard::hidden_from(camera, c.p), c.hidden);
    }
    EXPECT_TRUE(BlockageGuard::hidden_from(nullptr, eye + glm::dvec3(0.0, 0.0, -10.0))) << "no camera: hidden";
}

// Line 1 runs east along z = 0; line 2 crosses it northward at x = 100, runs east at z = 50 and
// crosses it southward at x = 500: two junctions 400 m apart.
class BlockageCycleTest : public BlockageGuardTest {
protected:
    void SetUp() override {
        BlockageGuardTest::SetUp();
        network->set_lines({polyline({{0, 0}, {600, 0}}, "1"), polyline({{100, -200}, {100, 50}, {500, 50}, {500, -200}}, "2")});
        ASSERT_EQ(network->traffic.clusters.size(), 2u);
    }
    // The cluster whose span on line 1 lies near `x`.
    JunctionCluster& cluster_near(double x) {
        for (JunctionCluster& c : network->traffic.clusters) {
            if (std::abs(c.spans.at(0).first - x) < 20.0) return c;
        }
        return network->traffic.clusters[0];
    }
};

TEST_F(BlockageCycleTest, VehiclesWaitingOnEachOtherFormACycleAndTheFirstIsParkedAfterTwoMinutesHidden) {
    // a, past the first junction, waits for the second, held by b; b waits for the first, held by a.
    StandingVehicle* a = network->add("A", 0, 490.0);
    StandingVehicle* b = network->add("B", 1, 190.0);
    cluster_near(100.0).holders = {a};
    cluster_near(500.0).holders = {b};
    const BlockageCause ca = guard->cause_of(*a);
    EXPECT_EQ(ca.kind, "cycle");
    EXPECT_EQ(ca.root, a);
    EXPECT_EQ(guard->cause_of(*b).root, b);

    hidden = false;
    run(10.0);
    EXPECT_EQ(guard->stat("cycles"), 2 * 20);
    EXPECT_TRUE(honked.empty());
    run(200.0);
    EXPECT_TRUE(network->parked.empty());  // in view

    hidden = true;
    run(0.5);
    ASSERT_EQ(network->parked.size(), 1u);
    EXPECT_EQ(network->parked[0], a);
    EXPECT_EQ(guard->stat("parked"), 1);
    EXPECT_EQ(guard->cause_text(*a), "");
    // The inspection ended with the parking: b was not handled in it.
    EXPECT_EQ(guard->stat("cycles"), 2 * 420 + 1);
}

TEST_F(BlockageCycleTest, BehindAJunctionHeldByAMovingVehicleTheCauseIsWaitAndTheHeadIsParkedAfterTwoMinutes) {
    StandingVehicle* a = network->add("A", 0, 490.0);
    StandingVehicle* b = network->add("B", 1, 705.0);
    b->speed_ = 8.0;  // crossing
    b->state_ = TramMotionState::RUNNING;
    cluster_near(500.0).holders = {b};
    // The first inspection sets the root; two minutes with it follow.
    run(120.0);
    EXPECT_EQ(guard->cause_text(*a), "wait (A)");
    EXPECT_EQ(guard->cause_of(*a).root, a);
    EXPECT_TRUE(network->parked.empty());
    EXPECT_TRUE(honked.empty());
    run(0.5);
    ASSERT_EQ(network->parked.size(), 1u);
    EXPECT_EQ(network->parked[0], a);
}

// --- on the tram network

class BlockageGuardScene : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TramVehicle::clear_shared();
        TramNetwork::clear_track_index();
        auto n = std::make_unique<TramNetwork>();
        n->auto_setup = false;
        n->trams_per_route = 1;
        network = tree->root()->add(std::move(n));
        network->set_lines({polyline({{0, 0}, {1000, 0}}, "1")});
        network->spawn_trams();
    }
    void TearDown() override {
        tree.reset();
        TramVehicle::clear_shared();
        TramNetwork::clear_track_index();
        NullRendererTest::TearDown();
    }
    template <class F>
    bool run_until(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            tree->iteration(TICK);
        }
        return done();
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    TramNetwork* network = nullptr;
};

TEST_F(BlockageGuardScene, ATramHeldByThePlayerHonksAtThreeSecondsThenEveryTenAndIsNeverParked) {
    TramVehicle& tram = *network->trams[0];
    ASSERT_GT(tram.part_count(), 0);
    auto* player = tree->root()->emplace_child<engine::Node3D>("Joueur");
    player->add_to_group("player");
    player->set_position({static_cast<float>(tram.head_distance() + 30.0), 0.0f, 0.2f});
    // No camera: everything is out of sight, and still the tram is not parked.
    const BlockageGuard& guard = network->guard();
    ASSERT_TRUE(run_until([&] { return guard.held_time(tram) > 0.0; }, 60.0));
    ASSERT_TRUE(run_until([&] { return guard.stat("honks") == 1; }, 10.0));
    EXPECT_GE(guard.held_time(tram), BlockageGuard::HONK_AFTER - 1e-6);
    EXPECT_LT(guard.held_time(tram), BlockageGuard::HONK_AFTER + BlockageGuard::PERIOD);
    EXPECT_EQ(guard.cause_text(tram), "player (Joueur)");

    // The horn: under the network, 2 m above the front section, at the tram's pitch.
    auto* horn = dynamic_cast<BlockageHorn*>(network->find_child(BlockageGuard::HORN_NAME));
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->plays(), 1);
    EXPECT_FLOAT_EQ(horn->player().pitch(), 1.5f);
    const glm::vec3 front = tram.part_transform(0).origin;
    EXPECT_NEAR(glm::distance(horn->player().position(), front + glm::vec3(0.0f, 2.0f, 0.0f)), 0.0f, 1e-3f);

    const double first = guard.held_time(tram);
    ASSERT_TRUE(run_until([&] { return guard.stat("honks") == 2; }, 11.0));
    EXPECT_NEAR(guard.held_time(tram) - first, BlockageGuard::HONK_EVERY, BlockageGuard::PERIOD + 1e-6);
    ASSERT_TRUE(run_until([&] { return guard.held_time(tram) > 200.0; }, 200.0));
    EXPECT_EQ(guard.stat("honks"), 20);  // at 3, 13 … 193 s
    EXPECT_FALSE(tram.parked());
    EXPECT_EQ(guard.stat("parked"), 0);
    EXPECT_EQ(horn->plays(), guard.stat("honks"));
}

TEST_F(BlockageGuardScene, ATramHeldByAnAbandonedObjectOutOfSightIsParkedAndStartsAgain) {
    TramVehicle& tram = *network->trams[0];
    auto* crate = tree->root()->emplace_child<engine::Node3D>("Caisse");
    crate->add_to_group("npc");
    crate->set_position({static_cast<float>(tram.head_distance() + 30.0), 0.0f, 0.0f});
    const BlockageGuard& guard = network->guard();
    ASSERT_TRUE(run_until([&] { return guard.held_time(tram) > 0.0; }, 60.0));
    EXPECT_EQ(guard.cause_text(tram), "other (Caisse)");
    ASSERT_TRUE(run_until([&] { return guard.stat("parked") == 1; }, 125.0));
    EXPECT_EQ(guard.held_time(tram), 0.0);
    // Queued on its own line, it starts again at the line's start.
    ASSERT_TRUE(run_until([&] { return !tram.parked(); }, 2.0));
    EXPECT_LT(tram.head_distance(), 60.0);
}

}  // namespace
}  // namespace game
