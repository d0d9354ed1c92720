// The tram network: trams per line by headway, the play area of a map window, the near-track
// index, spawning along a line, the terminus and the restart on the return line (held back while
// its start is in view), and the obstacle probe.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/systems/play_zone.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_speed.h"
#include "src/tram/tram_vehicle.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

constexpr double TICK = 1.0 / 60.0;

// A straight line from `from` along `dir` (a unit ground direction), points every 5 m.
std::shared_ptr<TramLine> straight(double length, glm::dvec2 from = {0.0, 0.0}, glm::dvec2 dir = {1.0, 0.0},
                                   std::vector<TramStop> stops = {}, std::string ref = "1") {
    auto line = std::make_shared<TramLine>();
    for (double s = 0.0; s <= length + 1e-9; s += 5.0) {
        const glm::dvec2 p = from + dir * s;
        line->points.emplace_back(static_cast<float>(p.x), 0.0f, static_cast<float>(p.y));
        line->distances.push_back(static_cast<float>(s));
    }
    const auto segments = line->points.size() - 1;
    line->structures.assign(segments, TramLine::GROUND);
    line->osm_structures = line->structures;
    line->surfaces.assign(segments, TramLine::CONCRETE);
    line->layers.assign(segments, 0);
    line->stops = std::move(stops);
    line->terminal_stops = {{"Départ", 0.0}, {"Terminus", length}};
    line->ref = std::move(ref);
    line->relation = "r" + line->ref;
    line->name = "Tram " + line->ref;
    return line;
}

TEST(TramNetworkClass, TramsPerLineFollowTheHeadwayOfTheirRef) {
    TramSpeed::install();
    TramNetwork network;
    auto line = straight(1000.0, {0, 0}, {1, 0}, {{"Milieu", 500.0}});
    line->speed_profile_enabled = true;
    const double run = TramNetwork::run_time(*line);
    // 1 km at up to the ballast-free concrete limit, one 20 s dwell: well over a minute, under ten.
    EXPECT_GT(run, 20.0 + 1000.0 / TramSpeed::MAX_SPEED);
    EXPECT_LT(run, 600.0);

    EXPECT_EQ(network.trams_for(*line), 2);  // no headway: trams_per_route
    network.headway_by_ref["1"] = 0.0;
    EXPECT_EQ(network.trams_for(*line), 2);
    network.headway_by_ref["1"] = run / 3.5;
    EXPECT_EQ(network.trams_for(*line), 4);  // ceil(3.5)
    network.headway_by_ref["1"] = run * 10.0;
    EXPECT_EQ(network.trams_for(*line), 1);  // at least one
    network.headway_by_ref["1"] = run / 3.0 * 1.0001;
    EXPECT_EQ(network.trams_for(*line), 3);
    network.headway_by_ref.clear();
    network.headway_by_ref["2"] = 30.0;  // another ref
    network.trams_per_route = 3;
    EXPECT_EQ(network.trams_for(*line), 3);
}

// The line file's headways reach the refs the node leaves unset; a value that is no positive
// number is left out, and a file without a table leaves the default of two trams a direction.
TEST(TramNetworkClass, TheLineFileHeadwaysFillTheRefsLeftUnset) {
    using Json = engine::io::Json;
    const Json doc = Json::parse(R"({"lines": [], "headways": {"1": 240, "2": 300, "3": -5, "4": "vite", "5": 0}})");
    const std::map<std::string, double> read = TramNetwork::headways_of(doc);
    EXPECT_EQ(read, (std::map<std::string, double>{{"1", 240.0}, {"2", 300.0}}));
    EXPECT_TRUE(TramNetwork::headways_of(Json::parse(R"({"lines": [], "headways": [240]})")).empty());
    EXPECT_TRUE(TramNetwork::headways_of(Json::parse(R"({"lines": []})")).empty());

    TramSpeed::install();
    TramNetwork network;
    network.headway_by_ref["2"] = 30.0;  // set on the node: kept
    network.take_headways(read);
    EXPECT_EQ(network.headway_by_ref.at("1"), 240.0);
    EXPECT_EQ(network.headway_by_ref.at("2"), 30.0);
    // A 1 km line at a 240 s headway needs one tram, at the node's 30 s more than two.
    auto one = straight(1000.0, {0, 0}, {1, 0}, {{"Milieu", 500.0}}, "1");
    auto two = straight(1000.0, {0, 0}, {1, 0}, {{"Milieu", 500.0}}, "2");
    one->speed_profile_enabled = two->speed_profile_enabled = true;
    EXPECT_EQ(network.trams_for(*one), 1);
    EXPECT_EQ(network.trams_for(*two), static_cast<int>(std::ceil(TramNetwork::run_time(*two) / 30.0)));
    EXPECT_GT(network.trams_for(*two), 2);
}

TEST(TramNetworkClass, TheRunTimeEndsAtTheLineEndWithoutATerminusDwell) {
    TramSpeed::install();
    auto line = straight(400.0);
    auto stopped = straight(400.0, {0, 0}, {1, 0}, {{"A", 200.0}});
    line->speed_profile_enabled = stopped->speed_profile_enabled = true;
    const double plain = TramNetwork::run_time(*line);
    const double with_stop = TramNetwork::run_time(*stopped);
    EXPECT_LT(plain, 120.0);
    EXPECT_GT(with_stop, plain + 20.0);  // the dwell and the braking and starting again
    auto empty = std::make_shared<TramLine>();
    EXPECT_LT(TramNetwork::run_time(*empty), 1.0);
}

TEST(TramNetworkClass, NearTrackIsFalseBeforeTheLinesAndWithinAMetreAfter) {
    TramNetwork::clear_track_index();
    EXPECT_FALSE(TramNetwork::near_track({50.0, 1.0}, 2.0));
    const std::vector<std::shared_ptr<TramLine>> lines = {straight(200.0, {10.0, 30.0}, {0.6, 0.8})};
    TramNetwork::index_tracks(lines);
    const glm::dvec2 on = glm::dvec2(10.0, 30.0) + glm::dvec2(0.6, 0.8) * 100.0;
    const glm::dvec2 side(0.8, -0.6);
    EXPECT_TRUE(TramNetwork::near_track(on + side * 1.0, 2.0));
    EXPECT_TRUE(TramNetwork::near_track(on - side * 1.0, 1.5));
    EXPECT_FALSE(TramNetwork::near_track(on + side * 1.0, 0.9));
    EXPECT_FALSE(TramNetwork::near_track(on + side * 20.0, 2.8));
    EXPECT_FALSE(TramNetwork::near_track(on + side * 20.0, 19.9));
    EXPECT_TRUE(TramNetwork::near_track(on + side * 20.0, 20.1));  // across several cells
    // Past the line's end.
    EXPECT_FALSE(TramNetwork::near_track(glm::dvec2(10.0, 30.0) - glm::dvec2(0.6, 0.8) * 5.0, 2.8));
    TramNetwork::clear_track_index();
    EXPECT_FALSE(TramNetwork::near_track(on, 2.0));
}

TEST(TramNetworkClass, JunctionsGetTwentyAndRoadCrossingsThirtyFiveKilometresAnHour) {
    TramSpeed::install();
    // A along x and B along z cross at x = 200 m of A.
    std::vector<std::shared_ptr<TramLine>> lines = {straight(400.0), straight(400.0, {200.0, -200.0}, {0.0, 1.0})};
    TramTraffic traffic;
    traffic.analyze({lines.begin(), lines.end()});
    ASSERT_EQ(traffic.clusters_by_line[0].size(), 1u);
    const TrafficSpan span = traffic.clusters_by_line[0][0].second;
    EXPECT_LT(span.first, 200.0);
    EXPECT_GT(span.second, 200.0);
    TramNetwork::prepare_speeds(lines, traffic);
    TramLine& a = *lines[0];
    EXPECT_TRUE(a.speed_profile_enabled);
    ASSERT_EQ(a.speed_zones.size(), 1u);
    EXPECT_DOUBLE_EQ(a.speed_zones[0].from, span.first);
    EXPECT_DOUBLE_EQ(a.speed_zones[0].to, span.second);
    EXPECT_DOUBLE_EQ(a.speed_zones[0].speed, TramSpeed::SWITCH_SPEED);
    EXPECT_FALSE(a.speed_profile().empty());  // computed by prepare_speeds, not by the first tram
    EXPECT_LE(a.speed_limit_at(200.0), TramSpeed::SWITCH_SPEED + 1e-6);
    EXPECT_GT(a.speed_limit_at(20.0), TramSpeed::SWITCH_SPEED + 1.0);

    // A road crossing at 100 m: computed apart, the line unchanged until applied.
    const std::vector<SpeedZone> before = a.speed_zones;
    CrossingProfiles profiles = TramNetwork::road_crossing_profiles({{&a, {100.0}}});
    ASSERT_EQ(profiles.count(&a), 1u);
    const auto& [zones, profile] = profiles.at(&a);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_DOUBLE_EQ(zones[1].from, 94.0);
    EXPECT_DOUBLE_EQ(zones[1].to, 106.0);
    EXPECT_DOUBLE_EQ(zones[1].speed, TramSpeed::CROSSING_SPEED);
    EXPECT_LE(TramLine::profile_at(profile, 100.0), TramSpeed::CROSSING_SPEED + 1e-6);
    EXPECT_EQ(a.speed_zones.size(), before.size());
    EXPECT_GT(a.speed_limit_at(100.0), TramSpeed::CROSSING_SPEED + 1.0);

    auto off = straight(300.0);  // its profile is not on: left alone
    profiles.emplace(off.get(), std::make_pair(std::vector<SpeedZone>{{0.0, 300.0, 1.0}}, std::vector<float>{1.0f}));
    TramNetwork::apply_speed_profiles(profiles);
    EXPECT_EQ(a.speed_zones.size(), 2u);
    EXPECT_LE(a.speed_limit_at(100.0), TramSpeed::CROSSING_SPEED + 1e-6);
    EXPECT_TRUE(off->speed_zones.empty());
    EXPECT_TRUE(std::isinf(off->speed_limit_at(100.0)));
}

// What road traffic asks of the network: its lines, and the slow-down at the road crossings it
// found, planned apart (on its worker) and installed only on the lines still the network's own.
TEST(TramNetworkClass, TheRoadCrossingPlanSlowsItsOwnLinesOnlyOnceApplied) {
    TramSpeed::install();
    TramNetwork network;
    network.set_lines({straight(300.0)});
    PriorityNetwork& roads = network;
    EXPECT_TRUE(roads.tram_lines());
    const auto lines = roads.priority_lines();
    ASSERT_EQ(lines.size(), 1u);
    const TramLine* a = lines[0].get();
    ASSERT_EQ(a, network.lines[0].get());
    const RoadCrossingPlanner plan_for = roads.road_crossing_planner();
    ASSERT_TRUE(plan_for);
    const auto plan = plan_for({{a, {100.0, 100.0}}});  // both directions of a road
    ASSERT_TRUE(plan);
    EXPECT_GT(network.lines[0]->speed_limit_at(100.0), TramSpeed::CROSSING_SPEED + 1.0);
    roads.apply_road_crossing_plan(*plan);
    EXPECT_LE(network.lines[0]->speed_limit_at(100.0), TramSpeed::CROSSING_SPEED + 1e-6);
    EXPECT_GT(network.lines[0]->speed_limit_at(200.0), TramSpeed::CROSSING_SPEED + 1.0);

    // A plan made before the network took other lines leaves the new ones alone.
    const auto stale = plan_for({{a, {200.0}}});
    const size_t zones_of_a = a->speed_zones.size();
    network.set_lines({straight(300.0)});
    roads.apply_road_crossing_plan(*stale);
    EXPECT_GT(network.lines[0]->speed_limit_at(200.0), TramSpeed::CROSSING_SPEED + 1.0);
    EXPECT_EQ(a->speed_zones.size(), zones_of_a);  // nor the line it was made for
}

class TramNetworkArea : public ::testing::Test {
protected:
    void SetUp() override { PlayZone::clear(); }
    void TearDown() override { PlayZone::clear(); }
};

TEST_F(TramNetworkArea, TheMapWindowGivesThePlayArea) {
    EXPECT_EQ(TramNetwork::map_area(TramMapWindow{}).width, 0.0);  // no map: no clipping

    // Without a window rectangle, centred on tile (x, y) with a radius of 5: the 11 × 11 tiles.
    TramMapWindow square;
    square.present = true;
    square.radius = 5;
    square.centre = {32400, 23500};
    const GpsRect r = TramNetwork::map_area(square);
    const glm::dvec2 nw = engine::map::tile_to_lonlat({32395, 23495});
    const glm::dvec2 se = engine::map::tile_to_lonlat({32406, 23506});
    EXPECT_DOUBLE_EQ(r.west, nw.x);
    EXPECT_DOUBLE_EQ(r.south, se.y);
    EXPECT_DOUBLE_EQ(r.west + r.width, se.x);
    EXPECT_DOUBLE_EQ(r.south + r.height, nw.y);
    const GpsRect one = TramNetwork::tiles_area(32400, 23500, 0);
    EXPECT_NEAR(r.width, 11.0 * one.width, 1e-9);
    EXPECT_NEAR(r.height, 11.0 * one.height, 1.0e-3 * one.height);  // rows shrink northward

    // A window rectangle wins over the radius; no radius and no rectangle: no clipping.
    TramMapWindow windowed = square;
    windowed.window = TileRect{32390, 23490, 3, 2};
    const GpsRect w = TramNetwork::map_area(windowed);
    EXPECT_DOUBLE_EQ(w.west, engine::map::tile_to_lonlat({32390, 23490}).x);
    EXPECT_NEAR(w.width, 3.0 * one.width, 1e-9);
    TramMapWindow bare;
    bare.present = true;
    EXPECT_EQ(TramNetwork::map_area(bare).width, 0.0);

    // A following window takes the whole play zone.
    using Json = engine::io::Json;
    PlayZone::set_data({{"tiles", Json{{"min_x", 32398}, {"min_y", 23498}, {"max_x", 32401}, {"max_y", 23499}}}});
    TramMapWindow following = windowed;
    following.following = true;
    const GpsRect z = TramNetwork::map_area(following);
    EXPECT_DOUBLE_EQ(z.west, engine::map::tile_to_lonlat({32398, 23498}).x);
    EXPECT_NEAR(z.width, 4.0 * one.width, 1e-9);
}

// --- a network in a scene

// A pedestrian standing in the way, and whether it was asked to step aside.
class StandingWalker : public engine::Node3D, public DodgingPedestrian {
public:
    explicit StandingWalker(std::string reason) : Node3D("Walker"), reason_(std::move(reason)) { add_to_group("npc"); }
    [[nodiscard]] glm::vec3 dodge_position() const override { return global_position(); }
    [[nodiscard]] float ground_speed() const override { return 0.0f; }
    [[nodiscard]] std::string_view wait_reason() const override { return reason_; }
    [[nodiscard]] bool dodge_visible() const override { return true; }
    void dodge(const engine::Node3D& /*body*/, float clearance) override { asked = clearance; }
    float asked = 0.0f;

private:
    std::string reason_;
};

class TramNetworkScene : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TramVehicle::clear_shared();
        TramNetwork::clear_track_index();
        auto n = std::make_unique<TramNetwork>();
        n->auto_setup = false;
        network = tree->root()->add(std::move(n));
    }
    void TearDown() override {
        tree.reset();
        TramVehicle::clear_shared();
        TramNetwork::clear_track_index();
        NullRendererTest::TearDown();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(TICK);
    }
    // Ticks until `done` or `seconds` of game time.
    template <class F>
    bool run_until(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (done()) return true;
            tree->iteration(TICK);
        }
        return done();
    }
    // Direction A along +x, its return B along -x 12 m aside.
    void two_directions(double length) {
        network->set_lines({straight(length), straight(length, {length, 12.0}, {-1.0, 0.0})});
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    TramNetwork* network = nullptr;
};

TEST_F(TramNetworkScene, TramsSpawnSpreadAlongEachLineAndLinesOutOfStep) {
    two_directions(800.0);
    network->spawn_trams();
    ASSERT_EQ(network->trams.size(), 4u);
    const double first = TramVehicle::total_length() + 5.0;
    EXPECT_EQ(network->trams[0]->name(), "Tram_r1_0");
    EXPECT_DOUBLE_EQ(network->trams[0]->head_distance(), first);
    EXPECT_DOUBLE_EQ(network->trams[1]->head_distance(), first + 400.0);  // half a line apart
    EXPECT_DOUBLE_EQ(network->trams[2]->head_distance(), first + 200.0);  // the second line shifted half a spacing
    EXPECT_DOUBLE_EQ(network->trams[3]->head_distance(), std::min(first + 600.0, 800.0 - 21.0));
    for (TramVehicle* tram : network->trams) {
        EXPECT_FALSE(tram->parked());
        EXPECT_EQ(tram->parent(), network);
        EXPECT_TRUE(tram->obstacle_probe);
    }
    EXPECT_EQ(network->trams[2]->line(), 1);
    EXPECT_TRUE(network->waiting.empty());
    EXPECT_EQ(network->pair_of(*network->lines[0]), network->lines[1]);
    EXPECT_EQ(network->pair_of(*network->lines[1]), network->lines[0]);
}

TEST_F(TramNetworkScene, ALineKeepsItsOwnTramsWhereverTheyRun) {
    two_directions(800.0);
    network->spawn_trams();
    TramVehicle* moved = network->trams[0];
    moved->start_on(network->lines[1], 300.0);
    const std::vector<TramVehicle*> own = network->trams_of(*network->lines[0]);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0], moved);
    EXPECT_EQ(own[1], network->trams[1]);
    EXPECT_EQ(network->trams_of(*network->lines[1]).size(), 2u);
    EXPECT_TRUE(network->trams_of(*straight(100.0)).empty());
}

TEST_F(TramNetworkScene, ALineWithoutRoomKeepsItsTramsParkedInTheQueue) {
    // 40 m: shorter than a tram.
    network->set_lines({straight(40.0)});
    network->spawn_trams();
    ASSERT_EQ(network->trams.size(), 2u);
    EXPECT_TRUE(network->trams[0]->parked());
    EXPECT_EQ(network->waiting.size(), 2u);
    ticks(10);
    EXPECT_EQ(network->waiting.size(), 2u);
    EXPECT_TRUE(network->trams[1]->parked());
}

TEST_F(TramNetworkScene, AtTheTerminusATramRestartsOnTheReturnLineOnceClearAndOutOfSight) {
    two_directions(300.0);
    network->trams_per_route = 1;
    network->spawn_trams();
    ASSERT_EQ(network->trams.size(), 2u);
    TramVehicle& a = *network->trams[0];  // head at 47.5 m of A
    TramVehicle& b = *network->trams[1];  // head at 197.5 m of B, ends first
    // A camera looks at the start of B from 48 m; the start of A lies far outside its view.
    const glm::vec3 start(network->lines[1]->position_at(20.0));
    auto* camera = tree->root()->emplace_child<engine::Camera3D>("Camera");
    camera->set_transform(engine::Transform3D::looking_at(start + glm::vec3(0.0f, 4.0f, 48.0f), start));
    camera->make_current();

    // b dwells at its terminus, is hidden, and shows again at once at the start of A.
    ASSERT_TRUE(run_until([&] { return b.parked(); }, 120.0));
    ASSERT_EQ(network->waiting.size(), 1u);
    EXPECT_EQ(network->waiting[0].second, network->lines[0]);
    ASSERT_TRUE(run_until([&] { return !b.parked(); }, 30.0));
    EXPECT_EQ(b.guided_line(), network->lines[0]);
    EXPECT_EQ(b.line(), 0);
    EXPECT_NEAR(b.tail_distance(), 1.0, 1e-9);

    // a's return start is in view: held back, at most 60 s.
    ASSERT_TRUE(run_until([&] { return a.parked(); }, 120.0));
    ASSERT_EQ(network->waiting.size(), 1u);
    EXPECT_EQ(network->waiting[0].second, network->lines[1]);
    ticks(60 * 30);
    EXPECT_TRUE(a.parked());
    ASSERT_TRUE(run_until([&] { return !a.parked(); }, 31.0));
    EXPECT_EQ(a.guided_line(), network->lines[1]);
    EXPECT_EQ(a.line(), 1);
    EXPECT_NEAR(a.tail_distance(), 1.0, 1e-9);
    for (const auto& [tram, line] : network->waiting) EXPECT_NE(tram, &a);
}

TEST_F(TramNetworkScene, AParkedTramRestartsAtTheStartOfItsOwnLine) {
    two_directions(600.0);
    network->trams_per_route = 1;
    network->spawn_trams();
    TramVehicle& a = *network->trams[0];
    ticks(60);
    network->park_tram(a);
    network->park_tram(a);  // once only
    EXPECT_TRUE(a.parked());
    ASSERT_EQ(network->waiting.size(), 1u);
    EXPECT_EQ(network->waiting[0].second, network->lines[0]);
    // Its own spawn point lies ahead of the start: the start is clear.
    ticks(2);
    EXPECT_FALSE(a.parked());
    EXPECT_NEAR(a.head_distance(), TramVehicle::total_length() + 1.0, 0.5);
    EXPECT_EQ(a.guided_line(), network->lines[0]);
}

TEST_F(TramNetworkScene, TwoTramsWaitingForOneLineAreTriedOldestFirstOnePerStep) {
    network->set_lines({straight(500.0)});
    network->trams_per_route = 2;
    network->spawn_trams();
    TramVehicle& a = *network->trams[0];
    TramVehicle& b = *network->trams[1];
    network->park_tram(b);
    network->park_tram(a);
    ticks(1);
    // The older entry, b, starts; a stays until b has cleared the start.
    EXPECT_FALSE(b.parked());
    EXPECT_TRUE(a.parked());
    ticks(60);
    EXPECT_TRUE(a.parked());
    ASSERT_TRUE(run_until([&] { return !a.parked(); }, 120.0));
    EXPECT_GT(b.tail_distance(), a.head_distance() + TramTraffic::PLACE_FRONT);
}

TEST_F(TramNetworkScene, TheProbeStopsForWhatStandsOnTheTrackAndAsksGroupsToStepAside) {
    network->set_lines({straight(1000.0)});
    network->trams_per_route = 1;
    network->spawn_trams();
    TramVehicle& tram = *network->trams[0];
    const double head = tram.head_distance();
    EXPECT_TRUE(std::isinf(network->free_distance_ahead(tram)));
    EXPECT_FALSE(tram.blocker());

    // A group member 20 m ahead is asked to clear 2.2 m; one 40 m ahead is not, but counts.
    auto* near = tree->root()->emplace_child<StandingWalker>("group");
    near->set_position({static_cast<float>(head + 20.0), 0.0f, 0.3f});
    auto* far = tree->root()->emplace_child<StandingWalker>("talk");
    far->set_position({static_cast<float>(head + 40.0), 0.0f, 0.0f});
    auto* walking = tree->root()->emplace_child<StandingWalker>("");
    walking->set_position({static_cast<float>(head + 10.0), 0.0f, 5.0f});  // beside the track
    EXPECT_NEAR(network->free_distance_ahead(tram), 20.0, 0.05);
    EXPECT_FLOAT_EQ(near->asked, 2.2f);
    EXPECT_FLOAT_EQ(far->asked, 0.0f);
    EXPECT_FLOAT_EQ(walking->asked, 0.0f);
    EXPECT_EQ(tram.blocker().get(), near);

    near->set_position({static_cast<float>(head - 5.0), 0.0f, 0.0f});  // behind the head
    EXPECT_NEAR(network->free_distance_ahead(tram), 40.0, 0.05);
    EXPECT_EQ(tram.blocker().get(), far);

    // The player standing on the track 15 m ahead.
    auto* player = tree->root()->emplace_child<engine::Node3D>("Player");
    player->add_to_group("player");
    player->set_position({static_cast<float>(head + 15.0), 0.0f, -0.5f});
    EXPECT_NEAR(network->free_distance_ahead(tram), 15.0, 0.05);
    EXPECT_EQ(tram.blocker().get(), player);

    // The tram holds short of it.
    ticks(60 * 20);
    EXPECT_LT(tram.head_distance(), head + 15.0);
    EXPECT_GT(tram.head_distance(), head + 5.0);
}

}  // namespace
}  // namespace game
