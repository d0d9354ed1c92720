/*
 * Builds the meshes of underpasses and checks them vertex by vertex: which way triangles face,
 * their heights against the profiles, and where walls and cover may stand. Records come in two
 * ways: road() writes a file and lets Underpasses load it, while flat_record() fills one by hand
 * so that the heights at the portals are known exactly. Mesh x and z are relative to the centre
 * given to the build, so checks add it back before projecting a vertex onto the axis. The hill
 * switch and the loaded records are shared between tests, so the fixture resets them each time.
 */
#include "src/systems/underpass_mesher.h"

#include <cmath>

#include <gtest/gtest.h>

#include "src/systems/bridge_decks.h"
#include "src/systems/landmark_exclusions.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

// The flat ground stands at 20 m; a 3.2 m hill covers 60 ≤ x ≤ 140 when `hill_on`.
bool hill_on = true;
// NaN means this source has no height there, which leaves the loaded terrain at 20 m. The switch
// is read at each call, so a test can remove the hill after SetUp.
double hill(glm::dvec2 xz) { return hill_on && xz.x >= 60.0 && xz.x <= 140.0 ? 23.2 : std::nan(""); }

// Front faces wind clockwise seen from their front, so an upward one has a cross product pointing
// down. For (0,0,0), (1,0,0), (0,0,1) it is (0,-1,0): faces up. A triangle without area counts as
// not facing up.
bool faces_up(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) { return glm::cross(b - a, c - a).y < 0.0F; }

class UnderpassMesherTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        Underpasses::clear();
        BridgeDecks::clear();
        LandmarkExclusions::clear();
        hill_on = true;
        TerrainManager::set_ramp_height_source(hill);
        load_flat_terrain(20.0);
    }
    void TearDown() override {
        Underpasses::clear();
        BridgeDecks::clear();
        LandmarkExclusions::clear();
        GroundFixture::TearDown();
    }
    // An east-west road between x = 0 and 200 (or back), covered between x = 50 and 150.
    const UnderpassRecord& road(bool eastward) {
        std::vector<double> xs = {0, 50, 150, 200};
        // The covered indices 1 and 2 stay valid in either direction, since the points at 50 and
        // 150 remain the middle two.
        if (!eastward) xs = {200, 150, 50, 0};
        std::string axis;
        for (const double x : xs) axis += (axis.empty() ? "" : ", ") + gps(x, 0);
        write(std::string(Underpasses::FILE),
              R"({"underpasses": [{"ways": [42], "axis": [)" + axis + R"(], "covered": [1, 2], "tags": {"highway": "primary"}}]})");
        Underpasses::clear();
        // An EXPECT because ASSERT cannot be used in a function that returns a value. The returned
        // reference points into the loaded list and must not be used after the next clear or
        // road() call.
        EXPECT_EQ(Underpasses::all().size(), 1U);
        return Underpasses::all()[0];
    }
    // A straight 100 m record along +x over flat ground at 20 m, its floor 4 m down, covered
    // from 20 to 80 under the ground itself; the ceiling at the first portal just under the ground.
    static UnderpassRecord flat_record(double c0, double c1) {
        UnderpassRecord u;
        u.id = "9";
        u.axis = {{0.0, 0.0}, {100.0, 0.0}};
        u.cum = {0.0, 100.0};
        u.s0 = 20.0;
        u.s1 = 80.0;
        u.half = 5.0;
        u.active = true;
        // The lists below run parallel to these distances, which include both portals at 20 and
        // 80. The ceiling there is 19.97 and 19.0, so the ground at 20 stands 3 cm above one and a
        // metre above the other.
        u.samples = {0.0, 20.0, 50.0, 80.0, 100.0};
        u.top = {20.0, 20.0, 20.0, 20.0, 20.0};
        u.floor = {16.0, 16.0, 16.0, 16.0, 16.0};
        u.slab = {20.0, 20.0, 20.0, 20.0, 20.0};
        u.ceiling = {20.0, 19.97, 19.4, 19.0, 20.0};
        u.c0 = c0;
        u.c1 = c1;
        return u;
    }
};

// Run for both directions, because reversing the axis swaps its left and right sides and would
// turn the triangles over if the winding followed the axis blindly.
TEST_F(UnderpassMesherTest, FloorFacesUpAndCeilingFacesDownWhicheverWayTheAxisRuns) {
    for (const bool eastward : {true, false}) {
        const UnderpassRecord& u = road(eastward);
        const glm::dvec2 centre = u.rect.center();
        const UnderpassMeshes m = UnderpassMesher::build(u, centre);
        ASSERT_FALSE(m.floor.vertices.empty());
        for (size_t t = 0; t + 2 < m.floor.vertices.size(); t += 3) {
            EXPECT_TRUE(faces_up(m.floor.vertices[t], m.floor.vertices[t + 1], m.floor.vertices[t + 2]));
        }
        // The floor lies 3 cm under the profile.
        const glm::vec3 f = m.floor.vertices[0];
        const auto [s, d] = Underpasses::project(u, {f.x + centre.x, f.z + centre.y});
        EXPECT_NEAR(f.y, Underpasses::profile_at(u, UnderpassProfile::floor, s) - 0.03, 1e-3);
        int ceiling = 0;
        for (size_t t = 0; t + 2 < m.slab.vertices.size(); t += 3) {
            const glm::vec3 a = m.slab.vertices[t], b = m.slab.vertices[t + 1], c = m.slab.vertices[t + 2];
            const auto on_ceiling = [&](const glm::vec3& p) {
                const auto [sp, dp] = Underpasses::project(u, {p.x + centre.x, p.z + centre.y});
                return std::abs(p.y - Underpasses::profile_at(u, UnderpassProfile::ceiling, sp)) < 0.02;
            };
            const auto [sa, da] = Underpasses::project(u, {a.x + centre.x, a.z + centre.y});
            // The slab mesh holds both the top and the ceiling, so a triangle is sorted by height:
            // it belongs to the ceiling only when all three corners are within 2 cm of that
            // profile.
            if (on_ceiling(a) && on_ceiling(b) && on_ceiling(c)) {
                EXPECT_FALSE(faces_up(a, b, c)) << "ceiling at s " << sa;
                ++ceiling;
            } else {
                EXPECT_TRUE(faces_up(a, b, c)) << "slab top at s " << sa;
            }
            // No cover over the open approaches.
            EXPECT_GE(sa, u.s0 - 0.02);
            EXPECT_LE(sa, u.s1 + 0.02);
        }
        // Makes sure ceiling triangles were found at all; without any, the check that they face
        // down would pass without testing anything.
        EXPECT_GT(ceiling, 0) << (eastward ? "eastward" : "westward");
    }
}

TEST_F(UnderpassMesherTest, OpenApproachWallsRunFromTheGroundToBelowTheFloorAndRimsOnlyCollide) {
    const UnderpassRecord& u = road(true);
    const glm::dvec2 centre = u.rect.center();
    const UnderpassMeshes m = UnderpassMesher::build(u, centre);
    ASSERT_FALSE(m.walls.vertices.empty());
    int approach = 0;
    for (const glm::vec3& p : m.walls.vertices) {
        const auto [s, d] = Underpasses::project(u, {p.x + centre.x, p.z + centre.y});
        EXPECT_NEAR(d, u.half, 0.02) << "walls stand on the trench's sides";
        if (s >= u.s0 - 0.5) continue;
        const double floor = Underpasses::profile_at(u, UnderpassProfile::floor, s);
        // The wall starts at the ground, or at the floor where that is higher, and ends 0.3 m
        // below the floor.
        const double top = std::max(20.0, floor);
        EXPECT_TRUE(std::abs(p.y - top) < 0.01 || std::abs(p.y - (floor - 0.3)) < 0.01) << "s " << s << " y " << p.y;
        ++approach;
    }
    EXPECT_GT(approach, 0);
    // The rim strips reach 4 m beyond the walls in the collision only.
    bool rim = false;
    // The road's axis lies on z = 0, so the absolute world z is the distance from it.
    for (const glm::vec3& p : m.faces) rim = rim || std::abs(std::abs(p.z + centre.y) - (u.half + 4.0)) < 0.02;
    EXPECT_TRUE(rim);
    for (const MeshArrays* mesh : {&m.floor, &m.walls, &m.slab}) {
        for (const glm::vec3& p : mesh->vertices) EXPECT_LE(std::abs(p.z + centre.y), u.half + 0.02);
    }
    EXPECT_EQ(m.faces.size() % 3, 0U);
}

TEST_F(UnderpassMesherTest, PortalWallOnlyWhereTheGroundStandsClearOfTheCeiling) {
    hill_on = false;
    const UnderpassRecord u = flat_record(0.0, 100.0);
    const UnderpassMeshes m = UnderpassMesher::build(u, {0.0, 0.0});
    int at_s0 = 0, at_s1 = 0;
    // The trench walls reach from the ground to below the floor; a portal wall stops at the ceiling.
    for (const glm::vec3& p : m.walls.vertices) {
        // Counts corners exactly at the ceiling height of the portal. Trench wall corners lie at
        // 20 or 15.7 here, so they cannot be mistaken for a portal wall.
        if (std::abs(p.x - 20.0F) < 1e-3F && std::abs(p.y - 19.97F) < 1e-3F) ++at_s0;
        if (std::abs(p.x - 80.0F) < 1e-3F && std::abs(p.y - 19.0F) < 1e-3F) ++at_s1;
    }
    EXPECT_EQ(at_s0, 0) << "the ground lies 3 cm above the ceiling";
    EXPECT_GT(at_s1, 0) << "a metre of wall above the opening";
}

TEST_F(UnderpassMesherTest, CutStretchEqualToTheCoveredStretchIsCoveredThroughout) {
    hill_on = false;
    // The cut ends at the portals, so there are no open approaches, and the samples at 0 and 100
    // fall outside it.
    const UnderpassRecord u = flat_record(20.0, 80.0);
    const UnderpassMeshes m = UnderpassMesher::build(u, {0.0, 0.0});
    // Stations 20, 50, 80: two pairs, each with two slab quads and a ceiling quad.
    EXPECT_EQ(m.slab.vertices.size(), 2U * 3U * 6U);
    // One floor quad of six vertices for each of the two pairs.
    EXPECT_EQ(m.floor.vertices.size(), 2U * 6U);
}

}  // namespace
}  // namespace game
