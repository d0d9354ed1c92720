/*
 * Checks where QuayLadders puts ladders and low banks along the water's edge, first on bare
 * outlines and then on a whole map. The outline tests pass ground height and water as functions,
 * so the spacing rules can be followed in round numbers. The map tests build a river with its
 * mask, flat terrain and a play zone, then query the map that QuayLadders computes and keeps.
 * Obstacles, boats, forced ladders and the water all feed that map and are shared state, hence the
 * clearing between steps. The last test takes the same river to the quay walls.
 */
#include "src/systems/quay_ladders.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/io/json_file.h"
#include "engine/jobs/main_thread.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/play_zone.h"
#include "src/systems/quay_walls.h"
#include "src/systems/surface_height.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

// Height of the water in all these tests; ground heights are often written as an offset from it.
constexpr double LEVEL = 3.0;

// A quay along z = 0 from x = 0 to 800, the water north of it (z < 0): only that edge of the
// ring has water on one side.
const std::vector<glm::dvec2> QUAY = {{0.0, 0.0}, {800.0, 0.0}, {800.0, 20.0}, {0.0, 20.0}};

// Points on the ground are (x, z) pairs, so p.y is the world's z.
bool water_north(glm::dvec2 p) { return p.y < 0.0; }

// Rounded to whole metres so that positions can be compared exactly; samples on the straight quay
// stand at multiples of 8.
std::vector<double> xs_of(const std::vector<QuayAccess>& accesses) {
    std::vector<double> xs;
    for (const QuayAccess& a : accesses) xs.push_back(std::round(a.point.x));
    return xs;
}

class QuayLaddersRingTest : public ::testing::Test {
protected:
    // Obstacles are kept between calls and would move the ladders of the next test.
    void TearDown() override { QuayLadders::clear_obstacles(); }
};

TEST_F(QuayLaddersRingTest, HighQuayGetsALadderAtOnceThenEvery56Metres) {
    const RingAccesses found = QuayLadders::along_ring(QUAY, LEVEL, [](glm::dvec2) { return 6.0; }, water_north,
                                                       QuayLadders::LOW_MAX);
    // One sample every 8 m on the 800 m of north edge, from x = 0 to 792. The other three edges
    // have land on both sides and give none.
    EXPECT_EQ(found.samples, 100);
    EXPECT_TRUE(found.banks.empty());
    const std::vector<double> xs = xs_of(found.ladders);
    ASSERT_EQ(xs.size(), 15u);
    // Ladders stand on samples and at least 50 m apart, and the first multiple of 8 past 50 is 56.
    // From 0 to 784 that makes 15.
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(xs[i], 56.0 * i);
    const QuayAccess& first = found.ladders.front();
    EXPECT_EQ(first.kind, QuayAccess::Kind::LADDER);
    // The normal points from the quay out to the water, here north.
    EXPECT_EQ(first.normal, glm::dvec3(0.0, 0.0, -1.0));
    EXPECT_DOUBLE_EQ(first.top, 6.0);
    EXPECT_DOUBLE_EQ(first.point.y, 6.0);
    EXPECT_DOUBLE_EQ(first.level, LEVEL);
}

TEST_F(QuayLaddersRingTest, LowStretchGivesBanks16MetresApartAndPushesTheNextLadderAway) {
    // From x = 200 to 300 the ground stands 0.5 m above the water; elsewhere 3 m.
    const auto ground_at = [](glm::dvec2 p) { return p.x >= 200.0 && p.x <= 300.0 ? LEVEL + 0.5 : LEVEL + 3.0; };
    const RingAccesses found = QuayLadders::along_ring(QUAY, LEVEL, ground_at, water_north, QuayLadders::LOW_MAX);
    EXPECT_EQ(xs_of(found.banks), (std::vector<double>{200, 216, 232, 248, 264, 280, 296}));
    const std::vector<double> ladders = xs_of(found.ladders);
    ASSERT_FALSE(ladders.empty());
    // The list does not open at x = 0 as it does on a quay that is high all along, so callers
    // can't take the ring's first corner for the first ladder.
    EXPECT_EQ(ladders.front(), 352.0);  // the first multiple of 8 at least 50 m past the last low sample (296)
    for (const double x : ladders) EXPECT_FALSE(x > 296.0 && x < 346.0) << x;
}

TEST_F(QuayLaddersRingTest, SamplesSkipPointsWithoutOneWaterSideAndRaiseLowTops) {
    struct Case {
        const char* what;
        IsWater is_water;
        GroundAt ground_at;
        int samples;
        // A step is the distance back to the last sample kept. When the six samples from 400 to
        // 440 drop out, 94 remain and the one at 448 follows 392, so its step is 56 instead of 8.
        double step_at_448;  // step of the sample at x = 448
        double top;          // of every sample
    };
    const auto both_sides_at_400 = [](glm::dvec2 p) { return p.y < 0.0 || (p.x >= 400.0 && p.x <= 440.0); };
    const auto land_at_400 = [](glm::dvec2 p) { return p.y < 0.0 && !(p.x >= 400.0 && p.x <= 440.0); };
    const auto flat_at = [](double h) { return [h](glm::dvec2) { return h; }; };
    const std::vector<Case> cases = {
        {"water on both sides", both_sides_at_400, flat_at(6.0), 94, 56.0, 6.0},
        {"land on both sides", land_at_400, flat_at(6.0), 94, 56.0, 6.0},
        {"no ground height", water_north, [](glm::dvec2 p) { return p.x >= 400.0 && p.x <= 440.0 ? NAN : 6.0; }, 94,
         56.0, 6.0},
        {"quay top under the wall minimum", water_north, flat_at(LEVEL + 0.1), 100, 8.0, LEVEL + 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ShoreSample> samples = QuayLadders::shore_samples(QUAY, LEVEL, c.ground_at, c.is_water);
        EXPECT_EQ(static_cast<int>(samples.size()), c.samples);
        // Without this flag the check on the step would pass unnoticed if no sample stood at 448.
        bool seen = false;
        for (const ShoreSample& s : samples) {
            EXPECT_DOUBLE_EQ(s.top, c.top);
            // The z test keeps to the north edge, where the step is known.
            if (std::round(s.point.x) == 448.0 && s.point.z == 0.0) {
                seen = true;
                EXPECT_DOUBLE_EQ(s.step, c.step_at_448);
            }
        }
        EXPECT_TRUE(seen);
    }
}

TEST_F(QuayLaddersRingTest, SpacingRunsOnAcrossCornersAndShortRingsGiveNothing) {
    // An L-shaped shore: 20 m east, then 20 m south; probes at 0, 8, 16 then 4, 12 on the second edge.
    const std::vector<glm::dvec2> ring = {{0.0, 0.0}, {20.0, 0.0}, {20.0, 20.0}, {20.0, 20.001}};
    const std::vector<ShoreSample> samples =
        QuayLadders::shore_samples(ring, LEVEL, [](glm::dvec2) { return 6.0; }, [](glm::dvec2 p) { return p.y < 0.0 || p.x > 20.0; });
    ASSERT_GE(samples.size(), 5u);
    // The last probe on the first edge is at 16 m, so 4 m are left over and the next one falls 4 m
    // into the second edge. The point's y is the quay top.
    EXPECT_EQ(samples[3].point, glm::dvec3(20.0, 6.0, 4.0));
    EXPECT_EQ(samples[3].normal, glm::dvec3(1.0, 0.0, 0.0));
    // Two points make no outline, even with water along their line.
    EXPECT_TRUE(QuayLadders::shore_samples(std::vector<glm::dvec2>{{0, 0}, {10, 0}}, LEVEL,
                                           [](glm::dvec2) { return 6.0; }, water_north).empty());
}

TEST_F(QuayLaddersRingTest, ObstacleMovesTheLadderToTheNextFreeSample) {
    struct Case {
        double obstacle_west;  // x of the obstacle's west edge; the ladder candidate stands at x = 56
        std::vector<double> first_ladders;
    };
    // The candidate at x = 56 is 0.8 m from the first obstacle and gives way, and 1.2 m from the
    // second and stays. The next ladder is counted from where the last one really stands: 64 + 56
    // = 120.
    for (const Case& c : std::vector<Case>{{56.8, {0, 64, 120}}, {57.2, {0, 56, 112}}}) {
        SCOPED_TRACE(c.obstacle_west);
        // Obstacles add up, so the first case's would still block x = 56 in the second.
        QuayLadders::clear_obstacles();
        QuayLadders::add_obstacles({{{c.obstacle_west, -2.0}, {60.0, -2.0}, {60.0, 2.0}, {c.obstacle_west, 2.0}}});
        // Obstacles only count through this last argument; the calls without it place ladders
        // regardless of them.
        const RingAccesses found = QuayLadders::along_ring(QUAY, LEVEL, [](glm::dvec2) { return 6.0; }, water_north,
                                                           QuayLadders::LOW_MAX, QuayLadders::obstacle_free);
        std::vector<double> xs = xs_of(found.ladders);
        xs.resize(3);
        EXPECT_EQ(xs, c.first_ladders);
    }
    EXPECT_FALSE(QuayLadders::obstacle_free({58.0, 0.0, 0.0}, {0.0, 0.0, -1.0}));  // inside
}

// A 30 m × 5 m hull along the quay at z = 0, 1 m off it in the water (z < 0), corners in the
// order MooredBoatsData gives them.
TEST(QuayLaddersBoats, TheQuayAbreastOfAHullAndThreeMetresPastItsEndsIsBlocked) {
    // The ends are at x = 85 and 115, and the side facing the quay at z = -1.
    const engine::geom::Ring hull = {{115.0, -1.0}, {85.0, -1.0}, {85.0, -6.0}, {115.0, -6.0}};
    struct Case {
        glm::dvec2 at;
        bool blocked;
    };
    const double end = 115.0 + QuayLadders::BOAT_CLEAR;
    // The limits along the quay are tried 0.1 m to either side, past both ends of the hull. Across
    // it, the reach is measured from the hull's side and not from its middle, so it starts at z =
    // -1 toward the quay and at z = -6 on the far side.
    for (const Case& c : std::vector<Case>{{{100.0, 0.0}, true},
                                           {{85.0 - QuayLadders::BOAT_CLEAR + 0.1, 0.0}, true},
                                           {{end - 0.1, 0.0}, true},
                                           {{end + 0.1, 0.0}, false},
                                           {{85.0 - QuayLadders::BOAT_CLEAR - 0.1, 0.0}, false},
                                           {{100.0, -1.0 + QuayLadders::BOAT_REACH - 0.1}, true},
                                           {{100.0, -1.0 + QuayLadders::BOAT_REACH + 0.1}, false},
                                           {{100.0, -6.0 - QuayLadders::BOAT_REACH - 0.1}, false}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        EXPECT_EQ(QuayLadders::beside_boat(c.at, hull), c.blocked);
    }
    EXPECT_FALSE(QuayLadders::beside_boat({100.0, 0.0}, {{0.0, 0.0}, {1.0, 0.0}}));  // no rectangle
}

TEST(QuayLaddersKinds, OnlyDeepRiversCanalsAndMoatsAreQuayWater) {
    struct Case {
        const char* kind;
        double depth;
        bool polygons;
        bool quay;
    };
    // The depth limit of 1.2 m is itself accepted. The last two fail for other reasons: a lake is
    // refused at any depth tried, and a body without polygons has no shore to follow.
    for (const Case& c : std::vector<Case>{{"river", 1.2, true, true},
                                           {"canal", 4.0, true, true},
                                           {"moat", 2.0, true, true},
                                           {"river", 1.19, true, false},
                                           {"lake", 4.0, true, false},
                                           {"river", 4.0, false, false}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.depth));
        WaterBody body;
        body.kind = c.kind;
        body.depth = c.depth;
        if (c.polygons) body.polygons.push_back({{{0, 0}, {1, 0}, {1, 1}}, {}});
        EXPECT_EQ(QuayLadders::is_quay_water(body), c.quay);
    }
}

// A river from x = -200 to 600 and z = 0 to 100 (the quay on its north side at z = 0), on flat
// ground 8 m high, inside the play zone; the mask has 2 m pixels.
class QuayLaddersMapTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        // The terrain comes first: the play zone and the river below both need its reference to
        // turn metres into tiles and GPS positions.
        load_flat_terrain(8.0);
        const glm::dvec2 ref = TerrainManager::reference_position();
        const int tx = static_cast<int>(std::floor(ref.x)), ty = static_cast<int>(std::floor(ref.y));
        // Seven by seven tiles around the one that holds the terrain's reference point.
        PlayZone::set_data({{"tiles", {{"min_x", tx - 3}, {"min_y", ty - 3}, {"max_x", tx + 3}, {"max_y", ty + 3}}},
                            {"extra_tiles", Json::array()}});
        water_ = make_river(kind_);
        QuayLadders::use_water(water_);
    }
    void TearDown() override {
        QuayLadders::use_water(nullptr);
        QuayLadders::clear_obstacles();
        MooredBoatsData::clear();
        SurfaceHeight::clear();
        PlayZone::clear();
        GroundFixture::TearDown();
    }

    // Builds the same river in the two forms a WaterMap loads: an outline in GPS coordinates and a
    // pixel mask. Both come from the same limits in metres and have to match, so change them
    // together. Only the kind varies between callers.
    static std::shared_ptr<WaterMap> make_river(const std::string& kind) {
        const double x0 = -200, z0 = 0, x1 = 600, z1 = 100, step = 2.0;
        Json outer = Json::array();
        // Points every 100 m along the quay, as map outlines have them: the forced-ladder
        // search passes over edges that start far away.
        for (double x = x0; x < x1; x += 100.0) outer.push_back(Json::parse(gps(x, z0)));
        for (const glm::dvec2 p : {glm::dvec2{x1, z0}, {x1, z1}, {x0, z1}}) outer.push_back(Json::parse(gps(p.x, p.y)));
        // The box reaches 100 m past the river on each side, which gives the mask land pixels
        // around the water. It is written west, south, east, north, so corners of the two points
        // are mixed below.
        const glm::dvec2 nw = TerrainManager::world_to_gps({x0 - 100, z0 - 100});
        const glm::dvec2 se = TerrainManager::world_to_gps({x1 + 100, z1 + 100});
        Json doc = {{"bbox", {nw.x, se.y, se.x, nw.y}}, {"mask_step_m", step},
                    {"bodies", {{{"id", "loire"}, {"kind", kind}, {"level", LEVEL}, {"depth", 6.0},
                                 {"polygons", {{{"outer", outer}}}}}}}};
        const double mean_lat = (se.y + nw.y) * 0.5 * M_PI / 180.0;
        // Pixel size in degrees. A degree of latitude is taken as 111,320 m; a degree of longitude
        // is shorter by the cosine of the latitude, so its step in degrees is larger.
        const double lat_step = step / 111320.0, lon_step = step / (111320.0 * std::cos(mean_lat));
        const int w = static_cast<int>((se.x - nw.x) / lon_step), h = static_cast<int>((nw.y - se.y) / lat_step);
        // Two bytes per pixel, all zero at first; the loop sets the first of the pair to 1 in the
        // river and leaves the second alone.
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h * 2, 0);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                // Half a pixel is added to test the pixel's centre. Rows run from north to south,
                // so latitude goes down as the row goes up.
                const glm::dvec2 p = TerrainManager::gps_to_world(nw.x + (col + 0.5) * lon_step, nw.y - (row + 0.5) * lat_step);
                if (p.x > x0 && p.x < x1 && p.y > z0 && p.y < z1) mask[(static_cast<size_t>(row) * w + col) * 2] = 1;
            }
        }
        auto map = std::make_shared<WaterMap>();
        map->load_from(doc, w, h, std::move(mask));
        return map;
    }

    // The computed ladder on the quay nearest x = 200.
    static QuayAccess ladder_near_200() {
        QuayAccess best;
        double gap = 1e9;
        // The z test leaves out the south shore at z = 100. If no ladder is on the north quay, the
        // default-made QuayAccess comes back, so callers that depend on one check its position.
        for (const QuayAccess& l : QuayLadders::all().ladders) {
            if (std::abs(l.point.z) < 1.0 && std::abs(l.point.x - 200.0) < gap) {
                gap = std::abs(l.point.x - 200.0);
                best = l;
            }
        }
        return best;
    }

    // Read once in SetUp; a test that wants another kind builds a second river itself.
    std::string kind_ = "river";
    std::shared_ptr<WaterMap> water_;
};

TEST_F(QuayLaddersMapTest, RiverQuayGetsLaddersFacingTheWater) {
    const LadderMap& map = QuayLadders::all();
    EXPECT_EQ(map.rings, 1);
    // The 800 m north shore yields about 100 samples at one every 8 m, so a higher count shows
    // that other shores are followed too.
    EXPECT_GT(map.samples, 100);
    EXPECT_TRUE(map.banks.empty());
    ASSERT_GE(map.ladders.size(), 12u);
    const QuayAccess l = ladder_near_200();
    // With ladders 56 m apart, the nearest is never more than 28 m from a given point on the
    // straight quay.
    EXPECT_LT(std::abs(l.point.x - 200.0), 30.0);
    EXPECT_NEAR(l.normal.z, 1.0, 1e-9);  // the water lies south of the quay
    EXPECT_NEAR(l.top, 8.0, 0.01);
    EXPECT_EQ(QuayLadders::accesses().size(), map.ladders.size());
    // Each sample of the map is measured against the given distance, and those beyond it are
    // listed in `far`. At 60 m there are none; at 10 m there must be some, as ladders 56 m apart
    // leave samples farther off than that.
    const LadderAudit audit = QuayLadders::audit(60.0, QuayLadders::LOW_MAX);
    EXPECT_EQ(audit.checked, map.samples);
    EXPECT_TRUE(audit.far.empty());
    EXPECT_LE(audit.max, 60.0);
    EXPECT_FALSE(QuayLadders::audit(10.0, QuayLadders::LOW_MAX).far.empty());
}

TEST_F(QuayLaddersMapTest, ForcedLaddersNameNearOnesAddFarOnesAndDropThoseOffTheQuay) {
    const QuayAccess l = ladder_near_200();
    const size_t computed = QuayLadders::all().ladders.size();
    const auto entry = [](double x, double z, const char* name) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return Json{{"lon", g.x}, {"lat", g.y}, {"nom", name}};
    };
    // The first two points lie 5 m inland, near the quay; the third is 45 m from it. At 8 m along
    // the quay from a computed ladder the entry only names that ladder, while at 12 m it becomes a
    // ladder of its own.
    write("hydro/quay_ladders.json",
          Json{{"echelles", {entry(l.point.x + 8.0, -5.0, "huit"), entry(l.point.x + 12.0, -5.0, "douze"),
                             entry(l.point.x, -45.0, "loin")}}}
              .dump());
    // The map was already computed by the calls above, so it must be dropped before the new file
    // can count.
    QuayLadders::clear();
    const LadderMap& map = QuayLadders::all();
    ASSERT_EQ(map.ladders.size(), computed + 1);
    int named = 0;
    for (const QuayAccess& ladder : map.ladders) {
        if (ladder.name == "huit") {
            ++named;
            EXPECT_NEAR(ladder.point.x, l.point.x, 1e-6);  // the computed ladder keeps its place
        }
        EXPECT_NE(ladder.name, "loin");
    }
    EXPECT_EQ(named, 1);
    // Added ladders go after the computed ones. This one is moved from 5 m inland onto the quay
    // line at z = 0.
    const QuayAccess& added = map.ladders.back();
    EXPECT_EQ(added.name, "douze");
    EXPECT_NEAR(added.point.x, l.point.x + 12.0, 1e-6);
    EXPECT_NEAR(added.point.z, 0.0, 1e-6);
    EXPECT_NEAR(added.normal.z, 1.0, 1e-9);

    // A file cut short costs only the forced ladders; the computed ones stay.
    write("hydro/quay_ladders.json", "{\"echelles\": [");
    QuayLadders::clear();
    EXPECT_EQ(QuayLadders::all().ladders.size(), computed);
}

TEST_F(QuayLaddersMapTest, NoLadderStandsBesideAMooredBoatAndTheNextOneWaitsPastItsStern) {
    const QuayAccess l = ladder_near_200();
    // A 30 m barge lying along the quay, 1 m off it, abreast of that ladder.
    const glm::dvec2 at = TerrainManager::world_to_gps({l.point.x, 3.5});
    const Json boats = {{"bateaux", {{{"id", "b1"}, {"modele", "peniche"}, {"variante", "bois"}, {"lon", at.x}, {"lat", at.y},
                                      {"cap", 90.0}, {"niveau", LEVEL}, {"echelle", {1.0, 1.0}}}}}};
    const Json models = {{"modeles", {{"peniche", {{"largeur", 5.0}, {"longueur", 30.0}, {"pont", 1.2},
                                                   {"variantes", {{"bois", Json::object()}}}}}}}};
    MooredBoatsData::load_data(boats, models);
    // The ladders don't follow a change of boats by themselves here: the map computed above is
    // dropped so that the next query takes the barge into account.
    QuayLadders::clear();
    const engine::geom::Ring hull = MooredBoatsData::footprint(MooredBoatsData::boats().front());
    double next = 1e9;
    for (const QuayAccess& ladder : QuayLadders::all().ladders) {
        EXPECT_FALSE(QuayLadders::beside_boat({ladder.point.x, ladder.point.z}, hull)) << ladder.point.x;
        // Keeps ladders west of the hull out of the search. The hull ends 15 m east of the old
        // ladder and 3 m more are kept clear, which blocks up to 18 m; of the samples at 8, 16 and
        // 24 m, only the last is free.
        if (ladder.point.x > l.point.x - 15.0) next = std::min(next, ladder.point.x);
    }
    // The first free sample past the stern and its 3 m of clear quay.
    EXPECT_NEAR(next, l.point.x + 24.0, 1e-6);
    MooredBoatsData::clear();
    QuayLadders::clear();
    EXPECT_NEAR(ladder_near_200().point.x, l.point.x, 1e-6);
}

// The ground lies under the water here: only the quay strips hold the swimmer's way out up.
TEST_F(QuayLaddersMapTest, AHeightAskedBeforeTheWaterIsHeldStillGetsTheQuayStripsOnceItIs) {
    engine::jobs::claim_main_thread_if_unset();  // the slab grid is filed on the main thread
    // The ground goes to 1 m, 2 m under the water level, and heights kept from the old terrain are
    // dropped with the next call.
    load_flat_terrain(1.0);
    SurfaceHeight::clear();
    // Two metres inland of the quay line, where a strip is expected.
    const glm::dvec2 quay(200.0, -2.0);
    // This early query is the point of the test: its answer of 1 m must not be kept once the water
    // is in the tree and warm_up has run.
    EXPECT_NEAR(SurfaceHeight::at(quay), 1.0, 0.01);
    engine::SceneTree tree;
    tree.root()->add_child(std::make_unique<WaterZones>(water_));
    SurfaceHeight::warm_up(&tree);
    EXPECT_NEAR(SurfaceHeight::at(quay), LEVEL + QuayLadders::WALL_MIN_ABOVE, 0.01);
}

TEST_F(QuayLaddersMapTest, ObstaclesAndWaterChangesRecomputeTheMap) {
    const QuayAccess l = ladder_near_200();
    // Covers 2 m of quay on either side of the ladder, so the next sample, 8 m on, is free. No
    // clear() is needed: changing the obstacles is enough to have the map worked out again.
    QuayLadders::add_obstacles({{{l.point.x - 2, -0.5}, {l.point.x + 2, -0.5}, {l.point.x + 2, 0.5}, {l.point.x - 2, 0.5}}});
    EXPECT_NEAR(ladder_near_200().point.x, l.point.x + 8.0, 1e-6);
    QuayLadders::clear_obstacles();
    EXPECT_NEAR(ladder_near_200().point.x, l.point.x, 1e-6);
    // The shape is the same but a lake is not quay water, so both the ladders and the quay edge
    // disappear.
    QuayLadders::use_water(make_river("lake"));
    EXPECT_TRUE(QuayLadders::all().ladders.empty());
    EXPECT_FALSE(QuayLadders::edge_near(l.point).has_value());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The quay walls of the same river: along its north shore, facing it, as high as the quay.
TEST_F(QuayLaddersMapTest, QuayWallsStandAlongTheShoreUpToTheQuayTop) {
    // Reaches 50 m to either side of the north shore, so the south shore at z = 100 stays out.
    const engine::geom::Rect2 around{{100.0, -50.0}, {300.0, 50.0}};
    const std::vector<QuayWallEdge> edges = QuayWalls::edges_in(*water_, around);
    ASSERT_FALSE(edges.empty());
    for (const QuayWallEdge& e : edges) {
        EXPECT_NEAR(e.a.y, 0.0, 0.01);
        EXPECT_NEAR(e.b.y, 0.0, 0.01);
        EXPECT_GE(std::min(e.a.x, e.b.x), 100.0 - 1e-6);  // clipped to the rectangle
        EXPECT_LE(std::max(e.a.x, e.b.x), 300.0 + 1e-6);
        // Points to the land, the opposite way from a ladder's normal on this shore.
        EXPECT_NEAR(e.inland.y, -1.0, 1e-9);              // the land lies north
        EXPECT_NEAR(QuayWalls::top_at(e.a, e.inland, e.level), 8.0, 0.01);
    }
    // Tile-local triangles: walls from under the bed to the quay top, strips at the top inland.
    const glm::dvec2 origin(100.0, -50.0);
    const std::vector<glm::vec3> faces = QuayWalls::collision_faces(*water_, origin, 100.0);
    // Three vertices in a row make one triangle, with no index list.
    ASSERT_EQ(faces.size() % 3, 0u);
    ASSERT_FALSE(faces.empty());
    float lowest = 1e9f;
    // Only x and z are relative to the tile's corner, so origin.y is added back to compare z with
    // the shore, while y is already a world height.
    for (const glm::vec3& v : faces) {
        lowest = std::min(lowest, v.y);
        EXPECT_LE(v.y, 8.0f + 0.01f);
        EXPECT_GE(v.z + origin.y, -QuayWalls::STRIP - 0.01);  // never out over the water
        EXPECT_LE(v.z + origin.y, 0.01);
    }
    // The river is 6 m deep below a level of 3 m, so its bed is at -3 and the walls go on
    // BELOW_BED further down.
    EXPECT_NEAR(lowest, LEVEL - 6.0 - QuayWalls::BELOW_BED, 0.01);
    // Land far from the river has none.
    EXPECT_TRUE(QuayWalls::edges_in(*water_, {{100.0, -400.0}, {300.0, -300.0}}).empty());
}

}  // namespace
}  // namespace game
