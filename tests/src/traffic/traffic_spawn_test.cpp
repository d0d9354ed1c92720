/*
 * Checks how many cars the traffic simulation asks for and where it lets them appear and leave.
 * The first three tests call static functions of hour, day and preset: density, peak hours and the
 * car budget. The others build a small road graph with start(), then pick a preset and call
 * spawn_around, the placement helpers or despawn_far with the test's own answers about visibility,
 * loading and occupancy. Cars are then read back through cars() and slot(), while the refusal and
 * attempt counters show why places were turned down and add up over a test.
 */
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/traffic_fixture.h"

namespace game {
namespace {

using Refusal = TrafficSim::SpawnRefusal;

TEST(TrafficDensity, CurvesAtTheirPointsAndBetween) {
    struct Case {
        float h;
        int day;
        float density;
    };
    // Hours outside the day wrap within the same day's curve. -0.5 reads as 23.5, three quarters
    // of the way from 0.3 at 22 h to 0.1 at 24 h: 0.3 - 0.2 × 0.75 = 0.15. 25.0 reads as 1.0, a
    // fifth of the way from 0.1 at midnight to 0.06 at 5 h: 0.092. Days 5 and 6 have curves of
    // their own.
    const Case cases[] = {
        {0.0F, 1, 0.1F},    {24.0F, 1, 0.1F},   {5.0F, 0, 0.06F},  {5.5F, 0, 0.155F}, {7.5F, 2, 1.0F},
        {8.25F, 1, 1.0F},   {9.25F, 3, 0.8F},   {13.0F, 4, 0.55F}, {15.0F, 1, 0.6F},  {16.25F, 1, 0.825F},
        {18.0F, 4, 1.0F},   {22.0F, 2, 0.3F},   {-0.5F, 1, 0.15F}, {25.0F, 1, 0.092F}, {15.0F, 5, 0.6F},
        {7.5F, 5, 0.225F},  {18.0F, 5, 0.55F},  {0.0F, 5, 0.15F},  {15.0F, 6, 0.35F}, {9.5F, 6, 0.225F},
        {19.5F, 6, 0.3F},   {24.0F, 6, 0.15F},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TrafficSim::density(c.h, c.day), c.density, 1e-5F) << c.h << " h, jour " << c.day;
    }
}

TEST(TrafficDensity, PeaksOnlyOnWorkingDays) {
    struct Case {
        float h;
        int day;
        bool peak;
    };
    // The pairs close in on the edges of the peaks: the morning one starts between 7.40 and 7.45 h
    // and ends between 9.05 and 9.07 h, the evening one starts between 16.42 and 16.43 h and ends
    // between 19.0 and 19.07 h. A small change to the curve or to the threshold shows up here.
    const Case cases[] = {
        {7.40F, 1, false}, {7.45F, 1, true},  {8.25F, 0, true},  {9.05F, 4, true}, {9.07F, 4, false},
        {16.42F, 2, false}, {16.43F, 2, true}, {19.0F, 3, true}, {19.07F, 3, false}, {12.0F, 1, false},
        // Saturday and Sunday never peak, whatever the curve.
        {8.25F, 5, false}, {14.0F, 5, false}, {8.25F, 6, false}, {15.0F, 6, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TrafficSim::is_peak(c.h, c.day), c.peak) << c.h << " h, jour " << c.day;
}

TEST(TrafficDensity, BudgetByPresetAndHour) {
    struct Case {
        const char* preset;
        float h;
        int day;
        int cars;
    };
    // The budget is the preset's full fleet times the density, rounded to a whole car. "moyen" has
    // 110 cars, so a density of 0.6 gives 66 and 0.1 gives 11; "ultra" on day 6 at 15 h gives 170
    // × 0.35 = 59.5, hence 60. The unknown name "inconnu" gets the figures of "moyen".
    const Case cases[] = {
        {"moyen", 8.25F, 1, 110}, {"moyen", 15.0F, 1, 66}, {"moyen", 0.0F, 1, 11}, {"inconnu", 8.25F, 1, 110},
        {"", 15.0F, 1, 66},       {"ultra", 8.25F, 2, 170}, {"ultra", 15.0F, 5, 102}, {"ultra", 15.0F, 6, 60},
        {"tres_bas", 0.0F, 1, 4},  // 3.5 rounds away from zero
        {"mobile", 3.0F, 6, 7},    // 55 × 0.13125 = 7.2
        {"bas", 19.25F, 1, 60},    {"eleve", 23.0F, 4, 28},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrafficSim::budget(c.preset, c.h, c.day), c.cars) << c.preset << " " << c.h << " h, jour " << c.day;
    }
}

class TrafficSpawnTest : public TrafficTest {
protected:
    // Every car is at least 10 m from every other and 8 m from every crossing of its edge.
    [[nodiscard]] std::string crowded() const {
        const auto cars = sim->cars();
        for (size_t i = 0; i < cars.size(); ++i) {
            const TrafficSim::Car& a = sim->slot(cars[i]);
            for (const CrossingEntry& cr : graph->e_crossings(a.edge)) {
                if (std::fabs(cr.at - a.s) < 8.0F) return "croisement " + std::to_string(a.id);
            }
            // Starting at i + 1 looks at a pair once and never measures a car against itself.
            for (size_t j = i + 1; j < cars.size(); ++j) {
                const TrafficSim::Car& b = sim->slot(cars[j]);
                // These points lie on the edge itself, without the lane offset, so two cars side
                // by side in neighbouring lanes count as 0 m apart.
                const glm::vec2 pa = graph->e_point(a.edge, a.s), pb = graph->e_point(b.edge, b.s);
                if (glm::length(pa - pb) < 10.0F) return std::to_string(a.id) + " près de " + std::to_string(b.id);
            }
        }
        return {};
    }
};

TEST_F(TrafficSpawnTest, CarsAppearOnlyOutOfSightInTheRingAndApart) {
    Town town;
    start(town.file, 3);
    // The preset comes after start(), which leaves the simulation on "moyen".
    sim->set_preset("tres_bas");  // ring 55..150 m
    // The player looks north: everything with z < 0 is in view.
    TrafficSim::SpawnTests tests;
    // True means out of sight, so a place is refused as HIDDEN when this returns false.
    tests.hidden = [](glm::vec3 p) { return p.z >= 0.0F; };
    int made = 0;
    for (int i = 0; i < 40; ++i) made += sim->spawn_around(cam, 30, tests);
    EXPECT_GT(made, 5);
    EXPECT_EQ(made, static_cast<int>(sim->cars().size()));
    for (int slot : sim->cars()) {
        const TrafficSim::Car& c = sim->slot(slot);
        EXPECT_TRUE(c.pose_valid);
        // The lane's own point is tested rather than the edge's, since the offset could carry a
        // car across the line of sight or the rim of the ring. The y of this plan vector is the
        // world's z.
        const glm::vec2 lp = graph->e_lane_point(c.edge, c.s, graph->e_lane_offset(c.edge, static_cast<float>(c.lane)));
        EXPECT_GE(lp.y, 0.0F) << "voiture " << c.id << " apparue en vue";
        EXPECT_GE(glm::length(lp), 55.0F);
        EXPECT_LE(glm::length(lp), 150.0F);
        EXPECT_NEAR(c.v, 0.6F * graph->e_speed(c.edge), 1e-4F);
        // A new car keeps 5 m from the start of the usable part of the edge and 2 m from its stop
        // point.
        EXPECT_GE(c.s, graph->e_start_at(c.edge) + 5.0F);
        EXPECT_LE(c.s, graph->e_stop_at(c.edge) - 2.0F);
    }
    EXPECT_EQ(crowded(), "");
    EXPECT_GT(sim->spawn_fail(Refusal::HIDDEN), 0);
    // Without a fourth argument a call makes up to 8 attempts, and none of these calls stops
    // early: 40 × 8 = 320.
    EXPECT_EQ(sim->spawn_tries(), 40 * 8);
}

TEST_F(TrafficSpawnTest, RefusalsAreCountedByCause) {
    Town town;
    start(town.file, 5);
    sim->set_preset("ultra");  // ring 70..320 m: much of it has no road
    TrafficSim::SpawnTests none;
    none.loaded = [](glm::vec2) { return false; };
    EXPECT_EQ(sim->spawn_around(cam, 10, none, 200), 0);
    EXPECT_GT(sim->spawn_fail(Refusal::CELL), 0);
    EXPECT_GT(sim->spawn_fail(Refusal::LOADED), 0);
    // This must be read before the next block, which raises the same counter. Zero shows that a
    // place in an unloaded area is refused before anyone asks whether it is in view.
    EXPECT_EQ(sim->spawn_fail(Refusal::HIDDEN), 0);
    // In view everywhere: nothing appears.
    TrafficSim::SpawnTests seen;
    seen.hidden = [](glm::vec3) { return false; };
    EXPECT_EQ(sim->spawn_around(cam, 10, seen, 200), 0);
    EXPECT_GT(sim->spawn_fail(Refusal::HIDDEN), 0);
    EXPECT_TRUE(sim->cars().empty());
    // A place taken by something else (a parked car pushed into the lane) is busy.
    TrafficSim::SpawnTests taken;
    taken.occupied = [](glm::vec2) { return true; };
    EXPECT_EQ(sim->spawn_around(cam, 10, taken, 200), 0);
    EXPECT_GT(sim->spawn_fail(Refusal::BUSY), 0);
    // Once count cars are made the attempts stop, each attempt counted.
    const long tries = sim->spawn_tries();
    EXPECT_EQ(sim->spawn_around(cam, 0, {}, 8), 0);
    // Even a count of 0 costs one attempt, so the counter moves by 1 and not by 8.
    EXPECT_EQ(sim->spawn_tries(), tries + 1);
}

TEST_F(TrafficSpawnTest, AnEdgeWithoutAUsableStretchNeverReceivesACar) {
    RoadFile f;
    // Two short edges meeting a long one: the trims of the junctions eat the short ones.
    const int c = f.node(0, 0);
    f.row({.a = f.node(-80, 0), .b = c, .bwd = 0});
    f.row({.a = c, .b = f.node(0, 7), .bwd = 0});
    start(f);
    const int short_edge = edge({0, 0}, {0, 7});
    ASSERT_GE(short_edge, 0);
    // The precondition of the test: the 5 m and 2 m margins leave no room between start and stop
    // on this edge.
    ASSERT_LE(graph->e_stop_at(short_edge) - 2.0F, graph->e_start_at(short_edge) + 5.0F);
    TrafficSim::SpawnTests tests;
    // From here the short edge is about 80 to 85 m away, inside the 55..150 m ring, so distance
    // cannot be what keeps cars off it.
    cam = {-60.0F, 0.0F, 60.0F};
    sim->set_preset("tres_bas");
    for (int i = 0; i < 50; ++i) (void)sim->spawn_around(cam, 5, tests);
    for (int slot : sim->cars()) EXPECT_NE(sim->slot(slot).edge, short_edge);
    // Shows that the short edge was really drawn and refused; without this the loop above could
    // pass because nobody ever tried it.
    EXPECT_GT(sim->spawn_fail(Refusal::SHORT), 0);
}

TEST_F(TrafficSpawnTest, AnUnknownPresetCountsAsMoyen) {
    Town town;
    start(town.file);
    EXPECT_STREQ(sim->preset(), "moyen");
    // Going through "ultra" first tells a fall back to "moyen" from merely keeping the preset
    // already set.
    sim->set_preset("ultra");
    EXPECT_FLOAT_EQ(sim->radii().despawn, 380.0F);
    sim->set_preset("inconnu");
    EXPECT_STREQ(sim->preset(), "moyen");
    EXPECT_FLOAT_EQ(sim->radii().inner, 70.0F);
    EXPECT_FLOAT_EQ(sim->radii().outer, 260.0F);
    // Cars leave 60 m beyond the outer rim where they may appear (320 against 260), so a new car
    // at the rim is not removed at once.
    EXPECT_FLOAT_EQ(sim->radii().despawn, 320.0F);
}

TEST_F(TrafficSpawnTest, MainAxesWeighFourTimesAtPeak) {
    RoadFile f;
    f.row({.a = f.node(0, 0), .b = f.node(100, 0), .bwd = 0, .flags = road_flag::AXIS});
    f.row({.a = f.node(0, 10), .b = f.node(100, 10), .bwd = 0});
    start(f);
    const int axis = edge({0, 0}, {100, 0}), plain = edge({0, 10}, {100, 10});
    // Equal base weights leave the AXIS flag as the one cause of the fourfold ratio below.
    ASSERT_FLOAT_EQ(graph->e_weight(axis), graph->e_weight(plain));
    EXPECT_FLOAT_EQ(sim->_spawn_weight(axis, true), 4.0F * sim->_spawn_weight(plain, true));
    EXPECT_FLOAT_EQ(sim->_spawn_weight(axis, false), sim->_spawn_weight(plain, false));
}

TEST_F(TrafficSpawnTest, FreePlaceKeepsClearOfCarsAndCrossings) {
    Town town;
    start(town.file);
    const int e = edge({-100, 0}, {0, 0});  // crossed at x = -50 by a street without a junction
    ASSERT_FALSE(graph->e_crossings(e).empty());
    const float at = graph->e_crossings(e)[0].at;
    // The clearance around a crossing is 8 m: 7 m is refused, 9 m accepted.
    EXPECT_FALSE(sim->_free_for_spawn(e, at + 7.0F, 0));
    EXPECT_TRUE(sim->_free_for_spawn(e, at + 9.0F, 0));
    // A car in lane 0 of the two-lane one-way street, its front at 80 m, not posed yet: only its
    // own lane sees it, from 25 m behind its rear to 12 m ahead of its front.
    const int two = edge({0, 100}, {-100, 0});
    TrafficSim::Car& o = sim->add_car(two, 80.0F, 0, 0.0F, 1);
    struct Case {
        float s;
        int lane;
        bool free;
    };
    // Positions are those of fronts. Adding a length ahead of the car turns the new car's front
    // into its rear: at 80 + 11 + length, a new car of the same length has its rear at 91 m, 11 m
    // from the front at 80 and so too close.
    const float rear = 80.0F - o.length;
    const Case unposed[] = {{80.0F, 1, true}, {80.0F, 0, false}, {rear - 24.0F, 0, false}, {rear - 26.0F, 0, true},
                            {80.0F + 11.0F + o.length, 0, false}, {80.0F + 13.0F + o.length, 0, true}};
    for (const Case& c : unposed) EXPECT_EQ(sim->_free_for_spawn(two, c.s, c.lane), c.free) << c.s << " voie " << c.lane;
    // Posed, it keeps 10 m around its middle free in every lane and on every edge.
    sim->update_pose(o);
    // The same place in lane 1 was free a moment ago; the pose alone makes it busy.
    EXPECT_FALSE(sim->_free_for_spawn(two, 80.0F, 1));
    EXPECT_TRUE(sim->_free_for_spawn(two, 80.0F + 20.0F, 1));
}

TEST_F(TrafficSpawnTest, FarDeadEndAndInTheWayCarsGoOnlyOutOfSight) {
    RoadFile f;
    f.row({.a = f.node(0, 0), .b = f.node(100, 0), .bwd = 0});        // a dead end near the camera
    f.row({.a = f.node(0, -300), .b = f.node(0, -220), .bwd = 0});    // far away
    start(f);
    sim->set_preset("tres_bas");  // despawn beyond 190 m
    const int near_edge = edge({0, 0}, {100, 0}), far_edge = edge({0, -300}, {0, -220});
    // The camera is near the origin, so this car at z = -280 is well beyond the 190 m limit.
    TrafficSim::Car& far = sim->add_car(far_edge, 20.0F, 0, 5.0F, 1);
    TrafficSim::Car& dead = sim->add_car(near_edge, 50.0F, 0, 0.0F, 1);
    TrafficSim::Car& across = sim->add_car(near_edge, 20.0F, 0, 5.0F, 1);
    // It shares the edge of the stopped car but drives at 5 m/s, so standing on a dead end street
    // is not by itself a reason to go.
    TrafficSim::Car& fine = sim->add_car(near_edge, 80.0F, 0, 5.0F, 1);
    TrafficSim::Car& unposed = sim->add_car(far_edge, 50.0F, 0, 0.0F, 1);
    ASSERT_TRUE(dead.dead_end);
    // The fifth car is left out on purpose: at z = -250 it is too far as well, yet it must stay
    // because it has no pose.
    for (TrafficSim::Car* c : {&far, &dead, &across, &fine}) sim->update_pose(*c);
    across.in_way = 21.0F;
    // The ids are copied while the references still stand for these cars, before any of them is
    // removed.
    const int far_id = far.id, dead_id = dead.id, across_id = across.id, fine_id = fine.id, unposed_id = unposed.id;
    // In view, nothing goes.
    EXPECT_EQ(sim->despawn_far(cam, [](glm::vec3) { return false; }), 0);
    EXPECT_EQ(sim->cars().size(), 5U);
    EXPECT_EQ(sim->despawn_far(cam, [](glm::vec3) { return true; }), 3);
    std::vector<int> left;
    for (int slot : sim->cars()) left.push_back(sim->slot(slot).id);
    EXPECT_EQ(left, (std::vector<int>{fine_id, unposed_id}));
    std::vector<int> gone;
    for (const TrafficSim::Car& c : sim->removed()) gone.push_back(c.id);
    // Comparing whole vectors also fixes the order, here the one in which the cars were added.
    EXPECT_EQ(gone, (std::vector<int>{far_id, dead_id, across_id}));
}

TEST_F(TrafficSpawnTest, TheSameSeedSpawnsTheSameCars) {
    Town town;
    auto spawned = [&](uint64_t seed) {
        start(town.file, seed);
        sim->set_preset("tres_bas");
        for (int i = 0; i < 10; ++i) (void)sim->spawn_around(cam, 4, {});
        std::vector<float> out;
        for (int slot : sim->cars()) {
            const TrafficSim::Car& c = sim->slot(slot);
            out.insert(out.end(), {static_cast<float>(c.edge), static_cast<float>(c.lane), c.s, static_cast<float>(c.model)});
        }
        return out;
    };
    const auto a = spawned(21), b = spawned(21), c = spawned(22);
    // Two empty lists would be equal too, so the next line needs at least one car to mean
    // anything.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace game
