// A tram set on a line: its sections laid on the chords, doors over a dwell, boarding, coarse
// steps far from the camera, shadows, signals, the signs it shows, night lights and the
// obstacle and platform queries.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/collision_shape3d.h"
#include "src/player/contracts/player_character.h"
#include "src/temps/day_night_cycle.h"
#include "src/tram/destination_sign.h"
#include "src/tram/tram_vehicle.h"
#include "tests/support/null_renderer_fixture.h"
#include "tests/support/player_stand_in.h"

namespace game {
namespace {

// Simulated time in these tests is a count of ticks at 60 Hz: ticks(12) is 0.2 s and ticks(60 *
// 30) is half a minute.
constexpr double TICK = 1.0 / 60.0;
using State = TramMotionState;

// A straight line along +x from the origin, points every 5 m.
std::shared_ptr<TramLine> straight(double length, std::vector<TramStop> stops = {}) {
    auto line = std::make_shared<TramLine>();
    // The 1e-9 lets the last point through when x lands on the length. The length has to be a
    // multiple of 5: with 12 the points would end at 10 while the terminal stop below sits at 12.
    for (double x = 0.0; x <= length + 1e-9; x += 5.0) {
        line->points.emplace_back(static_cast<float>(x), 0.0f, 0.0f);
        line->distances.push_back(static_cast<float>(x));
    }
    // Structures, surfaces and layers hold one entry for each stretch between two points, so one
    // fewer than the points: 500 m gives 101 points and 100 segments.
    const auto segments = line->points.size() - 1;
    line->structures.assign(segments, TramLine::GROUND);
    line->osm_structures = line->structures;
    line->surfaces.assign(segments, TramLine::CONCRETE);
    line->layers.assign(segments, 0);
    line->stops = std::move(stops);
    line->terminal_stops = {{"Ranzay", 0.0}, {"François Mitterrand", length}};
    line->ref = "1";
    // The destination shown on the signs follows the text after the arrow, not terminal_stops: the
    // sign test changes only this name and gets the other terminus.
    line->name = "Tram 1 : Ranzay → François Mitterrand";
    line->colour = {0.0f, 0.55f, 0.25f, 1.0f};
    return line;
}

// Gives each test its own scene tree and a clean start for what outlives a tram: the materials
// shared between trams, the destination signs' shared state and the street-light level. Tests add
// trams and cameras to the tree's root and move time on with ticks(), so all nodes in the tree
// advance together.
class TramVehicleTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TramVehicle::clear_shared();
        DestinationSign::clear();
        // The level is static, so a test that ends with the lights on would otherwise hand its
        // night to the next one.
        DayNightCycle::set_street_light_level(0.0);
    }
    void TearDown() override {
        // The trams go first, so that none is left in the tree when the shared materials and sign
        // state are cleared, and all of it goes before the base fixture is torn down.
        tree.reset();
        TramVehicle::clear_shared();
        DestinationSign::clear();
        NullRendererTest::TearDown();
    }

    // The tree owns the tram; the reference holds until TearDown resets the tree. A test with two
    // trams gives the second its own name.
    TramVehicle& add_tram(std::string name = "Tram") {
        auto* t = tree->root()->emplace_child<TramVehicle>(std::move(name));
        return *t;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(TICK);
    }
    // A later call adds another camera and makes that one current, which is how a test moves the
    // viewpoint from far to near.
    engine::Camera3D& camera_at(glm::vec3 p) {
        auto* c = tree->root()->emplace_child<engine::Camera3D>("Camera");
        c->set_position(p);
        c->make_current();
        return *c;
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

// Nodes face along their local -z, so forward is the negated third column of the basis.
glm::vec3 forward_of(const engine::Transform3D& t) { return -t.basis[2]; }

TEST_F(TramVehicleTest, NineSectionsLieOnTheLineFromTheHeadBack) {
    EXPECT_DOUBLE_EQ(TramVehicle::total_length(), 42.5);
    TramVehicle& tram = add_tram();
    tram.start_on(straight(500.0), 100.0);
    ASSERT_EQ(tram.part_count(), 9);
    EXPECT_DOUBLE_EQ(tram.body_length(), 42.5);
    EXPECT_DOUBLE_EQ(tram.tail_distance(), 57.5);

    const engine::Transform3D front = tram.part_transform(0);
    const engine::Transform3D rear = tram.part_transform(8);
    // The front cab reaches from the head at 100 back to 91, so its centre at 95.5 means a 9 m
    // cab. The rear cab mirrors it: tail 57.5 + 4.5 = 62. The first bellows, centred at 90.75,
    // starts at 91 and is 0.5 m long.
    EXPECT_NEAR(front.origin.x, 95.5f, 1e-4f);
    EXPECT_NEAR(rear.origin.x, 62.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(forward_of(front), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(forward_of(rear), glm::vec3(-1, 0, 0)), 1.0f, 1e-5f);  // the rear cab faces back
    EXPECT_NEAR(tram.part_transform(1).origin.x, 90.75f, 1e-4f);                // the first bellows
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(tram.part_transform(i).basis[1].y, 1.0f, 1e-5f) << i;

    // Bodies named after their model; a collision box on every section but the bellows.
    const char* names[] = {"Cab_0", "Bellows_1", "Middle_2", "Bellows_3", "Middle_4",
                           "Bellows_5", "Middle_6", "Bellows_7", "Cab_8"};
    for (int i = 0; i < 9; ++i) {
        const auto* body = dynamic_cast<const engine::StaticBody3D*>(tram.part_node(i));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->name(), names[i]);
        EXPECT_TRUE(body->settings().kinematic);
        // Cabs and middle cars have even indices and the bellows odd ones; other tests rely on
        // this when they step through the parts by two.
        const bool bellows = i % 2 == 1;
        int boxes = 0;
        for (const auto& c : body->get_children()) {
            if (const auto* s = dynamic_cast<const engine::CollisionShape3D*>(c.get())) {
                ++boxes;
                EXPECT_NEAR(s->shape().half_extents.z, tram.part_length(i) / 2, 1e-5f);
                // With the next check this fixes the box between 0.3 m and 3.3 m above the
                // section's origin: 3.0 m high, with its underside clear of the ground.
                EXPECT_NEAR(s->shape().half_extents.y * 2 + 0.3f, 3.3f, 1e-5f);
                EXPECT_NEAR(s->position().y - s->shape().half_extents.y, 0.3f, 1e-5f);
            }
        }
        EXPECT_EQ(boxes, bellows ? 0 : 1) << i;
    }
}

TEST_F(TramVehicleTest, SectionsFollowACurveOnTheirChords) {
    auto line = std::make_shared<TramLine>();
    // A quarter circle of radius 50 m, points every metre.
    const double r = 50.0;
    // The quarter circle is 50 * pi / 2 = 78.5 m long, so 79 pieces are just under a metre each.
    // With the head at 70 and the tail at 27.5 the whole tram lies on the curve.
    const int n = 79;
    for (int i = 0; i <= n; ++i) {
        const double a = (M_PI / 2) * i / n;
        line->points.emplace_back(static_cast<float>(r * std::sin(a)), 0.0f, static_cast<float>(r - r * std::cos(a)));
        // Distances add up the straight pieces between points, not the true arc, so that they
        // agree with the polyline. The point for i is already in the list here, and back() still
        // gives the distance of the previous one.
        line->distances.push_back(static_cast<float>(i == 0 ? 0.0 : line->distances.back() +
                                                                        glm::distance(line->points[i], line->points[i - 1])));
    }
    line->structures.assign(n, TramLine::GROUND);
    TramVehicle& tram = add_tram();
    tram.start_on(line, 70.0);
    // The cursor is the distance of the current section's leading end. Each section spans from
    // there back by its own length, and its rear end is where the next one starts.
    double cursor = 70.0;
    for (int i = 0; i < 9; ++i) {
        const glm::dvec3 a = line->position_at(cursor);
        const glm::dvec3 b = line->position_at(cursor - tram.part_length(i));
        const engine::Transform3D t = tram.part_transform(i);
        // The section's centre is the middle of its chord, which lies inside the curve: for a 9 m
        // cab on a 50 m radius about 9 * 9 / (8 * 50) = 0.2 m off the line. Placing the centre on
        // the line itself would miss the 1 mm tolerance by far.
        EXPECT_NEAR(glm::distance(glm::dvec3(t.origin), (a + b) * 0.5), 0.0, 1e-3) << i;
        const glm::vec3 chord = glm::normalize(glm::vec3(a - b));
        // The last section is the reversed cab, so its forward is turned round before it is
        // compared with the direction of travel.
        const glm::vec3 along = i == 8 ? -forward_of(t) : forward_of(t);
        EXPECT_NEAR(glm::dot(along, chord), 1.0f, 1e-4f) << i;
        cursor -= tram.part_length(i);
    }
}

TEST_F(TramVehicleTest, DoorsOpenAfterASecondOfDwellAndCloseInItsLast) {
    TramVehicle& tram = add_tram();
    tram.start_on(straight(1000.0, {{"Commerce", 60.0}}), 50.0);
    std::vector<std::string> stops;
    tram.arrived_at_stop.connect([&](std::string_view s) { stops.emplace_back(s); });
    // The guard ends the wait after a simulated minute, so a tram that never reaches the stop
    // fails the assertion below instead of hanging the test.
    int guard = 0;
    while (tram.motion.state != State::DWELLING && guard++ < 60 * 60) ticks(1);
    ASSERT_EQ(tram.motion.state, State::DWELLING);
    EXPECT_EQ(stops, std::vector<std::string>{"Commerce"});
    // Tick k of the dwell: (k / 60) s into it.
    double first_open = -1.0, last_open = -1.0, last_opening = -1.0;
    // The loop ends with the dwell; the 21 s bound is only a stop for a dwell that fails to end,
    // which the check on the state after the loop then reports.
    for (int k = 1; k <= 60 * 21 && tram.motion.state == State::DWELLING; ++k) {
        ticks(1);
        const double t = k * TICK;
        if (tram.doors_open() && first_open < 0.0) first_open = t;
        if (tram.doors_open()) last_open = t;
        if (tram.doors_opening()) last_opening = t;
    }
    EXPECT_NEAR(first_open, 1.0, 2 * TICK);
    EXPECT_NEAR(last_open, 19.0, 2 * TICK);
    // doors_opening() is still true up to 19 s, as long as doors_open() is. It therefore covers
    // the whole time the doors are meant to be open, not just the leaves' outward movement.
    EXPECT_NEAR(last_opening, 19.0, 2 * TICK);
    EXPECT_NE(tram.motion.state, State::DWELLING);
    EXPECT_DOUBLE_EQ(tram.door_open(), 0.0);

    // Held by a rider on the step, the dwell does not end.
    TramVehicle& held = add_tram("Tram_2");
    held.start_on(straight(1000.0, {{"Commerce", 60.0}}), 50.0);
    guard = 0;
    while (held.motion.state != State::DWELLING && guard++ < 60 * 60) ticks(1);
    held.set_hold_doors(true);
    // Thirty seconds is well past the dwell that the first tram had to finish within 21 s, so only
    // the hold can keep this one at the stop.
    ticks(60 * 30);
    EXPECT_EQ(held.motion.state, State::DWELLING);
    EXPECT_TRUE(held.doors_open());
    held.set_hold_doors(false);
    // Once released, the tram does not start a new dwell: two seconds are enough for it to close
    // up and leave the state.
    ticks(60 * 2);
    EXPECT_NE(held.motion.state, State::DWELLING);
}

TEST_F(TramVehicleTest, TheTerminusDwellSaysNoStopThenTheRunFinishes) {
    TramVehicle& tram = add_tram();
    // Commerce at 100 is already behind the head at 250, so it must not be announced. The one
    // arrival is the end of the line at 300, which comes with an empty name.
    tram.start_on(straight(300.0, {{"Commerce", 100.0}}), 250.0);
    std::vector<std::string> stops;
    int finished = 0;
    tram.arrived_at_stop.connect([&](std::string_view s) { stops.emplace_back(s); });
    tram.finished.connect([&] { ++finished; });
    ticks(60 * 60);
    EXPECT_EQ(stops, std::vector<std::string>{""});
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(tram.motion.state, State::FINISHED);
    // An exact comparison: the head ends on the line's last distance, neither short of it nor past
    // it.
    EXPECT_DOUBLE_EQ(tram.head_distance(), 300.0);
}

TEST_F(TramVehicleTest, OnlyADwellingTramWithinReachBoards) {
    TramVehicle& stopped = add_tram("Arret");
    stopped.start_on(straight(500.0), 100.0);
    // The dwell is set by hand and no tick runs in this test, so the state cannot change before
    // the queries.
    stopped.motion.state = State::DWELLING;
    stopped.motion.dwell_left = 20.0;
    TramVehicle& moving = add_tram("Roulant");
    auto other = straight(500.0);
    // The second track is moved 10 m aside before start_on, which lays the sections from these
    // points.
    for (glm::vec3& p : other->points) p.z = -10.0f;
    moving.start_on(other, 100.0);

    // The footprints are 2.4 m wide: a point z m off the centre line is z - 1.2 m from the body.
    struct Case {
        const char* name;
        glm::vec3 point;
        const RidableVehicle* want;
    };
    // Reach is measured from the body's side: 5.2 - 1.2 = 4.0 m is accepted and 5.8 - 1.2 = 4.6 m
    // is not. For the tram at z = -10 the point at -12.2 is 2.2 - 1.2 = 1 m away, so it is refused
    // for moving, not for distance. All points have x = 80, between tail and head.
    const Case cases[] = {
        {"4 m from a dwelling tram", {80.0f, 0.0f, 5.2f}, &stopped},
        {"4.6 m from it: out of reach", {80.0f, 0.0f, 5.8f}, nullptr},
        {"1 m from a running tram", {80.0f, 0.0f, -12.2f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RidableVehicle::find_boardable(*tree, c.point), c.want);
    }
    EXPECT_NEAR(stopped.distance_to_body({80.0f, 0.0f, 5.2f}), 4.0f, 1e-4f);
    // A point inside the footprint is at distance 0, not at a negative one.
    EXPECT_FLOAT_EQ(stopped.distance_to_body({80.0f, 0.0f, 0.5f}), 0.0f);
}

TEST_F(TramVehicleTest, FarFromTheCameraItStepsFourTimesASecondWithThePendingTime) {
    TramVehicle& tram = add_tram();
    tram.start_on(straight(2000.0), 100.0);
    tram.motion.speed = 8.0;
    // The camera is 900 m from the head, far enough for coarse steps and for no shadows.
    camera_at({1000.0f, 0.0f, 0.0f});
    ticks(12);  // 0.2 s pending: not stepped
    EXPECT_DOUBLE_EQ(tram.head_distance(), 100.0);
    ticks(3);   // 0.25 s: one step of all of it
    // A quarter of a second at about 8 m/s is 2 m. The speed read here is the one after the step,
    // so the 0.2 m tolerance leaves room for its change during the step.
    EXPECT_NEAR(tram.head_distance() - 100.0, tram.motion.speed * 0.25, 0.2);
    // A step of a single tick would cover only some 0.13 m; passing 101.5 shows that the pending
    // time was used and not dropped.
    EXPECT_GT(tram.head_distance(), 101.5);
    // Shadows only within 150 m.
    EXPECT_FALSE(tram.shadows_on());
    // Now 20 m from the head: the very next tick must both turn shadows on and move the tram,
    // without waiting for a quarter second to fill.
    camera_at({120.0f, 0.0f, 0.0f});
    const double before = tram.head_distance();
    ticks(1);
    EXPECT_TRUE(tram.shadows_on());
    EXPECT_GT(tram.head_distance(), before);  // near: every tick
}

TEST_F(TramVehicleTest, ParkedItHidesAndStopsAndStartingBringsItBack) {
    TramVehicle& tram = add_tram();
    tram.start_on(straight(500.0), 100.0);
    ticks(1);
    tram.park();
    EXPECT_TRUE(tram.parked());
    EXPECT_FALSE(tram.is_visible());
    // Hiding is checked straight after park(), the end of physics processing only after one more
    // tick.
    ticks(1);
    EXPECT_FALSE(tram.is_physics_processing());
    const double at = tram.head_distance();
    ticks(30);
    EXPECT_DOUBLE_EQ(tram.head_distance(), at);
    // Steps by two to pass over the bellows, which have no collision shapes. A hidden tram with
    // live shapes would still block whoever walks there.
    for (int i = 0; i < tram.part_count(); i += 2) {
        for (const auto* s : dynamic_cast<engine::StaticBody3D*>(tram.part_node(i))->shapes()) EXPECT_TRUE(s->is_disabled());
    }
    // start_on() is all it takes to leave the parked state. The head moving past 200 shows that
    // physics processing is running again.
    tram.start_on(straight(500.0), 200.0);
    ticks(2);
    EXPECT_FALSE(tram.parked());
    EXPECT_TRUE(tram.is_visible());
    EXPECT_GT(tram.head_distance(), 200.0);
}

TEST_F(TramVehicleTest, TheSignsShowTheLineAndChangeOnlyWithIt) {
    TramVehicle& tram = add_tram();
    auto line = straight(500.0);
    tram.start_on(line, 100.0);
    ASSERT_NE(tram.front_sign(), nullptr);
    ASSERT_NE(tram.rear_sign(), nullptr);
    EXPECT_EQ(tram.front_sign()->displayed(), "François Mitterrand");
    EXPECT_EQ(tram.rear_sign()->displayed(), "");
    EXPECT_TRUE(tram.rear_sign()->badge()->is_visible());
    // On the front cab's outer end, facing forward, tilted back.
    EXPECT_EQ(tram.front_sign()->parent(), tram.part_node(0));
    EXPECT_EQ(tram.rear_sign()->parent(), tram.part_node(8));
    const engine::Transform3D front = tram.front_sign()->global_transform();
    // The sign sits 3.671 m ahead of the cab's centre, at x = 99.171, a little behind the nose at
    // 100.
    EXPECT_NEAR(front.origin.x, 95.5f + 3.671f, 1e-3f);
    EXPECT_NEAR(front.origin.y, 2.867f, 1e-3f);
    // The sign's face looks along its +z. A dot product above 0.85 allows a backward tilt of up to
    // about 31 degrees from straight ahead.
    EXPECT_GT(glm::dot(front.basis[2], glm::vec3(1, 0, 0)), 0.85f);
    EXPECT_LT(tram.rear_sign()->global_transform().origin.x, 62.0f - 3.6f);

    // Started again on its own line: the same label, not laid out again.
    const auto* label = tram.front_sign()->destination_label();
    // The label's mesh is compared by identity, so a text laid out again would show up even if it
    // looked the same.
    const auto mesh = label->mesh();
    tram.start_on(line, 0.0);
    EXPECT_EQ(tram.front_sign()->destination_label()->mesh(), mesh);
    // The return direction shows its own destination.
    auto back = straight(500.0);
    back->name = "Tram 1 : François Mitterrand → Ranzay";
    tram.start_on(back, 0.0);
    EXPECT_EQ(tram.front_sign()->displayed(), "Ranzay");
}

TEST_F(TramVehicleTest, InteriorMaterialsGlowAtNightAndTheLampsByDayToo) {
    // A section mesh with a lamp, a ceiling and a plain body surface.
    auto mesh = std::make_shared<engine::Mesh>();
    const auto arrays = engine::Label3D::quad({1.0f, 1.0f});
    engine::render::StandardMaterial plain;
    plain.albedo_color = {0.5f, 0.6f, 0.7f, 1.0f};
    const std::array<std::string, 3> names = {"Light", "ceiling", "body"};
    // The surfaces are given only material ids, so this vector keeps the materials themselves
    // alive for the length of the test.
    std::vector<std::shared_ptr<engine::Material>> own;
    for (int i = 0; i < 3; ++i) {
        own.push_back(std::make_shared<engine::Material>(plain));
        mesh->add_surface(arrays, own.back()->id());
        mesh->set_surface_name(i, names[static_cast<size_t>(i)]);
    }
    // Both instances use one mesh. The lit materials go on as overrides of each instance, and the
    // plain body surface gets none.
    engine::MeshInstance3D a("A", mesh), b("B", mesh);
    TramVehicle::light_interior(a);
    TramVehicle::light_interior(b);
    ASSERT_NE(a.surface_override_material(0), nullptr);
    // Because the material is shared, the static update_night_lights() reaches all trams with one
    // change and needs no list of them.
    EXPECT_EQ(a.surface_override_material(0), b.surface_override_material(0));  // shared by every tram
    EXPECT_EQ(a.surface_override_material(2), nullptr);

    auto energy = [&](int surface) {
        return server->material_get_standard(a.surface_override_material(surface)->id())->emission_energy;
    };
    struct Case {
        double level;
        float lamp, ceiling;
    };
    // The ceiling glows at 1.6 times the level. The lamp follows 5 times the level but does not
    // drop below 1: 0.5 gives 2.5, and 0 gives 1 rather than 0.
    for (const Case& c : {Case{1.0, 5.0f, 1.6f}, Case{0.0, 1.0f, 0.0f}, Case{0.5, 2.5f, 0.8f}}) {
        TramVehicle::update_night_lights(c.level);
        EXPECT_FLOAT_EQ(energy(0), c.lamp) << c.level;
        EXPECT_FLOAT_EQ(energy(1), c.ceiling) << c.level;
    }
    const auto* ceiling = server->material_get_standard(a.surface_override_material(1)->id());
    EXPECT_EQ(ceiling->emission, glm::vec3(0.5f, 0.6f, 0.7f));  // its own colour
    EXPECT_EQ(server->material_get_standard(a.surface_override_material(0)->id())->emission,
              glm::vec3(1.0f, 0.97f, 0.9f));

    // A tram follows the street-light level by itself, and the signs with it.
    TramVehicle& tram = add_tram();
    tram.start_on(straight(500.0), 100.0);
    DayNightCycle::set_street_light_level(1.0);
    // The tick makes the tram read the new level. The loose instance "A" is not in the tree, yet
    // its energy changes, since it shows the same shared material.
    ticks(1);
    EXPECT_FLOAT_EQ(energy(1), 1.6f);
    EXPECT_FLOAT_EQ(DestinationSign::gain(), DestinationSign::NIGHT_GAIN);
    // With the switch off, the tram leaves the materials as they are: the level falls to 0 and the
    // ceiling stays at 1.6 instead of going dark.
    TramVehicle::night_lights_on = false;
    DayNightCycle::set_street_light_level(0.0);
    ticks(1);
    EXPECT_FLOAT_EQ(energy(1), 1.6f);
    // The switch is static, so it is put back for the tests that follow.
    TramVehicle::night_lights_on = true;
}

// The doorways a rider steps through: the demo model's door leaves are drawn shut while the
// tram runs, out of the doorway once the doors are half open, and shut again as they close.
TEST_F(TramVehicleTest, TheDemoModelsDoorLeavesLeaveTheDoorwayWhileOpen) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/" + std::string(TramVehicle::MODEL))) {
        GTEST_SKIP() << "demo city not generated";
    }
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    // The reset comes after the new arguments are set, so that folders are worked out from them
    // and not from an earlier setting.
    engine::os::Folders::reset();
    TramVehicle& tram = add_tram();
    tram.start_on(straight(1000.0, {{"Commerce", 60.0}}), 50.0);
    const auto drawn_open = [&] {
        int open = 0;
        for (int i = 0; i < tram.part_count(); ++i) open += tram.doors_drawn_open(i) ? 1 : 0;
        return open;
    };
    ticks(1);
    EXPECT_EQ(drawn_open(), 0);
    int guard = 0;
    while (tram.motion.state != State::DWELLING && guard++ < 60 * 60) ticks(1);
    // The guard is not cleared before the next wait, so reaching the stop and opening the doors
    // share one simulated minute.
    ASSERT_EQ(tram.motion.state, State::DWELLING);
    while (!tram.doors_open() && guard++ < 60 * 60) ticks(1);
    EXPECT_EQ(drawn_open(), 5);  // the two cabs and three middle cars; the bellows have no door
    guard = 0;
    while (tram.motion.state == State::DWELLING && guard++ < 60 * 60) ticks(1);
    EXPECT_EQ(drawn_open(), 0);
}

TEST_F(TramVehicleTest, ObstaclesCountAlongTheTrackAheadOnly) {
    TramVehicle& tram = add_tram();
    tram.start_on(straight(1000.0), 100.0);
    // The look-ahead of 60 m is why the case at 170, 70 m ahead of the head, counts as clear.
    EXPECT_DOUBLE_EQ(tram.lookahead(), 60.0);
    struct Case {
        const char* name;
        glm::dvec3 point;
        double want;
    };
    const double inf = TramVehicle::INF;
    const Case cases[] = {
        {"on the track ahead", {130.0, 0.0, 0.5}, 30.0},
        {"1.8 m aside: clear", {130.0, 0.0, 1.8}, inf},
        {"over 4 m above: clear", {130.0, 4.5, 0.0}, inf},
        {"behind the head", {90.0, 0.0, 0.0}, inf},
        {"beyond the look-ahead", {170.0, 0.0, 0.0}, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is the distance along the track: 130 - 100 = 30 exactly, with the 0.5 m of
        // side offset left out.
        EXPECT_EQ(tram.free_distance_to(c.point), c.want);
    }
    // Faster, on a line with a speed profile, it looks farther.
    tram.guided_line()->speed_profile_enabled = true;
    tram.motion.speed = 15.0;
    // 15 * 15 / 5 + 20 = 65 m, just over the 60 m found at the start.
    EXPECT_DOUBLE_EQ(tram.lookahead(), 15.0 * 15.0 / 5.0 + 20.0);
    tram.guided_line()->speed_profile_enabled = false;
    // along_track() takes its own window of 20 m in place of the look-ahead: 115 is 15 m ahead and
    // falls inside it.
    EXPECT_DOUBLE_EQ(tram.along_track({115.0, 0.0, 0.5}, 20.0), 15.0);
    EXPECT_EQ(tram.along_track({130.0, 0.0, 0.0}, 20.0), inf);  // beyond the window: its end is 10 m off

    // The probe's free distance holds the tram short of what it found.
    TramVehicle& held = add_tram("Tram_2");
    auto line = straight(1000.0);
    held.start_on(line, 100.0);
    // The probe is asked with the tram itself, so its answer shrinks as the head moves on: 40 m at
    // the start, 6 m where the tram comes to rest.
    held.obstacle_probe = [](TramVehicle& t) { return t.free_distance_to({140.0, 0.0, 0.0}); };
    ticks(60 * 30);
    EXPECT_NEAR(held.head_distance(), 134.0, 0.1);
    // A tram held by an obstacle stays in BRAKING, not DWELLING, so it does not count as standing
    // at a stop.
    EXPECT_EQ(held.motion.state, State::BRAKING);
}

TEST_F(TramVehicleTest, ThePlatformSideAndTheExitFaceThePlatform) {
    TramVehicle& tram = add_tram();
    auto line = straight(500.0);
    // The sections' +x side is the line's -z side for a tram running along +x (its -z forward).
    line->platforms = {{{60.0, 2.5}, {110.0, 2.5}, {110.0, 5.0}, {60.0, 5.0}}, {{0.0, 0.0}, {1.0, 0.0}}};
    tram.start_on(line, 100.0);
    const glm::vec3 right = tram.part_transform(2).basis[0];
    // The platform lies at z 2.5 to 5, on the +z side. The expected sign is read from section 2's
    // own basis: 1 if its +x points that way, -1 if not.
    const int want = right.z > 0.0f ? 1 : -1;
    EXPECT_EQ(tram.platform_side(2), want);
    EXPECT_EQ(tram.platform_side(8), -want);  // the reversed cab: its +x is the other way
    const glm::vec3 exit = tram.exit_position();
    // Half the 2.4 m body width plus 1.2 m puts the rider at z = 2.4, on the platform's side and
    // just short of its edge at 2.5.
    EXPECT_NEAR(exit.z, 1.2f + 1.2f, 1e-4f);
    EXPECT_NEAR(exit.x, tram.part_transform(2).origin.x, 1e-4f);

    const engine::Transform3D seat = tram.seat_transform();
    EXPECT_NEAR(seat.origin.y, 0.35f, 1e-5f);
    EXPECT_NEAR(seat.origin.x, tram.part_transform(2).origin.x, 1e-5f);
    // Without platforms: the +x side.
    tram.start_on(straight(500.0), 100.0);
    EXPECT_EQ(tram.platform_side(2), 1);
}

TEST_F(TramVehicleTest, ARiderIsOneAboardThisVeryTram) {
    TramVehicle& tram = add_tram();
    TramVehicle& other = add_tram("Tram_2");
    PlayerStandIn rider;
    engine::Node3D walker("Passant");
    EXPECT_FALSE(TramVehicle::is_rider_of(&rider, &tram));  // on foot
    rider.ride = &tram;
    EXPECT_TRUE(TramVehicle::is_rider_of(&rider, &tram));
    EXPECT_FALSE(TramVehicle::is_rider_of(&rider, &other));
    // The ride stays set to this tram, so the answer changes through stepping alone.
    rider.stepping = true;  // on the step: not aboard yet
    EXPECT_FALSE(TramVehicle::is_rider_of(&rider, &tram));
    EXPECT_FALSE(TramVehicle::is_rider_of(&walker, &tram));  // not a player
    EXPECT_FALSE(TramVehicle::is_rider_of(nullptr, &tram));
}

// The demo model: every section dressed from its node, interiors lit, shadows switched by distance.
TEST_F(TramVehicleTest, TheDemoModelDressesEverySection) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/" + std::string(TramVehicle::MODEL))) {
        GTEST_SKIP() << "demo city not generated";
    }
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    TramVehicle& tram = add_tram();
    tram.start_on(straight(500.0), 100.0);
    std::vector<const engine::MeshInstance3D*> meshes;
    // A std::function, because the lambda has to call itself by name to go down the whole subtree.
    // Instances without a mesh are passed over.
    std::function<void(const engine::Node&)> collect = [&](const engine::Node& n) {
        if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&n); m && m->mesh()) meshes.push_back(m);
        for (const auto& c : n.get_children()) collect(*c);
    };
    for (int i = 0; i < tram.part_count(); ++i) {
        meshes.clear();
        collect(*tram.part_node(i));
        size_t own = 0;  // the section's own meshes, signs aside
        for (const auto* m : meshes) {
            // The visibility range tells the section's meshes from the signs: those above 1000 m
            // are the section's own, and the check below holds them to exactly 1200 m.
            if (m->visibility_range().end > 1000.0f) ++own;
        }
        EXPECT_GT(own, 0u) << i;
        for (const auto* m : meshes) {
            if (m->visibility_range().end > 1000.0f) {
                EXPECT_FLOAT_EQ(m->visibility_range().end, 1200.0f);
            }
        }
    }
    // The model's interior surfaces carry the shared lit copies, the ceiling among them.
    EXPECT_NE(TramVehicle::lit_material("ceiling"), nullptr);
    EXPECT_NE(TramVehicle::lit_material("light"), nullptr);
    TramVehicle::update_night_lights(1.0);
    EXPECT_FLOAT_EQ(server->material_get_standard(TramVehicle::lit_material("light")->id())->emission_energy, 5.0f);
    // Far from the camera, no section casts a shadow.
    camera_at({400.0f, 0.0f, 0.0f});
    ticks(1);
    EXPECT_FALSE(tram.shadows_on());
    meshes.clear();
    collect(*tram.part_node(2));
    for (const auto* m : meshes) EXPECT_NE(m->cast_shadows(), engine::render::ShadowCasting::on);
    // Arguments and folders are process-wide, so both are put back, in the same order as they were
    // set, to keep the demo data directory out of later tests.
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

}  // namespace
}  // namespace game
