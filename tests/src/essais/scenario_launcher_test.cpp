/*
 * Runs the scenario launcher inside small scene trees and judges it by the lines it prints, its
 * exit code and the state it leaves in fake services. Most runs go through run_scenarios, which
 * sets the command line, builds a reduced city and ticks it until the launcher asks to quit. The
 * timing tests instead start coroutines directly on an idle launcher and count ticks. Arguments,
 * log sink, startup marks and scenario table are shared by the whole process, so each test that
 * changes them must put them back for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenario_table.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/player/player.h"
#include "src/profiles/contracts/save_section.h"
#include "src/scenes/world/map_config.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/traffic/contracts/road_traffic.h"
#include "tests/support/tile_fixture.h"

using namespace game;

namespace {

// Indices of the reference tile, which stands at the world origin. The block covers X0 to X0 + 2
// and Y0 to Y0 + 2, so they must agree with the files the fixture writes.
constexpr int X0 = 32483;
constexpr int Y0 = 22992;

// A 3 × 3 block of small tiles dense enough for the world check around the player.
std::filesystem::path write_tiles() { return test_support::write_tile_block("brumaline_runner_tiles"); }

// Counts the world jumps, which the reset between two scenarios sends to group "rides".
class RideService : public engine::Node, public WorldJumpListener {
public:
    RideService() : Node("Rides") { add_to_group("rides"); }
    void on_world_jump() override { ++jumps; }
    int jumps = 0;
};

// The road traffic and the street population, which the reset switches back on.
class Traffic : public engine::Node, public RoadTraffic {
public:
    // Registered under the contract's name, which is how a scenario reaches it through the tree's
    // service lookup, whatever its parent.
    Traffic() : Node(NODE_NAME) { register_as(NODE_NAME); }
    [[nodiscard]] bool ready_all() const override { return true; }
    void set_enabled(bool on) override { enabled = on; }
    bool enabled = true;
};

class Population : public engine::Node, public PedestrianPopulation {
public:
    Population() : Node(NODE_NAME) { register_as(NODE_NAME); }
    [[nodiscard]] double fill_ratio() const override { return 1.0; }
    void despawn_all() override { ++despawns; }
    void set_auto_spawn(bool on) override { auto_spawn = on; }
    int despawns = 0;
    bool auto_spawn = true;
};

// What is left of a run once its tree is gone: the nodes die with the tree, so their state is
// copied here first.
struct RunResult {
    // Stays -1 when the tree never asked to quit, which tells a stuck run from a failed one.
    int exit_code = -1;
    std::vector<std::string> out;
    int jumps = 0;
    // Starts false while the fake starts enabled, so a true seen by a test was really read from
    // the tree.
    bool traffic_on = false;
    int despawns = 0;
    bool auto_spawn = false;
    // Compares whole lines; lines that hold a duration need a prefix test instead.
    [[nodiscard]] bool printed(std::string_view line) const {
        return std::find(out.begin(), out.end(), line) != out.end();
    }
};

// The game reduced to what the runner looks at: the city with its map, the player at the
// centre of the tiles, and "jouable" already reached.
RunResult run_scenarios(const std::string& names, std::filesystem::path tiles_dir = {},
                        std::function<bool(int, int)> expected_tile = {}) {
    // Written once per process and shared by the later runs, so no test may alter this folder.
    static const std::filesystem::path tiles = write_tiles();
    if (tiles_dir.empty()) tiles_dir = tiles;
    // Must be in place before the launcher is added below, since the scenario names reach it only
    // through the current arguments.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--scenario=" + names}));
    // Drops the marks of an earlier run in the same process, whose "jouable" would otherwise still
    // stand.
    StartupProfile::reset();
    RunResult run;
    // The sink holds a reference to the local result, so it has to be cleared before this function
    // returns.
    engine::log::set_sink([&](engine::log::Level, bool to_stdout, std::string_view line) {
        if (to_stdout) run.out.emplace_back(line);
    });
    {
        // The tree lives in its own block and is destroyed while the sink is still installed, so
        // lines logged during teardown are collected too.
        engine::SceneTree tree;
        auto* rides = tree.root()->emplace_child<RideService>();
        auto* nantes = tree.root()->emplace_child<engine::Node3D>(MapConfig::NODE_NAME);
        nantes->register_as(MapConfig::NODE_NAME);
        // Found wherever they stand.
        auto* traffic = nantes->emplace_child<engine::Node>("Roads")->emplace_child<Traffic>();
        auto* population = tree.root()->emplace_child<engine::Node>("Main")->emplace_child<Population>();
        const glm::dvec2 ref(X0, Y0);
        engine::map::MapStreamerSettings s;
        s.tiles_dir = tiles_dir;
        s.expected_tile = std::move(expected_tile);
        s.reference_tile = ref;
        // One tile on each side of the centre one: 3 × 3 = 9 tiles, the total the world check
        // prints.
        s.half_size = 1;
        s.sync_radius = -1;
        auto* map = nantes->add(std::make_unique<engine::map::MapStreamer>(s));
        map->register_as(MapNode::NAME);
        // The middle of the second tile along each axis, hence the middle of the block.
        const double centre = 1.5 * engine::map::TILE_SIZE;
        map->request_centre({centre, centre}, {centre, centre});
        tree.root()->emplace_child<Player>()->set_position({static_cast<float>(centre), 0, static_cast<float>(centre)});
        // Added after the services, the map and the player, so that all of them are already in the
        // tree when the launcher enters it.
        tree.root()->emplace_child<ScenarioLauncher>();
        StartupProfile::mark("jouable");
        // The bound of 20000 ticks, about 333 s at 60 a second, ends a run that never quits
        // instead of hanging the test.
        for (int i = 0; i < 20000 && !tree.quit_requested(); ++i) tree.iteration(1.0 / 60);
        run.exit_code = tree.quit_requested() ? tree.exit_code() : -1;
        run.jumps = rides->jumps;
        run.traffic_on = traffic->enabled;
        run.despawns = population->despawns;
        run.auto_spawn = population->auto_spawn;
    }
    engine::log::clear_sink();
    // Back to no arguments: the tests that add a launcher without naming a scenario count on it
    // staying idle.
    engine::os::UserArgs::set_current(engine::os::UserArgs());
    return run;
}

engine::Task<void> passing(ScenarioLauncher& r) {
    // The scenario stops the traffic and the pedestrians; the reset gives them back.
    r.tree()->service<RoadTraffic>(RoadTraffic::NODE_NAME)->set_enabled(false);
    r.tree()->service<PedestrianPopulation>(PedestrianPopulation::NODE_NAME)->set_auto_spawn(false);
    co_await r._wait_sim(0.5);
    r._check(true, "tout va bien");
}

engine::Task<void> area_at_centre(ScenarioLauncher& r) {
    const double centre = 1.5 * engine::map::TILE_SIZE;
    const bool built = co_await r._wait_area({centre, centre}, 100.0, "centre");
    r._check(built, "réponse de la carte");
}

// The co_return makes this a coroutine although it waits for nothing; without it the function
// could not return a task this way.
engine::Task<void> failing(ScenarioLauncher& r) {
    r._check(false, "le tram n'est pas venu");
    co_return;
}

}  // namespace

TEST(ScenarioLauncher, NamesFromTheFirstScenarioArgument) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> names;
    };
    // Empty items are dropped, order and repeats are kept, and only the first matching argument is
    // read. "--scenarios" lacks the "=" and does not match.
    const Case cases[] = {
        {{"--scenario=a,b"}, {"a", "b"}},
        {{"--scenario="}, {}},
        {{"--scenario=,,"}, {}},
        {{"--scenario=a,,b,a"}, {"a", "b", "a"}},
        {{"--scenario=x", "--scenario=y"}, {"x"}},
        {{"--scenarios"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ScenarioLauncher::parse_scenarios(engine::os::UserArgs(c.args)), c.names);
}

TEST(ScenarioLauncher, AnUnknownNameFailsAfterThePassingWorldCheck) {
    const RunResult run = run_scenarios("xyz");
    EXPECT_EQ(run.exit_code, 1);
    // The totals follow from nine equal tiles: 200 buildings, 60 roads and 3 meshed layers in each
    // give 1800, 540 and 27.
    EXPECT_TRUE(run.printed("  ok: tuiles construites autour du joueur (9 sur 9)"));
    EXPECT_TRUE(run.printed("  ok: bâtiments autour du joueur (1800)"));
    EXPECT_TRUE(run.printed("  ok: routes autour du joueur (540)"));
    EXPECT_TRUE(run.printed("  ok: couches maillées autour du joueur (27)"));
    EXPECT_TRUE(run.printed("SCENARIO FAIL xyz: scénario inconnu"));
    ASSERT_FALSE(run.out.empty());
    // rfind from position 0 tests the prefix only, as the elapsed time that follows changes from
    // run to run.
    EXPECT_EQ(run.out.back().rfind("SCENARIOS 0/1 PASS en ", 0), 0u) << run.out.back();
}

// A tile of the city whose file is missing is not built: the world check counts it.
TEST(ScenarioLauncher, TheWorldCheckCountsAMissingTileAsNotBuilt) {
    // A folder of its own, because removing a file from the shared block would break the other
    // runs.
    const std::filesystem::path tiles = test_support::write_tile_block("brumaline_runner_gap");
    std::filesystem::remove(tiles / engine::map::tile_file_name(16, X0 + 2, Y0));
    // The predicate expects a file for every tile; that is what makes the removed one count as
    // absent.
    const RunResult run = run_scenarios("xyz", tiles, [](int, int) { return true; });
    std::filesystem::remove_all(tiles);
    EXPECT_EQ(run.exit_code, 1);
    const auto has = [&run](auto predicate) { return std::any_of(run.out.begin(), run.out.end(), predicate); };
    // The reasons of a failure are joined with "; ", so the separator at the end shows that
    // another reason follows the tile count.
    EXPECT_TRUE(has([](const std::string& line) {
        return line.starts_with("SCENARIO FAIL xyz: tuiles construites autour du joueur (8 sur 9, 1 absentes ou illisibles); ");
    }));
    EXPECT_TRUE(has([](const std::string& line) {
        return line.starts_with("Scenario: carte prête") && line.ends_with(", 1 tuiles absentes ou illisibles");
    }));
}

// The passing scenario goes first and leaves traffic and spawning switched off. The failing one
// touches neither, so finding both on at the end proves the reset between them.
TEST(ScenarioLauncher, TwoScenariosOneResetBetweenThemAndTheSummary) {
    ScenarioTable::add("passe", passing);
    ScenarioTable::add("echoue", failing);
    const RunResult run = run_scenarios("passe,echoue");
    // Removed before the first expectation, so the table is clean whatever the checks below
    // conclude.
    ScenarioTable::remove("passe");
    ScenarioTable::remove("echoue");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.jumps, 1) << "the world is reset between two scenarios, not before the first";
    EXPECT_EQ(run.despawns, 1);
    EXPECT_TRUE(run.traffic_on);
    EXPECT_TRUE(run.auto_spawn);
    EXPECT_TRUE(run.printed("SCENARIO PASS passe"));
    EXPECT_TRUE(run.printed("SCENARIO FAIL echoue: le tram n'est pas venu"));
    EXPECT_EQ(run.out.back().rfind("SCENARIOS 1/2 PASS en ", 0), 0u) << run.out.back();
}

TEST(ScenarioLauncher, APrefixBindsAFamilyOfNamesWithTheRestAndAnExactNameStillWins) {
    std::vector<std::string> asked;
    // The lambda keeps a reference to a local vector, and its coroutine reads that capture through
    // the lambda object. The entry must therefore stay in the table until the run has ended, and
    // be removed before the vector goes.
    ScenarioTable::add_prefix(std::string(ScenarioTable::MISSION_PREFIX),
                              [&asked](ScenarioLauncher& r, std::string id) -> engine::Task<void> {
                                  asked.push_back(id);
                                  r._check(id == "M01", "mission " + id);
                                  co_return;
                              });
    ScenarioTable::add("mission:exacte", passing);
    EXPECT_TRUE(ScenarioTable::has("mission:M01"));
    // A prefix needs something after it: the bare "mission:" binds to nothing.
    EXPECT_FALSE(ScenarioTable::has("mission:"));
    const RunResult run = run_scenarios("mission:M01,mission:exacte,mission:,missionM01");
    ScenarioTable::remove_prefix(ScenarioTable::MISSION_PREFIX);
    ScenarioTable::remove("mission:exacte");
    EXPECT_FALSE(ScenarioTable::has("mission:M01"));
    // "exacte" is not in the list, so the exact entry was used and the prefix function was not
    // called for it.
    EXPECT_EQ(asked, std::vector<std::string>{"M01"});
    EXPECT_TRUE(run.printed("SCENARIO PASS mission:M01"));
    EXPECT_TRUE(run.printed("SCENARIO PASS mission:exacte"));
    // The name itself ends with a colon, and the verdict line adds its own.
    EXPECT_TRUE(run.printed("SCENARIO FAIL mission:: scénario inconnu"));
    EXPECT_TRUE(run.printed("SCENARIO FAIL missionM01: scénario inconnu"));
}

TEST(ScenarioLauncher, AnAreaWaitChecksTheTilesAroundThePoint) {
    ScenarioTable::add("zone", area_at_centre);
    const RunResult run = run_scenarios("zone");
    ScenarioTable::remove("zone");
    EXPECT_EQ(run.exit_code, 0);
    const auto line = std::find_if(run.out.begin(), run.out.end(),
                                   [](const std::string& l) { return l.starts_with("  ok: zone centre construite ("); });
    // Stops the test here when no line matched, since the next check dereferences the iterator.
    ASSERT_NE(line, run.out.end()) << testing::PrintToString(run.out);
    EXPECT_NE(line->find(" bâtiments et routes, "), std::string::npos) << *line;
    EXPECT_TRUE(run.printed("SCENARIO PASS zone"));
}

TEST(ScenarioLauncher, WaitUntilCountsGameTimeAndCapsAtTheTimeoutPausedOrNot) {
    engine::SceneTree tree;
    auto* runner = tree.root()->emplace_child<ScenarioLauncher>();  // idle: no scenario named
    struct Case {
        double seconds;
        bool holds;
        int expected_calls;   // -1: don't care
        double min_waited;    // s of game time
        bool paused = false;
    };
    const Case cases[] = {
        {10.0, true, 1, 0.0},    // already true: no tick
        {0.0, false, 1, 0.0},    // no budget: asked exactly once
        {600.0, false, -1, 179.9},  // capped at 180 s
        {600.0, false, -1, 179.9, true},  // and the wait goes on while the game is paused
    };
    for (const Case& c : cases) {
        int calls = 0;
        bool result = true;
        bool done = false;
        // The cases share one tree whose clock keeps running, so each wait is measured from its
        // own start.
        const double t0 = tree.game_time();
        // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
        // the coroutine frame, whereas captures would vanish with this temporary lambda at the end
        // of the statement, while the wait is still suspended.
        runner->start([](ScenarioLauncher* r, Case cc, int* n, bool* res, bool* fin) -> engine::Task<void> {
            *res = co_await r->_wait_until([cc, n] { ++*n; return cc.holds; }, cc.seconds);
            *fin = true;
        }(runner, c, &calls, &result, &done));
        tree.set_time_scale(4.0);  // game time: the wait lasts a quarter of its seconds in frames
        tree.set_pause(c.paused);
        // At four times the speed, 180 s of game time take 45 s of frames, about 2700 ticks, far
        // below the bound.
        for (int i = 0; i < 20000 && !done; ++i) tree.iteration(1.0 / 60);
        tree.set_pause(false);
        tree.set_time_scale(1.0);
        ASSERT_TRUE(done);
        EXPECT_EQ(result, c.holds);
        if (c.expected_calls >= 0) {
            EXPECT_EQ(calls, c.expected_calls) << c.seconds;
        }
        // The 0.1 s taken off 180 leaves room for rounding and tick size; the next check keeps the
        // wait from running over by a second.
        EXPECT_GE(tree.game_time() - t0, c.min_waited);
        EXPECT_LT(tree.game_time() - t0, c.min_waited + 1.0);
    }
}

TEST(ScenarioLauncher, WaitSimCountsOnlyTheTicksTheWorldMoves) {
    // A paused game (a capture's frames, the pause menu) holds the world: a sampling wait that
    // spans the pause must still see its full game time of motion after it.
    engine::SceneTree tree;
    auto* runner = tree.root()->emplace_child<ScenarioLauncher>();  // idle: no scenario named
    bool done = false;
    runner->start([](ScenarioLauncher* r, bool* fin) -> engine::Task<void> {
        co_await r->_wait_sim(0.5);
        *fin = true;
    }(runner, &done));
    // The unpaused ticks add up across the pause: 10 here and 18 after it make 28, or 0.467 s,
    // still short of 0.5 s. The last loop allows up to 32, or 0.533 s.
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60);
    tree.set_pause(true);
    for (int i = 0; i < 120; ++i) tree.iteration(1.0 / 60);
    EXPECT_FALSE(done) << "two paused seconds counted as game time";
    tree.set_pause(false);
    for (int i = 0; i < 18; ++i) tree.iteration(1.0 / 60);
    EXPECT_FALSE(done) << "finished before half a second of unpaused ticks";
    for (int i = 0; i < 4 && !done; ++i) tree.iteration(1.0 / 60);
    EXPECT_TRUE(done);
}

TEST(ScenarioLauncher, ChecksRecordFailuresAndAnAreaWaitWithoutMapFails) {
    std::vector<std::string> out;
    std::vector<std::string> warnings;
    engine::log::set_sink([&](engine::log::Level, bool to_stdout, std::string_view line) {
        (to_stdout ? out : warnings).emplace_back(line);
    });
    // Starts true, so the false expected below can only come from the wait.
    bool area = true;
    bool done = false;
    {
        engine::SceneTree tree;
        auto* runner = tree.root()->emplace_child<ScenarioLauncher>();  // idle: no scenario named
        EXPECT_TRUE(runner->_check(true, "le pont tient"));
        EXPECT_FALSE(runner->_check(false, "le bus est passé"));
        runner->start([](ScenarioLauncher* r, bool* answer, bool* fin) -> engine::Task<void> {
            *answer = co_await r->_wait_area({0.0, 0.0}, 100.0, "centre");
            *fin = true;
        }(runner, &area, &done));
        for (int i = 0; i < 10 && !done; ++i) tree.iteration(1.0 / 60);
        // Read while the tree still owns the launcher. The second entry was recorded by the area
        // wait itself, not by a check in this test.
        EXPECT_EQ(runner->_failures, (std::vector<std::string>{"le bus est passé", "carte présente"}));
    }
    engine::log::clear_sink();
    EXPECT_TRUE(done);
    EXPECT_FALSE(area);
    EXPECT_EQ(out, (std::vector<std::string>{"  ok: le pont tient"})) << "a failure shows only in the verdict line";
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Scenario: échec : le bus est passé"), warnings.end());
}

TEST(ScenarioLauncher, UserArgTakesTheRestOfTheFirstMatchingArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // An argument present with nothing after "=" gives an empty text; the default is only for an
    // absent one.
    const Case cases[] = {
        {{}, "09:00,12:30,16:00"},
        {{"--shadow-times="}, ""},
        {{"--shadow-times=06:00", "--shadow-times=07:00"}, "06:00"},
        {{"--shadow-times-x=1"}, "09:00,12:30,16:00"},
    };
    for (const Case& c : cases) {
        engine::os::UserArgs::set_current(engine::os::UserArgs(c.args));
        EXPECT_EQ(ScenarioLauncher::_user_arg("--shadow-times=", "09:00,12:30,16:00"), c.expected);
    }
    engine::os::UserArgs::set_current(engine::os::UserArgs());
}
