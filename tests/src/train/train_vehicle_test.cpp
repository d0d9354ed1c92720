// A train: its kinds and what they are made of, freight that never boards nor stops, a hold at
// the platform, sections hidden in tunnels with the rider's kept behind the tunnel glass, and
// the levels of detail and shadows of the demo models.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/bus/bus_passengers.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/player/contracts/player_character.h"
#include "src/temps/day_night_cycle.h"
#include "src/train/train_vehicle.h"
#include "src/tram/vehicle_interior.h"
#include "tests/src/train/train_test_lines.h"
#include "tests/support/null_renderer_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

// Builds trains in a scene tree over a null renderer and checks what they report, either after
// simulated frames or straight after a call. The fixture clears the state shared by all trains
// around each test, so that one test's models, materials or window switch cannot reach the next. A
// test adds a train, connects to its signals if it needs them, puts it on a straight line with
// start_on, then ticks the tree or sets the distance and calls place itself. Tests that look at
// meshes or passengers need the generated demo city and skip themselves without it.
constexpr double TICK = 1.0 / 60.0;
using State = TramMotionState;

std::shared_ptr<TramLine> straight(double length, std::vector<TramStop> stops = {}) {
    auto line = straight_railway(length, std::move(stops));
    line->ref = "TER 1";
    line->name = "Nantes → Saint-Nazaire";
    return line;
}

// Depth-first walk that includes the starting node. The pointers are borrowed from the tree and
// hold only while those nodes live. The lambda sits in a std::function because it has to call
// itself by name.
std::vector<engine::MeshInstance3D*> meshes_of(engine::Node& n) {
    std::vector<engine::MeshInstance3D*> out;
    std::function<void(engine::Node&)> walk = [&](engine::Node& x) {
        if (auto* m = dynamic_cast<engine::MeshInstance3D*>(&x)) out.push_back(m);
        for (const auto& c : x.get_children()) walk(*c);
    };
    walk(n);
    return out;
}

// The size test comes first because the subtraction is unsigned: with a shorter `s` it would wrap
// round and substr would throw.
bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// True as soon as one shape is enabled. A null part, one that is not a static body or one without
// shapes gives false, so a false result alone does not prove that shapes were switched off; the
// tunnel test also expects true for the same parts.
bool collision_on(engine::Node3D* part) {
    auto* body = dynamic_cast<engine::StaticBody3D*>(part);
    if (!body) return false;
    for (engine::CollisionShape3D* s : body->shapes()) {
        if (s && !s->is_disabled()) return true;
    }
    return false;
}

class TrainVehicleTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TramVehicle::clear_shared();
        TrainVehicle::clear_materials();
        TrainVehicle::windows_on = true;
        VehicleInterior::clear();
        PedestrianScenes::clear();
        DayNightCycle::set_street_light_level(0.0);
    }
    void TearDown() override {
        // The tree goes first, while the shared models, the materials and the renderer its nodes
        // use still exist. The base class is torn down last, the reverse of SetUp.
        tree.reset();
        BusPassengers::reset();
        VehicleInterior::clear();
        PedestrianScenes::clear();
        TramVehicle::clear_shared();
        TrainVehicle::clear_materials();
        TrainVehicle::windows_on = true;
        NullRendererTest::TearDown();
    }
    static bool demo_models() { return std::filesystem::exists(BRUMALINE_DATA_DIR "/assets/models/train/train_regiolis.glb"); }
    // The folders are reset after the new arguments are set, and the tests call this before they
    // add a train, so that its models are looked up in the demo data.
    void use_demo_data() {
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
    }
    // The tree owns the train; the reference holds until TearDown resets the tree. Tests with
    // several trains give each its own name.
    TrainVehicle& add_train(std::string_view kind, std::string name = "Train") {
        return *tree->root()->emplace_child<TrainVehicle>(kind, std::move(name));
    }
    // Simulated time, not real time: ticks(60 * 40) is forty seconds of motion.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(TICK);
    }
    // A parameter that is unset or not a float reads as -1, so an expected "tunnel" of 0.0 passes
    // only if the train really wrote 0.0.
    float instance_float(engine::MeshInstance3D& m, std::string_view name) {
        const engine::render::ShaderValue* v = server->instance_get_shader_parameter(m.instance_id_in_renderer(), name);
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : -1.0f;
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

TEST_F(TrainVehicleTest, EachKindHasItsSectionsFloorSeatAndMotion) {
    // `text` is what the caller asks for and `kind` what the train says it is. They differ in the
    // last row, where "ter" must give a regiolis in every respect. `seat` is a section index
    // counted from 0.
    struct Case {
        std::string_view text, kind;
        double length;
        size_t sections;
        float floor;
        int seat;
        float eye;
        double cruise;
        bool terminus_dwell;
    };
    const std::vector<Case> cases = {
        {"tgv", "tgv", 196.2, 10, 0.95f, 2, 1.65f, 16.7, true},
        {"regiolis", "regiolis", 72.0, 4, 0.6f, 1, 1.2f, 16.7, true},
        {"agc", "agc", 57.0, 3, 0.6f, 1, 1.2f, 16.7, true},
        {"fret", "fret", 148.0, 9, 1.2f, 0, 1.65f, 13.9, false},
        {"ter", "regiolis", 72.0, 4, 0.6f, 1, 1.2f, 16.7, true},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TrainVehicle::length_of_kind(c.text), c.length, 1e-4) << c.text;
        // None of these trains is started: all the values below must be there from construction,
        // without a line.
        TrainVehicle& t = add_train(c.text, std::string(c.text));
        EXPECT_EQ(t.kind(), c.kind) << c.text;
        EXPECT_NEAR(t.body_length(), c.length, 1e-4) << c.text;
        EXPECT_LE(t.body_length(), TrainVehicle::MAX_LENGTH);
        EXPECT_EQ(t.body().layout.size(), c.sections) << c.text;
        EXPECT_FLOAT_EQ(t.floor_height(), c.floor) << c.text;
        EXPECT_EQ(t.seat_part(), c.seat) << c.text;
        EXPECT_FLOAT_EQ(t.eye_height(), c.eye) << c.text;
        EXPECT_FLOAT_EQ(t.width(), 2.95f);
        EXPECT_FLOAT_EQ(t.body_height(), 4.3f);
        EXPECT_FLOAT_EQ(t.body().visible_range, 1600.0f);
        EXPECT_FALSE(t.body().destination_signs);
        EXPECT_DOUBLE_EQ(t.motion.settings.cruise_speed, c.cruise) << c.text;
        EXPECT_EQ(t.motion.settings.terminus_dwell, c.terminus_dwell) << c.text;
        EXPECT_TRUE(t.is_in_group("trains")) << c.text;
        EXPECT_EQ(t.is_in_group("trams"), c.kind != "fret") << c.text;  // freight cannot be boarded
        // A seated rider's view stands at the kind's eye height, not on a camera arm.
        EXPECT_TRUE(static_cast<const RidableVehicle&>(t).is_train()) << c.text;
    }
    // The rear ends are turned round.
    EXPECT_TRUE(TrainVehicle::layout_of("tgv").back().reversed);
    EXPECT_FALSE(TrainVehicle::layout_of("fret").back().reversed);
}

TEST_F(TrainVehicleTest, FreightRunsPastTheStopsToTheEndWithoutDwelling) {
    TrainVehicle& fret = add_train("fret");
    std::vector<std::string> stops;
    int finished = 0;
    // The handlers are connected before start_on so that no early signal is missed, and the name
    // is copied into a string because the view need not outlive the call.
    fret.arrived_at_stop.connect([&](std::string_view s) { stops.emplace_back(s); });
    fret.finished.connect([&] { ++finished; });
    fret.start_on(straight(600.0, {{"Chantenay", 300.0}}), 200.0);
    // From 200 m to 600 m takes about 29 s at 13.9 m/s. The rest of the 120 s shows that
    // `finished` fires once and is not repeated while the train stands at the end.
    ticks(60 * 120);
    EXPECT_TRUE(stops.empty());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(fret.motion.state, State::FINISHED);
    EXPECT_NEAR(fret.head_distance(), 600.0, 0.1);

    // A passenger service that does not stop runs through too; one that stops, stops.
    for (const bool stopping : {false, true}) {
        TrainVehicle& ter = add_train("regiolis", stopping ? "Ter_arrets" : "Ter_direct");
        ter.stops = stopping;
        std::vector<std::string> seen;
        ter.arrived_at_stop.connect([&](std::string_view s) { seen.emplace_back(s); });
        ter.start_on(straight(1500.0, {{"Chantenay", 300.0}}), 200.0);
        // Forty seconds at 16.7 m/s is at most 668 m, so from 200 m the head stays short of 868 m
        // on a 1500 m line: the stop at 300 m is passed, but the end cannot add an arrival.
        ticks(60 * 40);
        EXPECT_EQ(seen.size(), stopping ? 1u : 0u) << stopping;
    }
}

TEST_F(TrainVehicleTest, AHoldDwellsItsSecondsWithTheDoorsAndFiresNoArrival) {
    TrainVehicle& t = add_train("regiolis");
    std::vector<std::string> stops;
    t.arrived_at_stop.connect([&](std::string_view s) { stops.emplace_back(s); });
    t.start_on(straight(1000.0, {{"Nantes", 100.0}, {"Chantenay", 600.0}}), 100.0);
    t.hold(6.0);
    EXPECT_EQ(t.motion.state, State::DWELLING);
    // -1 means "not seen yet". `first_open` and `ended` keep their first value, while `last_open`
    // is overwritten as long as the doors are open.
    double first_open = -1.0, last_open = -1.0, ended = -1.0;
    for (int k = 1; k <= 60 * 10; ++k) {
        ticks(1);
        const double s = k * TICK;
        if (t.doors_open() && first_open < 0.0) first_open = s;
        if (t.doors_open()) last_open = s;
        if (ended < 0.0 && t.motion.state != State::DWELLING) ended = s;
    }
    // The doors keep a second clear at both ends of the hold: open at 1 s, last open at 5 s,
    // departure at 6 s. Two ticks of tolerance, about 0.03 s, absorb the step in which a change is
    // noticed.
    EXPECT_NEAR(ended, 6.0, 2 * TICK);
    EXPECT_NEAR(first_open, 1.0, 2 * TICK);
    EXPECT_NEAR(last_open, 5.0, 2 * TICK);
    // The loop leaves about 4 s after the hold, too short to reach the stop at 600 m, so an
    // arrival here could only come from the hold itself.
    EXPECT_TRUE(stops.empty());
    EXPECT_GT(t.head_distance(), 100.0);  // then it leaves
}

TEST_F(TrainVehicleTest, SectionsHideInTunnelsAndTheRidersStaysBehindTheTunnelGlass) {
    if (!demo_models()) GTEST_SKIP() << "demo city not generated";
    use_demo_data();
    auto* rider = tree->root()->emplace_child<PlayerStandIn>("Joueur");
    TrainVehicle& t = add_train("regiolis");
    t.tunnels = {{200.0, 400.0}};
    t.start_on(straight(1000.0), 150.0);
    // Fatal on failure, because the sections are fetched by index from here on.
    ASSERT_EQ(t.part_count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(t.part_node(i)->is_visible()) << i;

    // The head section's middle (9.5 m behind the head) passes the mouth at 209.5 m.
    t.motion.distance = 209.0;
    // The distance is written directly and the train laid by hand, with no tick, so it stands
    // exactly where the test wants it. With the head at 209 m the section's middle is at 199.5 m,
    // still outside; at 210 m it is at 200.5 m, inside.
    t.place();
    EXPECT_TRUE(t.part_node(0)->is_visible());
    t.motion.distance = 210.0;
    t.place();
    EXPECT_FALSE(t.part_node(0)->is_visible());
    // A hidden section must lose its collision as well, or it would be an unseen obstacle.
    EXPECT_FALSE(collision_on(t.part_node(0)));
    EXPECT_TRUE(t.part_node(1)->is_visible());
    EXPECT_TRUE(collision_on(t.part_node(1)));

    // Ridden from its second section, deep inside: only the rider's section shows, its windows
    // behind the tunnel glass, "tunnel" 1.0 on its meshes and "travelled" the head distance.
    rider->ride = &t;
    t.set_rider_part(1);
    EXPECT_EQ(t.rider_car(), 1);
    // With the head at 300 m and a length of 72 m the tail is at 228 m, so the whole train lies
    // between the mouths at 200 m and 400 m.
    t.motion.distance = 300.0;
    t.place();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.part_node(i)->is_visible(), i == 1) << i;
    // Shown is not the same as solid: the rider's section stays visible in the tunnel but its
    // collision is off.
    EXPECT_FALSE(collision_on(t.part_node(1)));
    EXPECT_EQ(t.tunnel_view_part(), 1);
    // Counted because the loop alone would also pass on a section with no glass at all.
    int glass = 0;
    for (engine::MeshInstance3D* m : meshes_of(*t.part_node(1))) {
        EXPECT_FLOAT_EQ(instance_float(*m, "tunnel"), 1.0f) << m->name();
        EXPECT_FLOAT_EQ(instance_float(*m, "travelled"), 300.0f) << m->name();
        for (int s = 0; s < m->surface_count(); ++s) {
            EXPECT_NE(m->surface_override_material(s), TrainVehicle::glass_material()) << m->name();
            if (m->surface_override_material(s) == TrainVehicle::tunnel_glass_material()) ++glass;
        }
    }
    EXPECT_GT(glass, 0);
    // The other sections keep their glass.
    for (engine::MeshInstance3D* m : meshes_of(*t.part_node(2))) {
        for (int s = 0; s < m->surface_count(); ++s) EXPECT_NE(m->surface_override_material(s), TrainVehicle::tunnel_glass_material());
    }

    // Out of the far mouth: every section back, the normal glass and "tunnel" 0.0 again.
    t.motion.distance = 480.0;
    t.place();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(t.part_node(i)->is_visible()) << i;
        EXPECT_TRUE(collision_on(t.part_node(i))) << i;
    }
    EXPECT_EQ(t.tunnel_view_part(), -1);
    glass = 0;
    for (engine::MeshInstance3D* m : meshes_of(*t.part_node(1))) {
        EXPECT_FLOAT_EQ(instance_float(*m, "tunnel"), 0.0f) << m->name();
        for (int s = 0; s < m->surface_count(); ++s) {
            EXPECT_NE(m->surface_override_material(s), TrainVehicle::tunnel_glass_material());
            if (m->surface_override_material(s) == TrainVehicle::glass_material()) ++glass;
        }
    }
    EXPECT_GT(glass, 0);
}

TEST_F(TrainVehicleTest, TheLevelsOfDetailFollowTheWindowsSwitch) {
    if (!demo_models()) GTEST_SKIP() << "demo city not generated";
    use_demo_data();
    TrainVehicle& reg = add_train("regiolis");
    TrainVehicle& tgv = add_train("tgv", "Tgv");
    reg.start_on(straight(1000.0), 300.0);
    tgv.start_on(straight(1000.0), 600.0);
    // Gives the range and visibility of the first mesh with that ending. If there is none, the
    // range is -1 and fails the comparisons below.
    const auto range_of = [](TrainVehicle& t, std::string_view end) {
        for (int i = 0; i < t.part_count(); ++i) {
            for (engine::MeshInstance3D* m : meshes_of(*t.part_node(i))) {
                if (ends_with(m->name(), end)) return std::pair{m->visibility_range(), m->is_visible()};
            }
        }
        return std::pair{engine::render::VisibilityRange{-1.0f, -1.0f}, false};
    };
    // An empty list gives false, so a pass also proves that there is something to cast the shadow.
    const auto all_end_in = [](const std::vector<engine::MeshInstance3D*>& list, std::string_view end) {
        for (const auto* m : list) {
            if (!ends_with(m->name(), end)) return false;
        }
        return !list.empty();
    };
    // Windows on: near models to 50 m, middle 50-320 m, far 320-1600 m; the regional unit's
    // shadows come from its proxies, the TGV's from its near models.
    auto [lod0, lod0_shown] = range_of(reg, "_lod0");
    EXPECT_TRUE(lod0_shown);
    EXPECT_FLOAT_EQ(lod0.begin, 0.0f);
    EXPECT_FLOAT_EQ(lod0.end, 50.0f);
    EXPECT_FLOAT_EQ(range_of(reg, "_lod1").first.begin, 50.0f);
    EXPECT_FLOAT_EQ(range_of(reg, "_lod1").first.end, 320.0f);
    EXPECT_FLOAT_EQ(range_of(reg, "_lod2").first.begin, 320.0f);
    EXPECT_FLOAT_EQ(range_of(reg, "_lod2").first.end, 1600.0f);
    // Casters and proxies take turns: with the windows on the regional unit has proxies only, with
    // them off casters only, so it never casts two shadows.
    EXPECT_TRUE(reg.shadow_casters().empty());
    EXPECT_TRUE(all_end_in(reg.shadow_proxies(), "_shadow"));
    EXPECT_TRUE(all_end_in(tgv.shadow_casters(), "_lod0"));

    // Windows off: the regional unit shows its middle models from 0 m and they cast the shadows.
    TrainVehicle::set_windows(tree.get(), false);
    EXPECT_FALSE(range_of(reg, "_lod0").second);
    EXPECT_FLOAT_EQ(range_of(reg, "_lod1").first.begin, 0.0f);
    EXPECT_TRUE(all_end_in(reg.shadow_casters(), "_lod1"));
    EXPECT_TRUE(reg.shadow_proxies().empty());
    EXPECT_TRUE(all_end_in(tgv.shadow_casters(), "_lod0"));  // no interior: unchanged
    // Switching back must restore the first state, ranges included.
    TrainVehicle::set_windows(tree.get(), true);
    EXPECT_TRUE(range_of(reg, "_lod0").second);
    EXPECT_FLOAT_EQ(range_of(reg, "_lod0").first.end, 50.0f);
}

TEST_F(TrainVehicleTest, ARiddenRegionalTrainSeatsPassengersAndPartsWithThemWhenParked) {
    if (!demo_models() || !std::filesystem::exists(BRUMALINE_DATA_DIR "/vehicles/interieurs_train.json")) {
        GTEST_SKIP() << "demo city not generated";
    }
    use_demo_data();
    // The count of peopled vehicles is shared and is compared with exact numbers below, so it has
    // to start from zero.
    BusPassengers::reset();
    PedestrianScenes::register_scenes();
    auto* rider = tree->root()->emplace_child<PlayerStandIn>("Joueur");
    TrainVehicle& t = add_train("regiolis");
    TrainVehicle& fret = add_train("fret", "Fret");
    // The ride is set before start_on because the seats are checked right after it, without a
    // tick: the start itself must fill them.
    rider->ride = &t;
    t.start_on(straight(1000.0), 300.0);
    EXPECT_FALSE(t.passengers().empty());
    EXPECT_EQ(BusPassengers::peopled(), 1);
    // Freight has no rooms and is never peopled, ridden or not.
    rider->ride = &fret;
    fret.start_on(straight(1000.0), 600.0);
    EXPECT_TRUE(fret.passengers().empty());
    t.park();
    EXPECT_TRUE(t.passengers().empty());
    // Zero also shows that the freight train, ridden and started meanwhile, added nothing to the
    // count.
    EXPECT_EQ(BusPassengers::peopled(), 0);
    BusPassengers::reset();
}

// A train held at a platform stands still and is not laid again: the camera coming near it in
// view finds its seats filled at the next step, not up to a check's period later (an empty train
// is never shown near unfilled), and a train started in view is filled as it is shown.
TEST_F(TrainVehicleTest, AStandingTrainSeatsItsPassengersOnceTheCameraComesNear) {
    if (!demo_models() || !std::filesystem::exists(BRUMALINE_DATA_DIR "/vehicles/interieurs_train.json")) {
        GTEST_SKIP() << "demo city not generated";
    }
    use_demo_data();
    BusPassengers::reset();
    PedestrianScenes::register_scenes();
    auto* camera = tree->root()->emplace_child<engine::Camera3D>("Camera");
    camera->set_transform(engine::Transform3D::looking_at(glm::vec3(600.0f, 4.0f, 600.0f), glm::vec3(600.0f, 0.0f, 0.0f)));
    camera->make_current();
    TrainVehicle& t = add_train("regiolis");
    t.start_on(straight(1000.0), 300.0);
    // The hold far outlasts the few ticks of this test, so the train does not move and nothing but
    // the camera changes.
    t.hold(60.0);
    ticks(2);
    ASSERT_TRUE(t.passengers().empty());  // nobody near: no figures
    const glm::vec3 side = t.part_transform(t.seat_part()).origin;
    // About 8 m to the side of the seat section and looking straight at it, so the train is both
    // near and in view.
    camera->set_transform(engine::Transform3D::looking_at(side + glm::vec3(0.0f, 1.7f, 8.0f), side));
    // A single tick: the seats must not wait for the next periodic check.
    ticks(1);
    // Still dwelling, so the figures came without the train having moved.
    EXPECT_EQ(t.motion_state(), State::DWELLING);
    EXPECT_FALSE(t.passengers().empty());

    // Parked and started again in view: seated at once, whatever the last check's time.
    t.park();
    EXPECT_TRUE(t.passengers().empty());
    t.start_on(straight(1000.0), 300.0);
    EXPECT_FALSE(t.passengers().empty());
    BusPassengers::reset();
}

}  // namespace
}  // namespace game
