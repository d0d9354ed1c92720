#include "src/systems/underpasses.h"

#include <cmath>

#include "src/systems/bridge_decks.h"
#include "src/systems/landmark_exclusions.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

// The flat ground stands at 20 m; a hill `hill_rise` m high covers 60 ≤ x ≤ 140 (through the ramp
// source the terrain consults).
double hill_rise = 3.2;
double hill(glm::dvec2 xz) { return xz.x >= 60.0 && xz.x <= 140.0 ? 20.0 + hill_rise : std::nan(""); }

class UnderpassesTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        Underpasses::clear();
        BridgeDecks::clear();
        LandmarkExclusions::clear();
        hill_rise = 3.2;
        TerrainManager::set_ramp_height_source(hill);
    }
    void TearDown() override {
        Underpasses::clear();
        BridgeDecks::clear();
        LandmarkExclusions::clear();
        GroundFixture::TearDown();
    }
    // An east-west road from x = 0 to 200, covered between its points at x = 50 and x = 150.
    void write_underpass(const std::string& covered = "[1, 2]") {
        write(std::string(Underpasses::FILE),
              engine::format(R"({"underpasses": [{"ways": [42], "axis": [%s, %s, %s, %s], "covered": %s,
                                 "tags": {"highway": "primary"}}]})",
                             gps(0, 0).c_str(), gps(50, 0).c_str(), gps(150, 0).c_str(), gps(200, 0).c_str(),
                             covered.c_str()));
    }
};

TEST_F(UnderpassesTest, GroundThickEnoughServesAsTheCoverAndTheFloorKeepsItsGrade) {
    write_underpass();
    EXPECT_TRUE(Underpasses::all().empty());  // no heightmap yet
    EXPECT_FALSE(Underpasses::ready());
    load_flat_terrain(20.0);
    ASSERT_EQ(Underpasses::all().size(), 1U);
    const UnderpassRecord& u = Underpasses::all()[0];
    EXPECT_EQ(u.id, "42");
    EXPECT_NEAR(u.half, 6.5 / 2.0 + 2.5 + 0.4, 1e-9);
    // 3.2 m of ground over the portal line: the floor is 1.4 m below the line, 4 m under a 0.6 m slab.
    EXPECT_NEAR(Underpasses::profile_at(u, UnderpassProfile::floor, 100.0), 20.0 - 1.4, 0.01);
    EXPECT_NEAR(Underpasses::profile_at(u, UnderpassProfile::ceiling, 100.0), 23.2 - 0.6, 0.01);
    for (size_t k = 1; k < u.samples.size(); ++k) {
        const double rise = std::abs(u.floor[k] - u.floor[k - 1]);
        EXPECT_LE(rise, 0.1 * (u.samples[k] - u.samples[k - 1]) + 1e-9) << "at s = " << u.samples[k];
    }
    EXPECT_LE(u.c0, u.s0);
    EXPECT_GE(u.c1, u.s1);
    const auto [headroom, where] = Underpasses::min_clearance(u);
    EXPECT_GE(headroom, Underpasses::CLEARANCE - 0.01);
    EXPECT_GE(where, u.s0);
    // The walkers' cover, and the floor for traffic going along the road but not across it.
    EXPECT_NEAR(Underpasses::cover_at({100.0, 2.0}), 23.2, 0.01);
    EXPECT_TRUE(std::isnan(Underpasses::cover_at({20.0, 0.0})));  // open approach
    const auto dir = [](double deg) { return glm::dvec2(std::cos(deg * M_PI / 180.0), std::sin(deg * M_PI / 180.0)); };
    EXPECT_NEAR(Underpasses::floor_along({100.0, 1.0}, dir(30.0)), 18.6, 0.01);
    EXPECT_TRUE(std::isnan(Underpasses::floor_along({100.0, 1.0}, dir(40.0))));
    EXPECT_FALSE(std::isnan(Underpasses::floor_along({100.0, 1.0})));
    // The terrain is cut along the trench.
    EXPECT_EQ(Underpasses::ground_cuts().size(), 1U);
}

TEST_F(UnderpassesTest, ThinGroundGetsABuiltSlabAndFlatGroundNoUnderpass) {
    hill_rise = 2.0;
    write_underpass();
    load_flat_terrain(20.0);
    ASSERT_EQ(Underpasses::all().size(), 1U);
    const UnderpassRecord& u = Underpasses::all()[0];
    const double floor = Underpasses::profile_at(u, UnderpassProfile::floor, 100.0);
    EXPECT_NEAR(Underpasses::profile_at(u, UnderpassProfile::slab, 100.0), std::max(22.0, floor + 4.6), 0.01);

    Underpasses::clear();
    hill_rise = 1.0;  // below the least rise: no underpass at all
    EXPECT_TRUE(Underpasses::all().empty());
    EXPECT_TRUE(Underpasses::ready());
    EXPECT_TRUE(std::isnan(Underpasses::floor_along({100.0, 0.0})));
}

TEST_F(UnderpassesTest, CoveredIndicesOutsideTheAxisAreRefusedWithAWarning) {
    load_flat_terrain(20.0);
    for (const char* covered : {"[1, 4]", "[-1, 2]", "[3, 1]", "[1]"}) {
        SCOPED_TRACE(covered);
        Underpasses::clear();
        logged.clear();
        write_underpass(covered);
        EXPECT_TRUE(Underpasses::all().empty());
        ASSERT_EQ(logged.size(), 1U);
        EXPECT_EQ(logged[0].rfind("Underpasses : passage 42", 0), 0U) << logged[0];
    }
}

TEST_F(UnderpassesTest, UnderpassCutsJoinTheLandmarkCutsOnceReady) {
    write_underpass();
    LandmarkExclusions::ensure_loaded();
    EXPECT_TRUE(LandmarkExclusions::cuts().empty());  // no terrain, no underpass yet
    load_flat_terrain(20.0);
    const GroundCutList cuts = LandmarkExclusions::cuts();
    ASSERT_EQ(cuts.size(), 1U);
    ASSERT_NE(cuts[0]->underpass, nullptr);
    EXPECT_NEAR(LandmarkExclusions::cut_floor_at(*cuts[0], {100.0, 0.0}), 18.6, 0.01);
    EXPECT_FALSE(LandmarkExclusions::in_ground_cut({100.0, 0.0}));
}

}  // namespace
}  // namespace game
