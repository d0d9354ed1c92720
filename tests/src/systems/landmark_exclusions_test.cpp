/*
 * Checks where landmarks keep other things away and how their ground cuts lower the terrain. Plans
 * written as JSON give outlines and cuts in local metres; the cuts become world rectangles and
 * absolute floors once terrain heights are there, and the floor queries work from that list. The
 * lists are built on demand and kept in shared state, so a test that adds plans or boat areas
 * clears them before asking again. A new reference tile or newly loaded terrain renews them
 * without a clear.
 */
#include "src/systems/landmark_exclusions.h"

#include <cmath>
#include <thread>

#include "src/systems/bridge_decks.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/underpasses.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

// A hill 3.2 m over the flat ground between x = 60 and 140 (through the ramp source), over the
// covered part of an underpass.
double hill(glm::dvec2 xz) { return xz.x >= 60.0 && xz.x <= 140.0 ? 23.2 : std::nan(""); }

// Gives each test one plan with an outline and two cuts, the first graded and the second flat,
// over ground at 20 m.
class LandmarkExclusionsTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        LandmarkExclusions::clear();
        MooredBoatsData::clear();
        load_flat_terrain(20.0);
        // The plan's origin is the world origin, so local metres are world metres with north
        // turned to −z: local (25, 5) is world (25, −5).
        const glm::dvec2 o = TerrainManager::world_to_gps({0.0, 0.0});
        write("landmarks/fosse.json",
              engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f},
                  "outline": [[-20, -20], [40, -20], [40, 40], [-20, 40]],
                  "ground_cuts": [
                      {"polygon": [[0, 0], [10, 0], [10, 10], [0, 10]],
                       "floor_grid": {"x0": 0, "y0": 0, "step": 2, "nx": 3, "ny": 2, "z": [0, 1, 2, 2, 3, 4]}},
                      {"polygon": [[20, 0], [30, 0], [30, 10], [20, 10]], "floor": -3}]})",
                             o.x, o.y));
    }
    // Each of these holds process-wide state. The ramp source above all must go, or the hill would
    // raise the ground in later tests.
    void TearDown() override {
        LandmarkExclusions::clear();
        MooredBoatsData::clear();
        Underpasses::clear();
        BridgeDecks::clear();
        TerrainManager::set_ramp_height_source(nullptr);
        GroundFixture::TearDown();
    }
    // A square cut 10 m on a side at local (x, y), floor `floor`, in the plan `file`.
    void write_cut(const std::string& file, double x, double y, double floor) {
        const glm::dvec2 o = TerrainManager::world_to_gps({0.0, 0.0});
        // The floor is relative to the ground: −5 over terrain at 20 m gives a floor at 15 m.
        write("landmarks/" + file, engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f}, "ground_cuts": [
                   {"polygon": [[%g, %g], [%g, %g], [%g, %g], [%g, %g]], "floor": %g}]})",
                                                   o.x, o.y, x, y, x + 10, y, x + 10, y + 10, x, y + 10, floor));
    }
};

TEST_F(LandmarkExclusionsTest, GradedFloorsAreBilinearAndClampedAtTheirEdges) {
    const GroundCutList cuts = LandmarkExclusions::cuts();
    ASSERT_EQ(cuts.size(), 2U);
    const double ground = cuts[0]->ground;
    EXPECT_NEAR(ground, 20.0, 1e-9);
    EXPECT_NEAR(cuts[0]->floor, ground, 1e-6);
    // 1 m east and 1 m north of the origin (north is −z).
    EXPECT_NEAR(LandmarkExclusions::cut_floor_at(*cuts[0], {1.0, -1.0}), ground + 1.5, 1e-6);
    // The grid ends at x = 4 but the cut goes on to 10. Beyond the last column its values hold:
    // halfway between 2 and 4 is 3 m.
    EXPECT_NEAR(LandmarkExclusions::cut_floor_at(*cuts[0], {10.0, -1.0}), ground + 3.0, 0.01);
    EXPECT_NEAR(LandmarkExclusions::graded_floor_at({1.0, -1.0}), ground + 1.5, 1e-6);
    // NaN means no graded floor here, not that there is no cut, as the next check shows.
    EXPECT_TRUE(std::isnan(LandmarkExclusions::graded_floor_at({25.0, -5.0})));  // a flat cut
    EXPECT_TRUE(LandmarkExclusions::in_ground_cut({25.0, -5.0}));
    // Inside the outline but in neither cut: contains() follows the footprint.
    EXPECT_TRUE(LandmarkExclusions::contains({35.0, -35.0}));
    EXPECT_FALSE(LandmarkExclusions::contains({50.0, 0.0}));
}

TEST_F(LandmarkExclusionsTest, GroundNearACutIsPulledBelowItsFloor) {
    const GroundCutList cuts = LandmarkExclusions::cuts();
    const GroundCutList flat = {cuts[1]};  // floor 17 m
    const glm::dvec2 outside(33.0, -5.0);    // 3 m east of the cut
    // The cut is 3 m away and the reach is 5 m, so the ground drops to 0.15 m below the 17 m
    // floor. With a reach of 2 m it keeps its height.
    EXPECT_NEAR(LandmarkExclusions::cut_ground_height(outside, 20.0, 5.0, flat), 16.85, 1e-6);
    EXPECT_NEAR(LandmarkExclusions::cut_ground_height(outside, 20.0, 2.0, flat), 20.0, 1e-6);
    // Ground only 0.1 m above the floor is left as it is, even within reach.
    EXPECT_NEAR(LandmarkExclusions::cut_ground_height(outside, 17.1, 5.0, flat), 17.1, 1e-6);
}

TEST_F(LandmarkExclusionsTest, ListsFollowTheReferenceTile) {
    // The corner is copied out before the reference moves, to be compared with the one in the new
    // list.
    const glm::dvec2 before = LandmarkExclusions::cuts()[1]->rect.min;
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(0.0, 1.0));
    const glm::dvec2 after = LandmarkExclusions::cuts()[1]->rect.min;
    // One tile further along y puts the same place one tile size lower in world coordinates.
    EXPECT_NEAR(after.y, before.y - engine::map::TILE_SIZE, 1e-6);
}

TEST_F(LandmarkExclusionsTest, PlansComeInFileNameOrderSoTheFirstNamedCutWins) {
    // Written out of order: "b" first, then "a", both over the same ground.
    write_cut("zz_b.json", 100, 0, -2);
    write_cut("aa_a.json", 100, 0, -5);
    // SetUp's clear came before these two files were written; this one makes the next call read
    // the folder with them in it.
    LandmarkExclusions::clear();
    const GroundCutList cuts = LandmarkExclusions::cuts();
    ASSERT_EQ(cuts.size(), 4U);  // aa_a, fosse's two, then zz_b
    EXPECT_NEAR(cuts[0]->floor, 15.0, 1e-9);
    EXPECT_NEAR(cuts[3]->floor, 18.0, 1e-9);
    double floor = 0.0;
    // Local (105, 5) lies in both squares. The list is searched from its start, so the floor is 20
    // − 5 = 15 m, not the 18 m of the later plan.
    ASSERT_TRUE(LandmarkExclusions::first_cut_floor({105.0, -5.0}, floor));
    EXPECT_NEAR(floor, 15.0, 1e-9);
}

TEST_F(LandmarkExclusionsTest, CutsWaitForTheTerrainBeforeTakingTheirGround) {
    TerrainManager::clear();
    // The reference is set again so that places have world coordinates while no height is loaded.
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
    LandmarkExclusions::clear();
    EXPECT_TRUE(LandmarkExclusions::cuts().empty());
    EXPECT_TRUE(LandmarkExclusions::contains({35.0, -35.0}));  // footprints need no terrain
    load_flat_terrain(20.0);
    // No clear since the empty answer: an empty list must not be kept once the ground can be read.
    const GroundCutList cuts = LandmarkExclusions::cuts();
    ASSERT_EQ(cuts.size(), 2U);
    EXPECT_NEAR(cuts[1]->floor, 17.0, 1e-9);
}

TEST_F(LandmarkExclusionsTest, MooredBoatAreasAreKeptFree) {
    const std::string area = engine::format(R"({"emprises": [{"contour": [%s, %s, %s, %s]}]})", gps(200, 0).c_str(), gps(230, 0).c_str(),
                                            gps(230, 8).c_str(), gps(200, 8).c_str());
    MooredBoatsData::load_data(engine::io::Json::parse(area), engine::io::Json::object());
    // Boat areas are gathered when the lists are built, so the lists are dropped after loading the
    // area.
    LandmarkExclusions::clear();
    EXPECT_TRUE(LandmarkExclusions::contains({215.0, 4.0}));
    // The area ends at z = 8, so this point is 4 m outside it.
    EXPECT_FALSE(LandmarkExclusions::contains({215.0, 12.0}));
}

TEST_F(LandmarkExclusionsTest, OnceTheTerrainIsLoadedTwoThreadsAskingTogetherBothGetEveryCutOnce) {
    TerrainManager::set_ramp_height_source(hill);
    // The covered part runs between axis points 1 and 2, from x = 50 to 150, and the hill lies
    // over it from 60 to 140.
    write(std::string(Underpasses::FILE),
          engine::format(R"({"underpasses": [{"ways": [42], "axis": [%s, %s, %s, %s], "covered": [1, 2],
                             "tags": {"highway": "primary"}}]})",
                         gps(0, 300).c_str(), gps(50, 300).c_str(), gps(150, 300).c_str(), gps(200, 300).c_str()));
    // A clash between two threads shows only with some timings; repeating the whole sequence gives
    // it twenty chances.
    for (int round = 0; round < 20; ++round) {
        // The lists are first built before the terrain is loaded: no cut, no underpass yet.
        TerrainManager::clear();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
        Underpasses::clear();
        LandmarkExclusions::clear();
        // This call is needed as well as checked: it leaves an outdated empty list that both
        // threads then find at once.
        ASSERT_TRUE(LandmarkExclusions::cuts().empty());
        load_flat_terrain(20.0);
        TerrainManager::set_ramp_height_source(hill);
        // Each thread writes its own element, and both are read only after the joins.
        size_t seen[2] = {0, 0};
        std::thread a([&] { seen[0] = LandmarkExclusions::cuts().size(); });
        std::thread b([&] { seen[1] = LandmarkExclusions::cuts().size(); });
        a.join();
        b.join();
        // Two cuts from the plan and one from the underpass. A smaller number means a thread saw a
        // half-built list, a larger one that cuts were added twice.
        EXPECT_EQ(seen[0], 3U);
        EXPECT_EQ(seen[1], 3U);
        const GroundCutList cuts = LandmarkExclusions::cuts();
        ASSERT_EQ(cuts.size(), 3U);
        // The cut made for an underpass comes after those of the plans and points back to it.
        EXPECT_NE(cuts[2]->underpass, nullptr);
    }
}

}  // namespace
}  // namespace game
