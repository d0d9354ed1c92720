// The mission autopilot on the stand-alone world: a fake port that moves the world's player and
// cars at once, with its waits run by a scene tree while the engine steps.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "src/missions/moteur/objectives/obj_choice.h"
#include "src/missions/moteur/objectives/obj_dialogue.h"
#include "src/missions/moteur/objectives/obj_photo.h"
#include "src/missions/moteur/objectives/obj_tail.h"
#include "src/missions/scenarios/mission_autopilot.h"
#include "src/rides/contracts/cab_service.h"
#include "tests/src/missions/step_fixture.h"

namespace game::missions {
namespace {

// One physics step at 60 Hz. The tests turn seconds into ticks with it: a 30 s wait is 1800
// passes, which is the count of held ticks the helicopter test expects.
constexpr double TICK = 1.0 / 60.0;

// Carries out the autopilot's orders directly on the test world, so a move is complete when the
// call returns, and records each order for the tests to read. Areas report themselves reached at
// once; waits for time or for a predicate really suspend and need the scene tree to run.
class FakePort : public AutopilotPort {
public:
    FakePort(MissionWorld& world, MissionEngine& engine) : world_(world), engine_(engine) {}

    // Files the label under passed or failed and hands the condition back, so the autopilot can
    // branch on it as it goes. The test itself does not fail here; it reads the two lists
    // afterwards.
    bool check(bool condition, std::string_view label) override {
        (condition ? passed : failed).emplace_back(label);
        return condition;
    }
    void print(std::string_view line) override { printed.emplace_back(line); }
    void progress(std::string_view line) override { progressed.emplace_back(line); }
    [[nodiscard]] bool headless() const override { return true; }
    // Succeeds without suspending and without looking at the player's position. The labels it
    // keeps therefore count how often the autopilot waited for an arrival, not whether the player
    // was there.
    engine::Task<bool> wait_area(glm::dvec2 /*at*/, double /*radius*/, std::string label) override {
        areas.push_back(std::move(label));
        co_return true;
    }
    engine::Task<void> wait_seconds(double seconds) override { co_await engine::seconds(seconds); }
    engine::Task<void> wait_ticks(int ticks) override {
        for (int i = 0; i < ticks; ++i) co_await engine::physics_frame();
    }
    engine::Task<void> wait_frame() override { co_await engine::next_frame(); }
    // Tests the predicate before each frame, so one that already holds costs no game time, and
    // once more after the last frame, so one that turns true on the final tick still counts.
    engine::Task<bool> wait_until(std::function<bool()> predicate, double seconds) override {
        for (double t = 0.0; t < seconds; t += TICK) {
            if (predicate()) co_return true;
            co_await engine::physics_frame();
        }
        co_return predicate();
    }
    engine::Task<void> witness(NodeRef /*car*/, NodeRef /*person*/, std::string name) override {
        shots.push_back(std::move(name));
        co_return;
    }
    // Writes the position the engine reads, with no travel in between. Each placement is also kept
    // in order, which lets a test compare the whole route.
    void place_player(glm::dvec2 xz) override {
        world_.pos = xz;
        placed.push_back(xz);
    }
    void place_player_at(glm::dvec3 position) override { place_player({position.x, position.z}); }
    void face_player(glm::dvec2 /*toward*/) override {}
    // Follows the world's car, not its vehicle. A player in the helicopter is therefore not
    // driving, because enter_vehicle leaves the car unset for it.
    [[nodiscard]] bool is_driving() const override { return static_cast<bool>(world_.car); }
    void exit_vehicle() override {
        world_.car = {};
        world_.vehicle = {};
    }
    // The helicopter becomes the vehicle but not the car. Any other vehicle fills both slots, and
    // exit_vehicle clears both together.
    void enter_vehicle(NodeRef vehicle) override {
        world_.vehicle = vehicle;
        if (vehicle != heli) world_.car = vehicle;
    }
    // Hands the press straight to the engine at the player's present position, so the player must
    // be placed before the press. Whether the engine used it is dropped; tests look at the step's
    // progress instead.
    void press_interact() override {
        ++presses;
        (void)engine_.interact(world_.pos);
    }
    // Moves the node, keeps the pose under the car's id, where a later one replaces it, and stops
    // the car. When it is the car the player sits in, the player's position goes along, since the
    // engine would otherwise still see the player at the old spot.
    void place_car(NodeRef car, glm::dvec2 xz, glm::dvec2 dir) override {
        testing::StepFixture::move(car, xz);
        poses[car.object_id()] = CarPose{xz, dir};
        world_.velocities[car.object_id()] = glm::dvec3(0.0);
        if (car == world_.car) world_.pos = xz;
    }
    [[nodiscard]] NodeRef test_car() override { return spare_car; }
    [[nodiscard]] NodeRef nearest_free_car(glm::dvec2 /*from*/, double /*radius*/) const override { return free_car; }
    // Knows one edge and does not clamp s: 14 gives (114, 0), and a negative s would give a point
    // before the edge starts. Keeping s at zero or above is thus left to the caller, which the
    // parking test relies on.
    [[nodiscard]] std::optional<EdgeFrame> edge_at(int64_t edge, double s) const override {
        // Edge 7 runs east from (100, 0), 8 m wide.
        if (edge != 7) return std::nullopt;
        return EdgeFrame{{100.0 + s, 0.0}, {1.0, 0.0}, 4.0};
    }
    // Everything west of x = 0 is water, and x = 0 itself is dry. Tests pick the sign of x to
    // place a buoy or a kerb in or out of the water.
    [[nodiscard]] bool over_water(glm::dvec2 xz) const override { return xz.x < 0.0; }
    void top_up(int64_t cents) override {
        world_.cents += cents;
        top_ups.push_back(cents);
    }
    [[nodiscard]] std::string money_text(int64_t c) const override { return std::to_string(c) + " c"; }
    [[nodiscard]] CabService* cab_service() const override { return cab; }
    [[nodiscard]] PlayerCharacter* player_character() const override { return nullptr; }
    [[nodiscard]] std::optional<glm::dvec3> exit_point(engine::Node3D* /*car*/) const override { return std::nullopt; }
    // Multiplies the path left by the number of asks so far: 3000 m is reported as 3000, then
    // 6000, then 9000. A budget that was worked out again on a later ask would show up as a longer
    // wait. With no path left there is no drive, and the ask is not counted.
    [[nodiscard]] std::optional<ScriptedDrive> scripted_drive(NodeRef /*car*/) const override {
        if (scripted_left <= 0.0) return std::nullopt;
        ++drive_asks;
        return ScriptedDrive{9.0, 10.0, false, 1, 5, scripted_left * drive_asks};
    }
    [[nodiscard]] glm::dvec2 heading(NodeRef /*node*/) const override { return {1.0, 0.0}; }
    [[nodiscard]] std::vector<NodeRef> running_vehicles() const override { return running; }
    // Returns the train the test prepared, or an empty reference when none was set, and counts the
    // call so that a tram step can be shown not to start one.
    NodeRef spawn_train() override {
        ++trains;
        return spare_train;
    }
    // Sets the world's ride as well as recording the vehicle. The ride is what leave_tram clears,
    // so an empty ride after a boarding shows that the player got off.
    void board_tram(NodeRef vehicle) override {
        boarded.push_back(vehicle);
        world_.ride = vehicle;
    }
    void leave_tram() override { world_.ride = {}; }
    // Returns the earlier value so that the caller can restore it when its fight is over.
    bool set_assume_captured(bool on) override {
        const bool was = captured;
        captured = on;
        return was;
    }
    [[nodiscard]] bool melee_ready() const override { return true; }
    // A punch thrown while the capture flag is off is also counted as blind, which shows whether
    // the autopilot had set the flag before it struck.
    void punch() override {
        ++punches;
        if (!captured) ++blind_punches;
    }
    // Every punch counts as a hit, so the number in the fight's label equals the punches since the
    // test last reset the counter.
    [[nodiscard]] int hits_landed() const override { return punches; }
    void heal_and_rest() override { ++heals; }
    [[nodiscard]] bool can_be_hit(NodeRef /*person*/) const override { return true; }
    [[nodiscard]] NodeRef helicopter() const override { return heli; }
    void reset_helicopter() override {}
    // Counts the drop but moves nothing. Whether the helicopter has landed is set by the test in
    // the world's landed_vehicles.
    void drop_helicopter(glm::dvec2 /*xz*/, double /*height*/) override { ++drops; }
    // Only calls that press the key are counted, so held_ticks gives the number of presses, while
    // heli_down keeps the last state and shows whether the key was let go.
    void hold_heli_down(bool held) override {
        heli_down = held;
        if (held) ++held_ticks;
    }
    [[nodiscard]] bool has_bike_share() const override { return false; }
    [[nodiscard]] NodeRef take_nearest_bike(double /*radius*/) override { return {}; }

    std::vector<std::string> passed;
    std::vector<std::string> failed;
    std::vector<std::string> printed;
    std::vector<std::string> progressed;
    CabService* cab = nullptr;
    std::vector<std::string> areas;
    std::vector<std::string> shots;
    std::vector<glm::dvec2> placed;
    std::map<engine::ObjectId, CarPose> poses;
    std::vector<int64_t> top_ups;
    // The references below stay empty until a test sets them, and an empty one is what the port
    // then returns for that vehicle.
    NodeRef spare_car;
    NodeRef free_car;
    NodeRef heli;
    int presses = 0;
    int drops = 0;
    int held_ticks = 0;
    bool heli_down = false;
    bool captured = false;
    double scripted_left = 0.0;
    // Mutable because scripted_drive is const and still has to count its calls.
    mutable int drive_asks = 0;
    std::vector<NodeRef> running;
    std::vector<NodeRef> boarded;
    NodeRef spare_train;
    int trains = 0;
    int punches = 0;
    int blind_punches = 0;
    int heals = 0;

private:
    // Both belong to the fixture and are only borrowed, so the port must not be used once the
    // fixture is gone.
    MissionWorld& world_;
    MissionEngine& engine_;
};

// Joins the stand-alone engine to a scene tree whose node runs the autopilot's coroutine. The port
// is built from the base fixture's world and engine, which exist by then because a base is
// constructed before the members of a derived class.
struct MissionAutopilotTest : testing::StepFixture {
    MissionAutopilotTest() : port(world, *engine) {
        pilot = tree.root()->emplace_child<engine::Node>("Pilote");
        add_place("loin", {5000, 5000});
    }
    // A last step that stays running, so the run is still there to read.
    static Json hold() { return Json{{"type", "aller_a"}, {"lieu", "loin"}}; }

    // Plays the current step to the end of its moves, the engine stepping meanwhile; false when
    // the play had not ended after `seconds` of game time.
    // `stepping` false holds the engine still, so the step cannot pass meanwhile.
    bool drive(double seconds = 60.0, bool stepping = true) {
        MissionRun* run = engine->current();
        if (run == nullptr) return false;
        bool done = false;
        // The coroutine gets its pointers as parameters, not as captures. Parameters are copied
        // into the coroutine's frame, while captures would live in the lambda object, a temporary
        // that is gone at the end of this statement.
        pilot->start([](FakePort* p, MissionEngine* e, MissionRun* r, bool* fin) -> engine::Task<void> {
            co_await MissionAutopilot::drive(*p, *e, *r);
            *fin = true;
        }(&port, engine.get(), run, &done));
        // The tree goes first in each tick, so the engine sees the moves the autopilot has just
        // made within the same tick.
        for (double t = 0.0; t < seconds && !done; t += TICK) {
            tree.iteration(TICK);
            if (stepping) engine->step(TICK);
        }
        return done;
    }
    // Compares the whole label, including accents and any numbers in it, so a changed wording in
    // the autopilot makes this return false.
    [[nodiscard]] bool failed(std::string_view label) const {
        return std::find(port.failed.begin(), port.failed.end(), label) != port.failed.end();
    }

    engine::SceneTree tree;
    engine::Node* pilot = nullptr;
    FakePort port;
};

// Both sub-steps are open at once. With mode "tous" the player is placed at (40, 0) and then (0,
// 40); with "un_parmi" reaching the first is enough, and the second placement must not happen.
TEST_F(MissionAutopilotTest, AGroupPlaysItsRunningSubStepsInOrderAndOnlyOneOfAnyOf) {
    add_place("a", {40, 0});
    add_place("b", {0, 40});
    for (const std::string mode : {"tous", "un_parmi"}) {
        // The port lives as long as the test, so the placements of the first mode would otherwise
        // be compared with those expected of the second.
        port.placed.clear();
        const Json group = {{"type", "groupe"},
                            {"mode", mode},
                            {"etapes", {{{"type", "aller_a"}, {"lieu", "a"}}, {{"type", "aller_a"}, {"lieu", "b"}}}}};
        ASSERT_TRUE(play(Json::array({group, hold()})));
        ASSERT_TRUE(drive()) << mode;
        const std::vector<glm::dvec2> all = {{40.0, 0.0}, {0.0, 40.0}};
        const std::vector<glm::dvec2> first = {{40.0, 0.0}};
        EXPECT_EQ(port.placed, mode == "tous" ? all : first) << mode;
        engine->step(TICK);
        EXPECT_EQ(engine->current()->step_index, 1) << mode;
        // Ends the run so that the next pass can start its own mission.
        engine->abandon();
    }
}

// Three lines are skipped to the end and the step passes. Of 45 lines, forty are skipped, which
// leaves the zero-based index at 40, the forty-first line, with the step still running.
TEST_F(MissionAutopilotTest, ADialogueHasAtMostFortyLinesSkipped) {
    for (const int count : {3, 45}) {
        Json lines = Json::array();
        for (int i = 0; i < count; ++i) lines.push_back(Json{{"qui", "Lou"}, {"texte", "Ligne " + std::to_string(i)}});
        ASSERT_TRUE(play(Json::array({{{"type", "dialogue"}, {"lignes", lines}}, hold()})));
        auto* talk = dynamic_cast<ObjDialogue*>(engine->current()->objective.get());
        ASSERT_NE(talk, nullptr);
        // Far less game time than the lines would take on their own: only the skips move them.
        ASSERT_TRUE(drive(30.0)) << count;
        if (count == 3) {
            EXPECT_EQ(engine->current()->step_index, 1);
        } else {
            // The talk pointer belongs to the run's objective, so the step must still be the
            // current one before its line is read. In the short case the step has passed, and only
            // the index is looked at.
            ASSERT_EQ(engine->current()->step_index, 0);
            EXPECT_EQ(talk->line, 40);
        }
        EXPECT_TRUE(port.failed.empty());
        engine->abandon();
    }
}

// A valid step supplies the run and its objective, while the step handed to the autopilot is a
// separate record with an unknown type. The play has to return without placing the player or
// making a check.
TEST_F(MissionAutopilotTest, AStepTypeOutsideTheTableIsNotPlayed) {
    add_place("quai", {40, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "aller_a"}, {"lieu", "quai"}}})));
    MissionRun* run = engine->current();
    bool done = false;
    pilot->start([](FakePort* p, MissionEngine* e, MissionRun* r, bool* fin) -> engine::Task<void> {
        Json step = Json::object();
        step["type"] = "danser";
        co_await MissionAutopilot::drive_objective(*p, *e, *r, std::move(step), r->objective.get());
        *fin = true;
    }(&port, engine.get(), run, &done));
    // A single iteration is given, so a play that settled into a wait would leave done false.
    tree.iteration(TICK);
    EXPECT_TRUE(done);
    EXPECT_TRUE(port.placed.empty());
    EXPECT_TRUE(port.passed.empty() && port.failed.empty());
    EXPECT_FALSE(MissionAutopilot::plays("danser"));
}

TEST_F(MissionAutopilotTest, WalkingToAPlaceReachesIt) {
    add_place("quai", {40, 10});
    ASSERT_TRUE(play(Json::array({{{"type", "aller_a"}, {"lieu", "quai"}}, hold()})));
    ASSERT_TRUE(drive());
    ASSERT_EQ(port.areas.size(), 1U);
    // The label carries the target in whole metres, which ties the wait to this place and not just
    // to some walk.
    EXPECT_EQ(port.areas[0], "à pied (40, 10)");
    frames(3);
    EXPECT_EQ(engine->current()->step_index, 1);
}

TEST_F(MissionAutopilotTest, TheTestChoiceNamesTheOptionAndTheLastMatchWins) {
    const Json step = {{"id", "q"}, {"options", {{{"id", "oui"}}, {{"id", "non"}}, {{"id", "oui"}}}}};
    struct Case {
        Json definition;
        int index;
    };
    // Without a test block, with an entry for another step, or with an id that is not among the
    // options, the answer falls back to index 0. The id "oui" stands at 0 and at 2, and the search
    // keeps the later one.
    const std::vector<Case> cases = {
        {Json::object(), 0},
        {Json{{"test", {{"choix", {{"autre", "non"}}}}}}, 0},
        {Json{{"test", {{"choix", {{"q", "absent"}}}}}}, 0},
        {Json{{"test", {{"choix", {{"q", "non"}}}}}}, 1},
        {Json{{"test", {{"choix", {{"q", "oui"}}}}}}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(MissionAutopilot::choice_index(c.definition, step), c.index) << c.definition.dump();
}

TEST_F(MissionAutopilotTest, AChoiceStepIsAnsweredFromTheTestBlock) {
    // The mission is added by hand because the test block sits beside the steps in the definition,
    // keyed by step id: q is to be answered with "non", which is index 1.
    catalogue.add(Json{{"id", "M02"}, {"titre", "Choix"}, {"publics", {"tout_public"}},
                       {"test", {{"choix", {{"q", "non"}}}}},
                       {"etapes", {{{"id", "q"}, {"type", "choix"}, {"options", {{{"id", "oui"}, {"texte", "Oui"}},
                                                                                   {{"id", "non"}, {"texte", "Non"}}}}},
                                   {{"id", "fin"}, {"type", "aller_a"}, {"lieu", "loin"}}}}});
    ASSERT_TRUE(engine->start("M02"));
    auto* choice = dynamic_cast<ObjChoice*>(engine->current()->objective.get());
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(drive());
    EXPECT_EQ(choice->chosen, 1);
}

TEST_F(MissionAutopilotTest, PayingTopsUpOnlyWhatTheWalletLacks) {
    struct Case {
        int64_t balance;
        int64_t top_up;
    };
    // For a price of 500, a balance of 200 lacks 300 and ends at 0; 900 needs nothing and ends at
    // 400; exactly 500 also needs nothing, which checks the boundary.
    for (const Case c : {Case{200, 300}, Case{900, 0}, Case{500, 0}}) {
        world.cents = c.balance;
        ASSERT_TRUE(play(Json::array({{{"type", "payer"}, {"centimes", 500}}, hold()})));
        ASSERT_TRUE(drive());
        // The advance is kept as a fact of the run, and it has to agree with what the port was
        // asked to add to the wallet.
        const int64_t advance = whole_of(engine->current()->facts, MissionAutopilot::ADVANCE_FACT);
        EXPECT_EQ(advance, c.top_up) << c.balance;
        EXPECT_EQ(port.top_ups.empty() ? 0 : port.top_ups.back(), c.top_up) << c.balance;
        // Woken, the engine pays at its next update rather than after its wake period.
        engine->step(0.0);
        EXPECT_EQ(engine->current()->step_index, 1) << c.balance;
        EXPECT_EQ(world.cents, c.balance + c.top_up - 500);
        engine->abandon();
        // Without this, the next case, which adds nothing, would read the 300 of the first one as
        // its own top-up.
        port.top_ups.clear();
    }
}

// The reach allowed for the snap is 0.7 times the third argument: 30 gives 21 m and 60 gives 42 m.
// An accepted snap supplies both the position and the kerb point, so edge 7 replaces edge 2. A
// refused or empty one keeps the place's own position and drops its kerb point.
TEST_F(MissionAutopilotTest, ACarDrivesToTheRoadSnapOnlyWhenItLiesNearThePoint) {
    const Json point = {{"nom", "pont"}, {"xz", {100.0, 0.0}}, {"point", {{"edge", 2}, {"s", 1.0}}}};
    const Json near = {{"xz", {100.0, 20.0}}, {"edge", 7}, {"s", 12.0}};
    const Json far = {{"xz", {100.0, 43.0}}, {"edge", 7}, {"s", 12.0}};
    glm::dvec2 xz;
    const Json to_near = MissionAutopilot::pass_target(point, near, 30.0);  // 20 m ≤ 21 m
    ASSERT_TRUE(xz_of(to_near, "xz", xz));
    EXPECT_EQ(xz, glm::dvec2(100.0, 20.0));
    EXPECT_EQ(whole_of(to_near["point"], "edge"), 7);
    const Json to_far = MissionAutopilot::pass_target(point, far, 60.0);  // 43 m > 42 m
    ASSERT_TRUE(xz_of(to_far, "xz", xz));
    EXPECT_EQ(xz, glm::dvec2(100.0, 0.0));
    EXPECT_FALSE(to_far.contains("point"));
    EXPECT_FALSE(MissionAutopilot::pass_target(point, Json::object(), 60.0).contains("point"));
}

TEST_F(MissionAutopilotTest, ParkingSetsTheCarBeforeTheKerbPointOrSouthOfThePlace) {
    const NodeRef car = make_car({0, 0});
    // Kerb point 20 m along edge 7 (east from x = 100, half width 4): 6 m back, 2 m to its right.
    MissionAutopilot::park(port, car, Json{{"xz", {120.0, 5.0}}, {"point", {{"edge", 7}, {"s", 20.0}}}});
    // The car stands at s = 20 - 6 = 14, which is x = 114. Heading east its right is south, or +y
    // here, hence y = 2.
    CarPose pose = port.poses.at(car.object_id());
    EXPECT_NEAR(pose.xz.x, 114.0, 1e-9);
    EXPECT_NEAR(pose.xz.y, 2.0, 1e-9);
    EXPECT_EQ(pose.dir, glm::dvec2(1.0, 0.0));
    // Before the start of the edge: at its start.
    MissionAutopilot::park(port, car, Json{{"xz", {102.0, 5.0}}, {"point", {{"edge", 7}, {"s", 2.0}}}});
    // Here s = 2 - 6 would be -4, so it is held at 0 and the car stands at x = 100.
    EXPECT_NEAR(port.poses.at(car.object_id()).xz.x, 100.0, 1e-9);
    // No kerb point, or one on an edge the road does not know.
    for (const Json& place : {Json{{"xz", {30.0, 40.0}}}, Json{{"xz", {30.0, 40.0}}, {"point", {{"edge", 99}, {"s", 5.0}}}}}) {
        MissionAutopilot::park(port, car, place);
        pose = port.poses.at(car.object_id());
        // Without a usable edge the car is set 6 m south of the place, 40 + 6 = 46, and faces
        // north toward it.
        EXPECT_EQ(pose.xz, glm::dvec2(30.0, 46.0)) << place.dump();
        EXPECT_EQ(pose.dir, glm::dvec2(0.0, -1.0)) << place.dump();
    }
}

TEST_F(MissionAutopilotTest, AParkStepLeavesTheCarOnThePlaceAtItsBearingStill) {
    add_place("place", {50, 60});
    const NodeRef car = make_car({0, 0}, 8.0);
    // Both slots are needed for a player at the wheel: the port reads the car to tell that the
    // player is driving.
    world.car = car;
    world.vehicle = car;
    ASSERT_TRUE(play(Json::array({{{"type", "se_garer"}, {"lieu", "place"}, {"cap", 90}}, hold()})));
    ASSERT_TRUE(drive());
    const CarPose pose = port.poses.at(car.object_id());
    EXPECT_EQ(pose.xz, glm::dvec2(50.0, 60.0));
    // A bearing runs clockwise from north, which is -y, so 90 gives (1, 0). The comparison has a
    // tolerance because the cosine of a right angle is not exactly zero in floating point.
    EXPECT_NEAR(pose.dir.x, 1.0, 1e-9);  // 90° is east
    EXPECT_NEAR(pose.dir.y, 0.0, 1e-9);
    EXPECT_EQ(world.velocities[car.object_id()], glm::dvec3(0.0));
    EXPECT_TRUE(port.failed.empty());
}

// The player has no car, so the check at the wheel fails and the play ends before any car is
// posed.
TEST_F(MissionAutopilotTest, AParkStepOnFootFailsItsCheckAndMovesNothing) {
    add_place("place", {50, 60});
    ASSERT_TRUE(play(Json::array({{{"type", "se_garer"}, {"lieu", "place"}}})));
    ASSERT_TRUE(drive());
    EXPECT_TRUE(failed("au volant, vers la place"));
    EXPECT_TRUE(port.poses.empty());
}

// Snaps every candidate onto a kerb the test chooses.
class SnapWorld : public MissionWorld {
public:
    // An empty record means that no road was found. The snap function must be set before the first
    // call, as calling an empty std::function throws.
    [[nodiscard]] Json snap_to_road(glm::dvec2 xz) const override {
        ++asked;
        const std::optional<glm::dvec2> to = snap(xz);
        return to ? Json{{"xz", xz_json(*to)}} : Json::object();
    }
    std::function<std::optional<glm::dvec2>(glm::dvec2)> snap;
    mutable int asked = 0;
};

// Candidates lie on a circle 45 degrees apart, starting 0.4 rad from east and turning toward
// south. A kerb is kept when it is at least 0.8 of the asked distance away, so 80 m for 100 m, and
// not over water.
TEST_F(MissionAutopilotTest, ARoadSpotAwayTurnsFromEastTowardSouthAndKeepsFarDryKerbs) {
    SnapWorld roads;
    const glm::dvec2 from(500.0, 0.0);
    // Works out the expected positions independently of the autopilot. Candidate 0 is at about
    // (592.1, 38.9); from x = 500 the whole circle stays dry, so water plays no part in the first
    // two checks.
    auto candidate = [from](int k) {
        const double a = 0.4 + k * std::numbers::pi / 4.0;
        return from + 100.0 * glm::dvec2(std::cos(a), std::sin(a));
    };
    glm::dvec2 xz;
    // Every candidate on a kerb: the first.
    roads.snap = [](glm::dvec2 p) { return std::optional<glm::dvec2>(p); };
    ASSERT_TRUE(xz_of(MissionAutopilot::_road_away(roads, port, from, 100.0), "xz", xz));
    EXPECT_NEAR(glm::distance(xz, candidate(0)), 0.0, 1e-9);
    // The first snaps 79 m away (too near), the second lands at 80 m: kept.
    roads.snap = [from, candidate](glm::dvec2 p) {
        const glm::dvec2 d = glm::normalize(p - from);
        return std::optional<glm::dvec2>(from + d * (glm::distance(p, candidate(0)) < 1e-6 ? 79.0 : 80.0));
    };
    ASSERT_TRUE(xz_of(MissionAutopilot::_road_away(roads, port, from, 100.0), "xz", xz));
    EXPECT_NEAR(glm::distance(xz, from), 80.0, 1e-9);
    // The second candidate, at 0.4 rad plus 45 degrees, is still south of the start, so its y is
    // positive.
    EXPECT_GT(xz.y, 0.0);
    // All over water (x < 0 in the fake), or no kerb at all: an empty record after eight tries.
    roads.asked = 0;
    // Some of these kerbs are far enough and can only be refused for being in water: the second
    // candidate snaps to about (-1, 92.7), some 93 m away.
    roads.snap = [](glm::dvec2 p) { return std::optional<glm::dvec2>(glm::dvec2(-1.0, p.y)); };
    EXPECT_TRUE(MissionAutopilot::_road_away(roads, port, glm::dvec2(0.0), 100.0).empty());
    // Eight steps of 45 degrees complete the circle, so a ninth try would repeat the first.
    EXPECT_EQ(roads.asked, 8);
    roads.snap = [](glm::dvec2) { return std::optional<glm::dvec2>(); };
    EXPECT_TRUE(MissionAutopilot::_road_away(roads, port, from, 100.0).empty());
}

// The buoy at x = 10 is dry and the one at x = -30 is in the water. The autopilot still waits at
// the dry one, hence three areas, but does not place the player there, so the first placement is
// the second buoy.
TEST_F(MissionAutopilotTest, ASwimSkipsABuoyOffWater) {
    add_place("dry", {10, 0});
    add_place("wet", {-30, 0});
    add_place("quai", {-60, 0});
    ASSERT_TRUE(play(Json::array({{{"type", "nager_jusqu_a"}, {"lieu", "quai"}, {"bouees", {"dry", "wet"}}},
                                  hold()})));
    ASSERT_TRUE(drive());
    ASSERT_EQ(port.areas.size(), 3U);  // both buoys, then the walk ashore
    ASSERT_GE(port.placed.size(), 1U);
    EXPECT_EQ(port.placed.front(), glm::dvec2(-30.0, 0.0));
    for (const glm::dvec2& xz : port.placed) EXPECT_NE(xz, glm::dvec2(10.0, 0.0));
}

TEST_F(MissionAutopilotTest, AHelicopterThatNeverLandsFailsAfterThirtySecondsWithTheKeyReleased) {
    add_place("pose", {0, 80});
    const NodeRef heli = make_car({0, 0}, 0.0, "helico");
    port.heli = heli;
    world.vehicle = heli;
    ASSERT_TRUE(play(Json::array({{{"type", "se_poser"}, {"lieu", "pose"}}})));
    ASSERT_TRUE(drive(40.0));
    EXPECT_TRUE(failed("hélicoptère posé"));
    EXPECT_FALSE(port.heli_down);
    // The key is pressed once per tick for 30 s at 60 ticks a second, 1800 in all, and the last
    // call released it.
    EXPECT_EQ(port.held_ticks, 30 * 60);
    EXPECT_EQ(port.drops, 1);

    // Landed on the fourth tick: the key is held four times and released.
    engine->abandon();
    // The counters go back to zero so that the second half measures its own landing and not the
    // 1800 ticks before it.
    port.held_ticks = 0;
    port.drops = 0;
    port.failed.clear();
    ASSERT_TRUE(play(Json::array({{{"type", "se_poser"}, {"lieu", "pose"}}})));
    world.landed_vehicles[heli.object_id()] = false;
    bool done = false;
    pilot->start([](FakePort* p, MissionEngine* e, MissionRun* r, bool* fin) -> engine::Task<void> {
        co_await MissionAutopilot::drive(*p, *e, *r);
        *fin = true;
    }(&port, engine.get(), engine->current(), &done));
    // The loop is written out here because drive() gives no chance to change the world between
    // ticks. It is capped at 600 ticks, or 10 s, well short of the 30 s timeout, so a landing that
    // went unnoticed leaves done false.
    for (int i = 0; i < 600 && !done; ++i) {
        // Checked before the tree runs: after the fourth press the landing is in place when the
        // autopilot next looks, so no fifth press follows.
        if (port.held_ticks >= 4) world.landed_vehicles[heli.object_id()] = true;
        tree.iteration(TICK);
        engine->step(TICK);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(port.held_ticks, 4);
    EXPECT_FALSE(port.heli_down);
    EXPECT_FALSE(failed("hélicoptère posé"));
}

TEST_F(MissionAutopilotTest, APhotoTheFramingRefusesIsNotShotAndFailsTheScenario) {
    add_place("tour", {0, 0}, "la tour");
    // distance_max 20 m puts the player 15 m back, nearer than distance_min 16 m: "pres".
    ASSERT_TRUE(play(Json::array({{{"type", "photographier"}, {"lieu", "tour"}, {"distance_max", 20}, {"distance_min", 16}}})));
    auto* photo = dynamic_cast<ObjPhoto*>(engine->current()->objective.get());
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(drive());
    EXPECT_FALSE(photo->done);
    // The same text goes to the failed check and to the printed output, with the engine's reason
    // for refusing the shot in the brackets.
    const std::string line = "Scenario: photo de la tour déclenchée sans cadrage (pres)";
    EXPECT_TRUE(failed(line));
    ASSERT_EQ(port.printed.size(), 1U);
    EXPECT_EQ(port.printed[0], line);
}

TEST_F(MissionAutopilotTest, AFramedPhotoIsTakenByTheInteractPress) {
    add_place("tour", {0, 0}, "la tour");
    ASSERT_TRUE(play(Json::array({{{"type", "photographier"}, {"lieu", "tour"}}, hold()})));
    ASSERT_TRUE(drive());
    // Exactly one press: the fake port passes it to the engine, which takes the picture at the
    // player's position, and the step then passes on the engine's next updates.
    EXPECT_EQ(port.presses, 1);
    EXPECT_TRUE(port.failed.empty());
    frames(2);
    EXPECT_EQ(engine->current()->step_index, 1);
}

// Without a centre the leash is ignored, even at 0. With a centre, a leash of 0 rules out every
// punch although the thug stands exactly on it, while 2 m lets the fight go on to its third punch.
TEST_F(MissionAutopilotTest, AFightPunchesUntilItsGoalAndALeashOfZeroNeverPunches) {
    ASSERT_TRUE(play(Json::array({hold()})));
    MissionRun* run = engine->current();
    const NodeRef thug = make_car({20, 0});
    run->set_actor("voyou", thug);
    struct Case {
        std::optional<glm::dvec2> center;
        double leash;
        int stop_after;  // punches before the goal counts as reached
        bool reached;
    };
    for (const Case c : {Case{std::nullopt, 0.0, 3, true}, Case{glm::dvec2(20.0, 0.0), 0.0, 3, false},
                         Case{glm::dvec2(20.0, 0.0), 2.0, 3, true}}) {
        port.punches = 0;
        port.blind_punches = 0;
        port.failed.clear();
        port.passed.clear();
        bool done = false;
        pilot->start([](FakePort* p, MissionEngine* e, MissionRun* r, Case k, bool* fin) -> engine::Task<void> {
            std::vector<std::string> roles = {"voyou"};
            // The goal holds the port pointer and the case by value, so it stays valid while it is
            // passed on and called across the coroutine's waits.
            std::function<bool()> goal = [p, k] { return p->punches >= k.stop_after; };
            co_await MissionAutopilot::_beat(*p, *e, *r, std::move(roles), std::move(goal), 20.0, k.center, k.leash);
            *fin = true;
        }(&port, engine.get(), run, c, &done));
        // The engine is not stepped, as the fight depends on the port alone. The second case
        // cannot reach its goal, so it has to give up by itself within these 1800 ticks.
        for (int i = 0; i < 60 * 30 && !done; ++i) tree.iteration(TICK);
        ASSERT_TRUE(done);
        EXPECT_EQ(port.punches, c.reached ? 3 : 0) << c.leash;
        EXPECT_EQ(port.blind_punches, 0);
        // The flag was off before the fight, so off is what has to be restored.
        EXPECT_FALSE(port.captured);  // put back as found
        EXPECT_GT(port.heals, 0);
        const std::string label = "combat mené au bout (" + std::to_string(port.punches) + " coups portés)";
        EXPECT_EQ(c.reached ? port.passed.back() : port.failed.back(), label);
    }
}

// The budget is the larger of 240 s and path / pace x 1.5 + 30, with the pace taken as at least
// 0.5 m/s. A path of 100 m at 1.4 m/s gives about 137 s, so 240 holds; 600 + 400 m gives about
// 1101 s; 300 m at 0.2 m/s is reckoned at 0.5 and gives 930 s.
TEST_F(MissionAutopilotTest, AFollowHasFourMinutesOrItsPathAtItsPaceWithHalfAgainAndThirtySeconds) {
    const glm::dvec3 ghost(0.0, 0.0, 0.0);
    struct Case {
        std::vector<glm::dvec3> points;
        double speed;
        double budget;
    };
    const std::vector<Case> cases = {
        {{}, 1.4, 240.0},
        {{{100.0, 0.0, 0.0}}, 1.4, 240.0},
        {{{600.0, 5.0, 0.0}, {600.0, -3.0, 400.0}}, 1.4, 1000.0 / 1.4 * 1.5 + 30.0},  // heights do not count
        {{{300.0, 0.0, 0.0}}, 0.2, 300.0 / 0.5 * 1.5 + 30.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MissionAutopilot::follow_budget(ghost, c.points, c.speed), c.budget, 1e-9) << c.points.size();
    }
}

// With no kerb to go to, both steps must end on a failed check and not place the player somewhere
// arbitrary. Evading makes two checks: the missing wanted level does not stop it from also looking
// for a street.
TEST_F(MissionAutopilotTest, EvadingOrFleeingWithNoKerbAwayFailsItsCheckAndLeavesThePlayerPut) {
    world.pos = {10.0, 20.0};
    for (const std::string type : {"semer", "fuir"}) {
        port.failed.clear();
        ASSERT_TRUE(play(Json::array({{{"type", type}}, hold()})));
        ASSERT_TRUE(drive(240.0)) << type;
        if (type == "semer") {
            EXPECT_TRUE(failed("recherché : 0 étoile(s)"));
            EXPECT_TRUE(failed("une rue où disparaître"));
        } else {
            EXPECT_TRUE(failed("une rue où fuir"));
        }
        EXPECT_TRUE(port.placed.empty()) << type;
        // The run may have ended during the play, so only one that still exists is abandoned.
        if (engine->current()) engine->abandon();
    }
}

TEST_F(MissionAutopilotTest, ATransitRideBoardsAVehicleOfTheLineOrATrainStartedForATrainStep) {
    add_place("commerce", {0, 0});
    add_place("gare", {900, 0});
    const NodeRef other = make_car({50, 0}, 0.0, "tram");
    world.transport_lines[other.object_id()] = Json{{"reseau", "tram"}, {"ligne", "2"}};
    const NodeRef tram = make_car({400, 0}, 0.0, "tram");
    world.transport_lines[tram.object_id()] = Json{{"reseau", "tram"}, {"ligne", "1"}};
    const NodeRef train = make_car({600, 0}, 0.0, "train");
    world.transport_lines[train.object_id()] = Json{{"reseau", "train"}, {"ligne", "TER 10"}};
    port.spare_train = train;
    struct Case {
        Json step;
        std::vector<NodeRef> running;
        NodeRef boarded;  // none: the line check fails
        int trains;
    };
    const Json tram_1 = {{"type", "prendre_transport"}, {"reseau", "tram"}, {"ligne", "1"}, {"monter", "commerce"},
                         {"descendre", "gare"}};
    // This step names no line, so the network is all it gives to choose a train by.
    const Json train_step = {{"type", "prendre_transport"}, {"reseau", "train"}, {"monter", "commerce"},
                             {"descendre", "gare"}};
    const std::vector<Case> cases = {
        {tram_1, {other, tram}, tram, 0},
        {tram_1, {other}, NodeRef(), 0},
        {train_step, {other}, train, 1},
    };
    for (const Case& c : cases) {
        port.running = c.running;
        port.boarded.clear();
        port.failed.clear();
        port.trains = 0;
        ASSERT_TRUE(play(Json::array({c.step, hold()})));
        ASSERT_TRUE(drive(60.0));
        EXPECT_EQ(port.trains, c.trains);
        if (c.boarded) {
            ASSERT_EQ(port.boarded.size(), 1U);
            EXPECT_EQ(port.boarded[0], c.boarded);
            EXPECT_FALSE(world.ride);  // got off
            // The message is evaluated only when the expectation fails, and then the list has a
            // first entry to show.
            EXPECT_TRUE(port.failed.empty()) << port.failed.front();
        } else {
            EXPECT_TRUE(port.boarded.empty());
            EXPECT_TRUE(failed("un véhicule de la ligne 1 circule"));
        }
        if (engine->current()) engine->abandon();
    }
}

// The budget is the larger of the base and path / speed x 1.5: 3000 m at 10 m/s gives 450 s, 100 m
// gives 15 s and so stays at 240, and 300 m at 0.2 m/s is reckoned at 1 m/s and gives 450 s.
TEST_F(MissionAutopilotTest, ATailBudgetGrowsOnceWithTheScriptedCarsPathLeft) {
    EXPECT_DOUBLE_EQ(MissionAutopilot::tail_budget(240.0, 3000.0, 10.0), 450.0);
    EXPECT_DOUBLE_EQ(MissionAutopilot::tail_budget(240.0, 100.0, 10.0), 240.0);
    EXPECT_DOUBLE_EQ(MissionAutopilot::tail_budget(240.0, 300.0, 0.2), 450.0);  // at least 1 m/s

    add_place("depart", {0, 0});
    add_place("fin", {3000, 0});
    const NodeRef car = make_car({0, 0});
    world.car = car;
    world.vehicle = car;
    port.scripted_left = 3000.0;  // then 6000, 9000 … were it asked again
    ASSERT_TRUE(play(Json::array({{{"type", "suivre_vehicule"}, {"depart", "depart"}, {"lieux", {"fin"}}}, hold()})));
    auto* tail = dynamic_cast<ObjTail*>(engine->current()->objective.get());
    ASSERT_NE(tail, nullptr);
    // Set by hand because the engine is held still during this play and cannot change the tail's
    // state.
    tail->driving = true;
    // The limit is well above the 450 s expected, so a budget that grew again would show as more
    // passes and not be cut off at the right count by chance.
    ASSERT_TRUE(drive(2000.0, false));
    EXPECT_EQ(port.areas.size(), 900U);  // 450 s in passes of 0.5 s
    EXPECT_TRUE(failed("une voiture filée était sur la route"));  // it never appeared
    // The 2700000 m are 3000 x 900: the port multiplies the path by the number of asks, so this
    // text used the nine-hundredth.
    EXPECT_TRUE(failed("filature menée au bout (vitesse 9.0, arrêtée par un piéton : false, tracé 1/5, reste 2700000 m), "
                       "lancée : false, roule : true"));
}

// A cab service whose orders are refused at a chosen call, or whose car never comes, or comes
// and takes the player at once.
class FakeCab : public CabService {
public:
    std::string begin() override {
        ++begins;
        // Starts from a fresh order each time, so a cancelled attempt leaves no reason or fare
        // behind. The state is set even when the call is refused, which leaves an order to be
        // dropped.
        order = CabOrder{};
        order.state = CabOrder::State::CHOOSING;
        return refuse_at == "begin" ? "circulation" : "";
    }
    std::string choose(glm::dvec2 /*xz*/, std::string_view /*label*/) override {
        order.state = CabOrder::State::QUOTED;
        return refuse_at == "choose" ? "sans_itineraire" : "";
    }
    std::string confirm() override {
        // A refused confirmation returns before the counter and the state change, so confirms
        // counts accepted orders and the order stays quoted.
        if (refuse_at == "confirm") return "solde";
        ++confirms;
        order.state = arrives ? CabOrder::State::ARRIVED : CabOrder::State::WAITING;
        order.car_distance_m = 800.0;
        return "";
    }
    [[nodiscard]] std::string confirm_refusal() const override { return ""; }
    void back() override {}
    bool cancel() override { return false; }
    // Works only with the player aboard. The fare of 1250 cents is noted on the order alone; the
    // fake takes nothing from the wallet.
    bool skip() override {
        if (order.state != CabOrder::State::ABOARD) return false;
        order.state = CabOrder::State::PAID;
        order.charged_cents = 1250;
        return true;
    }
    [[nodiscard]] double remaining_m() const override { return 0.0; }
    [[nodiscard]] int64_t missing_cents() const override { return 0; }
    [[nodiscard]] std::vector<CabTrip> recent_places() const override { return {}; }
    [[nodiscard]] CabContext context() const override { return CabContext{false, false, false, true}; }
    [[nodiscard]] bool skipping() const override { return false; }
    bool try_board(PlayerCharacter& /*player*/) override { return false; }
    void forget_player_position() override {
        // The fake boards the player here, as no player character exists in the test.
        if (order.state == CabOrder::State::ARRIVED) order.state = CabOrder::State::ABOARD;
    }
    [[nodiscard]] engine::Node3D* cab() const override { return nullptr; }
    // Every jump is counted, but an idle order is left as it is, since there is nothing to cancel.
    void on_world_jump() override {
        ++jumps;
        if (order.state != CabOrder::State::IDLE) {
            order.state = CabOrder::State::CANCELLED;
            order.reason = "saut";
        }
    }

    std::string refuse_at;
    bool arrives = false;
    int begins = 0;
    int confirms = 0;
    int jumps = 0;
};

// Whichever call refuses, trying again is pointless: one begin, one jump to drop the order and a
// single failed check.
TEST_F(MissionAutopilotTest, ARefusedCabOrderEndsAfterOneAttemptWithTheOrderDropped) {
    add_place("gare", {300, 0}, "la gare");
    for (const std::string at : {"begin", "choose", "confirm"}) {
        FakeCab cab;
        cab.refuse_at = at;
        port.cab = &cab;
        port.failed.clear();
        ASSERT_TRUE(play(Json::array({{{"type", "commander_course"}, {"lieu", "gare"}}, hold()})));
        ASSERT_TRUE(drive(400.0)) << at;
        EXPECT_EQ(cab.begins, 1) << at;
        EXPECT_EQ(cab.jumps, 1) << at;
        ASSERT_EQ(port.failed.size(), 1U) << at;
        // Finding the text at position 0 makes this a prefix test, because the rest of the label,
        // after the bracket, differs with the refusal.
        EXPECT_EQ(port.failed[0].rfind("course commandée vers la gare (", 0), 0U) << port.failed[0];
        engine->abandon();
        // The cab is local to this pass of the loop, so the port must let go of it before it is
        // destroyed.
        port.cab = nullptr;
    }
}

// The order is accepted and stays waiting until the autopilot gives up on it, four times over.
// Each attempt prints one line and reports progress three times, hence 4 and 12.
TEST_F(MissionAutopilotTest, ACabThatNeverArrivesIsOrderedFourTimesEachCancelled) {
    add_place("gare", {300, 0}, "la gare");
    FakeCab cab;
    port.cab = &cab;
    ASSERT_TRUE(play(Json::array({{{"type", "commander_course"}, {"lieu", "gare"}}, hold()})));
    // Allows up to 280 s of game time for each of the four attempts.
    ASSERT_TRUE(drive(4 * 280.0));
    EXPECT_EQ(cab.confirms, 4);
    EXPECT_EQ(cab.jumps, 4);
    EXPECT_EQ(port.printed.size(), 4U);
    EXPECT_EQ(port.progressed.size(), 12U);
    // The label shows the cancelled state, so the order was already dropped when the check was
    // made.
    EXPECT_TRUE(failed("la voiture commandée arrive (Course annulée)"));
}

TEST_F(MissionAutopilotTest, AnArrivedCabIsRiddenAndItsFareTakenOffTheAdvance) {
    add_place("gare", {300, 0}, "la gare");
    FakeCab cab;
    cab.arrives = true;
    port.cab = &cab;
    ASSERT_TRUE(play(Json::array({{{"type", "commander_course"}, {"lieu", "gare"}}, hold()})));
    ASSERT_TRUE(drive(120.0));
    EXPECT_EQ(cab.confirms, 1);
    EXPECT_TRUE(port.failed.empty()) << port.failed.front();
    EXPECT_EQ(cab.order.state, CabOrder::State::PAID);
    // Nothing was advanced in this run before the ride, so taking off the fare leaves 0 - 1250.
    EXPECT_EQ(whole_of(engine->current()->facts, MissionAutopilot::ADVANCE_FACT), -1250);
}

}  // namespace
}  // namespace game::missions
