// The ferry network: what it builds from the line file, the boats' first waits, the fleet fitted
// to the timetable with a relay of the spare boat, the lookout between boats, the pontoons kept
// on the water, switching the network off, and a line file that is missing, garbage or turned
// off by the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/navibus/ferry_network.h"
#include "src/navibus/scenarios/navibus_scenario.h"
#include "src/temps/day_night_cycle.h"
#include "tests/src/navibus/ferry_data_fixture.h"
#include "tests/src/navibus/ferry_test_routes.h"
#include "tests/support/data_folder_fixture.h"

namespace game {
namespace {

using ferry_test::day;
using ferry_test::every;
using ferry_test::Json;

constexpr double TICK = 1.0 / 60.0;

// A stop record: a 20 × 6 m pontoon beside the berth at (east, north), boats lying to the east.
Json stop(double east, double north, bool gangway) {
    Json record = {{"lon", east - 5.0},
                   {"lat", north},
                   {"berths", {{"NL", {{"out", {1, 0}}}}}},
                   {"pontoon",
                    {{"ring", {{east - 8, north - 10}, {east - 2, north - 10}, {east - 2, north + 10}, {east - 8, north + 10}}},
                     {"box", {{"center", {east - 5, north}}, {"axis", {0, 1}}}}}}};
    if (gangway) record["access"] = Json::array({{{"points", {{east - 8, north}, {east - 20, north}}}, {"bridge", true}}});
    return record;
}

Json route_record(const std::string& from, const std::string& to, int direction) {
    const double a = from == "A" ? 0.0 : 400.0;
    const double b = 400.0 - a;
    return {{"ref", "NL"}, {"service", "Navibus"}, {"direction", direction}, {"relation", 42}, {"name", from + " → " + to},
            {"points", {{0, a}, {0, (a + b) / 2}, {0, b}}}, {"stops", {from, to}}, {"stop_distances", {0, 400}}};
}

// Both ways between A (south) and B (north), 400 m apart; `one_way` leaves the return out.
Json line_file(bool one_way = false) {
    Json routes = Json::array({route_record("A", "B", 0)});
    if (!one_way) routes.push_back(route_record("B", "A", 1));
    return {{"stops", {{"A", stop(0, 0, true)}, {"B", stop(0, 400, false)}}}, {"routes", routes}};
}

// Runs of `run` min every `headway` minutes from 07:00, outbound at :05 and inbound at
// :05 + `back_after`.
std::shared_ptr<FerryTimetable> timetable(double headway, double run = 3.0, double back_after = 5.0) {
    return std::make_shared<FerryTimetable>(ferry_test::timetable_file(
        "NL", {{{"A", "B"}, "weekday", day(every(425, 1200, headway), {run})},
               {{"B", "A"}, "weekday", day(every(425 + back_after, 1200, headway), {run})}}));
}

class FerryNetworkScene {
public:
    FerryNetworkScene() { engine::World3D::install(&render, &physics); }
    ~FerryNetworkScene() {
        tree.reset();
        FerryVehicle::clear_plan();
        engine::World3D::install(nullptr, nullptr);
    }
    // A network built by hand at `hour` with the timetable given.
    FerryNetwork& build(std::shared_ptr<FerryTimetable> table, double hour = 15.0, const Json& file = line_file()) {
        auto node = std::make_unique<FerryNetwork>();
        node->auto_setup = false;
        FerryNetwork& n = *static_cast<FerryNetwork*>(tree->root()->add_child(std::move(node)));
        n.timetable = std::move(table);
        n.hour = hour;
        n.level_at = [this](glm::dvec3) { return water; };
        n.quay_at = [](glm::dvec2) { return 6.0; };
        n.load_data(file, ferry_test::metres);
        n.ready_all = true;
        return n;
    }
    // Steps the network until `done`, at most `seconds`; the ticks it took, -1 when never.
    template <class Done>
    int until(FerryNetwork& n, Done done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / TICK); ++i) {
            if (done()) return i;
            n.step(TICK);
        }
        return done() ? static_cast<int>(seconds / TICK) : -1;
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    double water = 3.0;
};

class FerryNetworkTest : public ferry_test::GameDataTest, public FerryNetworkScene {};

TEST_F(FerryNetworkTest, BuildsARoutePerRecordAPontoonPerStopAndABoatPerRoute) {
    FerryNetwork& n = build(timetable(60));
    EXPECT_TRUE(n.is_in_group(RiverFerries::GROUP));
    ASSERT_EQ(n.routes.size(), 2u);
    ASSERT_EQ(n.boats.size(), 2u);
    ASSERT_EQ(n.pontoons.size(), 2u);
    EXPECT_EQ(n.boats[0]->name(), "Bateau NL 0");
    EXPECT_EQ(n.boats[1]->name(), "Bateau NL 1");
    EXPECT_EQ(n.boats[0]->cycle.route(), n.routes[0]);
    EXPECT_EQ(n.boats[1]->cycle.route(), n.routes[1]);
    EXPECT_EQ(n.pair_of(n.routes[0]), n.routes[1]);
    EXPECT_EQ(n.pair_of(n.routes[1]), n.routes[0]);
    EXPECT_NEAR(n.boats[1]->floating.phase, 1.3, 1e-12);
    // Pontoons on the water with their quay: the gangway's stop reads the quay, the other one
    // keeps its walkways level with the deck.
    const FerryPontoon* a = n.pontoon("A");
    const FerryPontoon* b = n.pontoon("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name(), "Ponton A");
    EXPECT_NEAR(*a->level(), 3.0, 1e-12);
    EXPECT_NEAR(a->quay(), 6.0, 1e-12);
    EXPECT_NEAR(b->quay(), 3.9, 1e-12);
    // Boats docked at their first stops.
    EXPECT_EQ(n.boat_at("A"), n.boats[0]);
    EXPECT_EQ(n.boat_at("B"), n.boats[1]);
    EXPECT_EQ(n.boat_at("C"), nullptr);
}

TEST_F(FerryNetworkTest, TheDirectionLeavingFirstWaitsFortySecondsTheOtherItsGapMore) {
    FerryNetwork& n = build(timetable(60));  // 15:05 out, 15:10 back
    EXPECT_NEAR(n.boats[0]->dwell_left(), 40.0, 1e-9);
    EXPECT_NEAR(n.boats[1]->dwell_left(), 340.0, 1e-9);
    // Held at their pontoons.
    FerryNetworkScene held;
    auto node = std::make_unique<FerryNetwork>();
    node->auto_setup = false;
    node->first_wait = FerryCycle::HELD_WAIT;
    FerryNetwork& h = *static_cast<FerryNetwork*>(held.tree->root()->add_child(std::move(node)));
    h.timetable = timetable(60);
    h.level_at = [](glm::dvec3) { return 3.0; };
    h.load_data(line_file(), ferry_test::metres);
    EXPECT_NEAR(h.boats[0]->dwell_left(), FerryCycle::HELD_WAIT, 1e-6);
    EXPECT_NEAR(h.boats[1]->dwell_left(), FerryCycle::HELD_WAIT + 300.0, 1e-6);
}

TEST_F(FerryNetworkTest, OutOfServiceBothBoatsLieLaidUpAndNoneIsAtAStop) {
    FerryNetwork& n = build(timetable(60), 3.0);
    for (const FerryVehicle* boat : n.boats) EXPECT_EQ(boat->cycle.phase(), FerryPhase::LAID_UP);
    n.step(FerryNetwork::SLOW_STEP);
    EXPECT_EQ(n.boat_at("A"), nullptr);
    EXPECT_EQ(n.boat_at("B"), nullptr);
    for (const FerryVehicle* boat : n.boats) EXPECT_FALSE(boat->cycle.enabled);
}

TEST_F(FerryNetworkTest, OneBoatNeededTheSpareRelaysTheArrivingBoat) {
    // The inbound boat leaves B first and so reaches A while the outbound one still boards.
    FerryNetwork& n = build(timetable(60, 3.0, -5.0));
    FerryVehicle& first = *n.boats[0];
    FerryVehicle& spare = *n.boats[1];
    // Right after spawning the later boat is switched off, yet makes the trip it boards for.
    EXPECT_TRUE(first.cycle.enabled);
    EXPECT_FALSE(spare.cycle.enabled);
    ASSERT_GE(until(n, [&] { return spare.cycle.phase() == FerryPhase::UNDERWAY; }, 100.0), 0);
    ASSERT_GE(until(n, [&] { return spare.cycle.phase() == FerryPhase::LAID_UP; }, 900.0), 0);
    EXPECT_EQ(spare.cycle.route(), n.routes[0]);  // laid up at A, where the outbound starts
    // The first boat's next approach to A hands the service over.
    ASSERT_GE(until(n, [&] { return spare.cycle.enabled; }, 3600.0), 0);
    EXPECT_FALSE(first.cycle.enabled);
    EXPECT_EQ(first.cycle.phase(), FerryPhase::UNDERWAY);
    EXPECT_EQ(first.cycle.route(), n.routes[1]);
    EXPECT_LE(first.cycle.route()->length() - first.cycle.motion.distance, FerryNetwork::RELAY_DISTANCE);
    // The spare boards 20 s and leaves; the relieved boat docks at A and lays up there.
    const int leaves = until(n, [&] { return spare.cycle.phase() == FerryPhase::UNDERWAY; }, 60.0);
    ASSERT_GE(leaves, 0);
    EXPECT_NEAR(leaves * TICK, FerryNetwork::RELAY_WAIT, 0.6);
    ASSERT_GE(until(n, [&] { return first.cycle.phase() == FerryPhase::LAID_UP; }, 600.0), 0);
    EXPECT_EQ(first.cycle.route(), n.routes[0]);
    EXPECT_NEAR(first.hull_position().z, 0.0f, 0.6f);
}

TEST_F(FerryNetworkTest, TwoBoatsNeededBothRunWithoutRelay) {
    FerryNetwork& n = build(timetable(10, 6.0));
    n.step(FerryNetwork::SLOW_STEP);
    EXPECT_TRUE(n.boats[0]->cycle.enabled);
    EXPECT_TRUE(n.boats[1]->cycle.enabled);
    for (int i = 0; i < static_cast<int>(900.0 / TICK); ++i) {
        n.step(TICK);
        ASSERT_TRUE(n.boats[0]->cycle.enabled && n.boats[1]->cycle.enabled) << i;
    }
}

TEST_F(FerryNetworkTest, MovingBoatsWaitOnlyForEarlierOnesDockedBoatsStopEveryone) {
    FerryNetwork& n = build(timetable(60));
    FerryVehicle& first = *n.boats[0];
    FerryVehicle& second = *n.boats[1];
    // The first boat sails out of A north; the second, docked at B, lies in its path.
    ASSERT_GE(until(n, [&] { return first.cycle.motion.distance > 320.0; }, 300.0), 0);
    ASSERT_EQ(second.cycle.motion.state, TramMotionState::DWELLING);
    EXPECT_LT(n.free_distance_ahead(first), 400.0 - first.cycle.motion.distance - 10.0);
    // Once both move, head-on, the later boat gives way and the earlier one does not.
    second.cycle.motion.dwell_left = 0.0;
    ASSERT_GE(until(n, [&] { return second.cycle.motion.state != TramMotionState::DWELLING; }, 30.0), 0);
    EXPECT_EQ(n.free_distance_ahead(first), FerryNetwork::INF);
    EXPECT_LT(n.free_distance_ahead(second), FerryNetwork::INF);
    // A swimmer ahead of the first boat.
    const glm::vec3 bow = first.hull_position() + glm::vec3(0.0f, 0.0f, -40.0f);
    const std::array<glm::vec3, 1> swimmers{bow};
    n.set_swimmers(swimmers);
    EXPECT_LT(n.free_distance_ahead(first), 40.0);
    n.set_swimmers({});
    EXPECT_EQ(n.free_distance_ahead(first), FerryNetwork::INF);
}

TEST_F(FerryNetworkTest, PontoonsFollowTheWaterAtTheirRate) {
    FerryNetwork& n = build(timetable(60));
    water = 4.0;
    n.step(FerryNetwork::SLOW_STEP);
    EXPECT_NEAR(*n.pontoon("A")->level(), 3.0 + FerryNetwork::LEVEL_RATE * FerryNetwork::SLOW_STEP, 1e-9);
    EXPECT_NEAR(n.pontoon("B")->quay(), 4.0 + 0.9, 1e-9);  // without a gangway: the water's deck height
    for (int i = 0; i < 10; ++i) n.step(FerryNetwork::SLOW_STEP);
    EXPECT_NEAR(*n.pontoon("A")->level(), 4.0, 1e-9);
}

TEST_F(FerryNetworkTest, HiddenTheNetworkFreezesItsBoatsAndShownTheyResume) {
    FerryNetwork& n = build(timetable(60));
    FerryVehicle& boat = *n.boats[0];
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) tree->iteration(TICK);
    };
    frames(60 * 60);
    ASSERT_GT(boat.cycle.motion.distance, 1.0);
    n.set_enabled(false);
    EXPECT_FALSE(n.is_visible_in_tree());
    const double at = boat.cycle.motion.distance;
    frames(600);
    EXPECT_EQ(boat.cycle.motion.distance, at);
    n.set_enabled(true);
    frames(120);
    EXPECT_GT(boat.cycle.motion.distance, at);
}

TEST_F(FerryNetworkTest, ALineWithOneDirectionPairsWithItself) {
    FerryNetwork& n = build(timetable(60), 15.0, line_file(true));
    ASSERT_EQ(n.routes.size(), 1u);
    EXPECT_EQ(n.pair_of(n.routes[0]), n.routes[0]);
}

TEST(FerryNetworkClock, NightFactorFromTheSun) {
    EXPECT_DOUBLE_EQ(FerryNetwork::night_of(10.0), 0.0);
    EXPECT_DOUBLE_EQ(FerryNetwork::night_of(2.0), 0.0);
    EXPECT_DOUBLE_EQ(FerryNetwork::night_of(-2.0), 0.5);
    EXPECT_DOUBLE_EQ(FerryNetwork::night_of(-6.0), 1.0);
    EXPECT_DOUBLE_EQ(FerryNetwork::night_of(-30.0), 1.0);
}

// The clock's sun lights the boats: on the scenario's winter day they are dark at 14:00 and lit
// at 20:12; on the game's own start date, 21 June, 20:12 is still broad day.
TEST_F(FerryNetworkTest, TheClockLightsTheBoatsOnlyAfterDark) {
    DayNightCycle& clock = *tree->root()->emplace_child<DayNightCycle>();
    FerryNetwork& n = build(timetable(60));
    tree->iteration(TICK);
    ASSERT_FALSE(n.boats.empty());
    struct Case {
        GameDate date;
        double hour;
        bool lit;
    };
    const Case cases[] = {
        {NavibusScenario::DATE, NavibusScenario::DAY_HOUR, false},
        {NavibusScenario::DATE, NavibusScenario::NIGHT_HOUR, true},
        {{2026, 6, 21}, NavibusScenario::NIGHT_HOUR, false},
        {{2026, 6, 21}, 23.0, true},
    };
    for (const Case& c : cases) {
        clock.set_date(c.date);
        clock.set_time(c.hour);
        clock.set_time_speed(0.0);
        n.step(FerryNetwork::SLOW_STEP);
        for (const FerryVehicle* boat : n.boats) {
            ASSERT_TRUE(boat->view() && boat->view()->lights()) << boat->name();
            EXPECT_EQ(boat->view()->lights()->is_visible_in_tree(), c.lit) << c.date.month << "/" << c.date.day << " " << c.hour;
        }
    }
}

// Set-up from the data folder.
class FerryNetworkFile : public DataFolderTest, public FerryNetworkScene {
protected:
    FerryNetwork& add() {
        FerryNetwork& n = *tree->root()->emplace_child<FerryNetwork>();
        for (int i = 0; i < 5; ++i) tree->iteration(TICK);
        return n;
    }
    [[nodiscard]] bool warned(std::string_view text) const {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

TEST_F(FerryNetworkFile, TurnedOffItIsReadyAtOnceWithNothing) {
    write("navibus/navibus_lines.json", line_file().dump());
    use_args({"--sans-navibus"});
    FerryNetwork& n = *tree->root()->emplace_child<FerryNetwork>();
    EXPECT_TRUE(n.ready_all);
    EXPECT_TRUE(n.routes.empty());
    EXPECT_TRUE(n.boats.empty());
    EXPECT_TRUE(n.pontoons.empty());
    EXPECT_EQ(n.boat_at("A"), nullptr);
    EXPECT_TRUE(FerryNetwork::disabled_by_args(engine::os::UserArgs::current().all()));
}

TEST_F(FerryNetworkFile, AMissingOrGarbageLineFileBuildsNothingAndIsReady) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
        const char* warning;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "FerryNetwork: navibus/navibus_lines.json absent (tools/navibus/extract_navibus.py)"},
        {"cut short", std::string(R"({"stops": {"A": {"lon": 0, )"), "FerryNetwork: navibus/navibus_lines.json illisible"},
        {"not an object", std::string(R"([{"stops": {}}, {"routes": []}])"), "FerryNetwork: navibus/navibus_lines.json illisible"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(data / "navibus/navibus_lines.json");
        if (c.text) write("navibus/navibus_lines.json", *c.text);
        logged.clear();
        FerryNetwork& n = add();
        EXPECT_TRUE(n.ready_all) << c.what;
        EXPECT_TRUE(n.routes.empty()) << c.what;
        EXPECT_TRUE(n.pontoons.empty()) << c.what;
        EXPECT_TRUE(n.boats.empty()) << c.what;
        EXPECT_EQ(n.child_count(), 0u) << c.what;
        EXPECT_TRUE(warned(c.warning)) << c.what;
        n.step(1.0);  // running it does nothing either
        n.queue_free();
        tree->iteration(TICK);
    }
}

}  // namespace
}  // namespace game
