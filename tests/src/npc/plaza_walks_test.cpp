// The squares' walking loops: how many a square gets, how they are drawn and registered, and
// when they are refreshed around the population centre.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/physics/physics_world.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/plaza_walks.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/terrain_manager.h"
#include "tests/src/npc/npc_data_folder.h"

namespace game {
namespace {

// A rectangle of `w` × `h` m centred on (cx, cz).
PlazaSquare rectangle(double cx, double cz, double w, double h, uint32_t seed = 5) {
    PlazaSquare sq;
    sq.ring = {{cx - w / 2, cz - h / 2}, {cx + w / 2, cz - h / 2}, {cx + w / 2, cz + h / 2}, {cx - w / 2, cz + h / 2}};
    sq.center = {cx, cz};
    sq.area = w * h;
    sq.seed = seed;
    return sq;
}

// The square's outline as a "ring" entry of places.json, in degrees.
std::string ring_entry(double cx, double cz, double w, double h, std::string_view osm) {
    std::string ring;
    for (const auto& [x, z] : {std::pair{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}) {
        const glm::dvec2 g = TerrainManager::world_to_gps({cx + x * w, cz + z * h});
        ring += engine::format("%s[%.9f, %.9f]", ring.empty() ? "" : ", ", g.x, g.y);
    }
    return engine::format(R"({"osm": "%s", "ring": [%s]})", std::string(osm).c_str(), ring.c_str());
}

using PlazaWalksTest = NpcDataFolder;

TEST_F(PlazaWalksTest, ASquareGetsALoopPerSixHundredSquareMetresUpToFourTheSameEveryTime) {
    struct Case {
        double w, h;
        size_t loops;
    };
    for (const Case c : {Case{25, 20, 1}, Case{36.1, 36, 2}, Case{100, 50, 4}, Case{200, 200, 4}}) {
        const PlazaSquare sq = rectangle(10, -20, c.w, c.h);
        const auto loops = PlazaWalks::loops_for(sq);
        ASSERT_EQ(loops.size(), c.loops) << c.w * c.h << " m²";
        EXPECT_EQ(PlazaWalks::loops_for(sq), loops) << "the same loops on every run";
        for (const auto& loop : loops) {
            EXPECT_TRUE(PlazaWalks::is_loop(loop));
            for (size_t i = 0; i + 1 < loop.size(); ++i) {
                EXPECT_LE(std::hypot(loop[i + 1].x - loop[i].x, loop[i + 1].z - loop[i].z), PlazaWalks::LEG + 1e-4);
                // Two metres inside the outline, lifted off the (flat) ground.
                EXPECT_LE(std::abs(loop[i].x - 10.0f), c.w / 2 - PlazaWalks::INSET + 1e-3);
                EXPECT_NEAR(loop[i].y, PlazaWalks::LIFT, 1e-4);
            }
        }
    }
    // Another seed, other loops.
    EXPECT_NE(PlazaWalks::loops_for(rectangle(10, -20, 50, 30, 6)), PlazaWalks::loops_for(rectangle(10, -20, 50, 30, 5)));
}

TEST_F(PlazaWalksTest, PointsUnderSomethingTallerThanSixtyCentimetresOrBesideTheOutlineAreNotUsed) {
    engine::physics::PhysicsWorld physics;
    // A kiosk 2 m high over the whole west half of the square; a bench 0.4 m high on the east half.
    engine::physics::BodySettings kiosk;
    kiosk.pose.position = glm::vec3(-10.0f, 1.0f, 0.0f);
    kiosk.shapes.push_back({engine::physics::Shape::box(glm::vec3(10.0f, 1.0f, 20.0f)), {}, "kiosque", false});
    const engine::physics::BodyHandle kiosk_body = physics.create_body(kiosk);
    ASSERT_FALSE(kiosk_body.is_null());
    engine::physics::BodySettings bench;
    bench.pose.position = glm::vec3(10.0f, 0.2f, 0.0f);
    bench.shapes.push_back({engine::physics::Shape::box(glm::vec3(10.0f, 0.2f, 20.0f)), {}, "banc", false});
    const engine::physics::BodyHandle bench_body = physics.create_body(bench);
    ASSERT_FALSE(bench_body.is_null());
    const auto loops = PlazaWalks::loops_for(rectangle(0, 0, 40, 30), PlazaSpace{&physics, nullptr});
    ASSERT_FALSE(loops.empty());
    for (const auto& loop : loops) {
        for (const glm::vec3 p : loop) EXPECT_GT(p.x, -0.01f) << "a point under the kiosk";
    }
    // A square whose inset leaves nothing has no loop.
    EXPECT_TRUE(PlazaWalks::loops_for(rectangle(0, 0, 3, 40)).empty());
}

TEST_F(PlazaWalksTest, ALineWithoutBufferIsAThirtyMetreBandWithRoundedEnds) {
    const glm::dvec2 a = TerrainManager::world_to_gps({0, 0}), b = TerrainManager::world_to_gps({100, 0});
    write("places.json", engine::format(R"([{"line": [[%.9f, %.9f], [%.9f, %.9f]], "osm": 1}, {"ring": [[0, 0], [1, 1]]}, {"nom": "rien"}])", a.x,
                                        a.y, b.x, b.y));
    const auto& squares = PlazaWalks::plazas();
    ASSERT_EQ(squares.size(), 1u) << "an outline of two points and an entry without one are skipped";
    const double expected = 100.0 * 30.0 + M_PI * 15.0 * 15.0;
    EXPECT_NEAR(squares[0].area, expected, expected * 0.01);
    const engine::geom::Rect2 box = engine::geom::bounds_of(squares[0].ring);
    EXPECT_NEAR(box.min.x, -15.0, 0.1);
    EXPECT_NEAR(box.max.x, 115.0, 0.1);
    EXPECT_NEAR(box.max.y - box.min.y, 30.0, 0.1);
    // Rounded: no corner of the box is in the outline.
    EXPECT_FALSE(engine::geom::point_in_polygon(squares[0].ring, box.min + glm::dvec2(0.5)));
}

TEST_F(PlazaWalksTest, AMissingOrMalformedFileIsReadOnceAndSaidOnce) {
    for (const char* text : {"", "{\"ring\": 3}"}) {
        if (*text) write("places.json", text);
        PlazaWalks::clear();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(PlazaWalks::plazas().empty());
        EXPECT_TRUE(PlazaWalks::plazas().empty());
        PlazaWalks::update_around({0, 0, 0});
        const std::string err = ::testing::internal::GetCapturedStderr();
        const size_t first = err.find("PlazaWalks : ");
        ASSERT_NE(first, std::string::npos) << err;
        EXPECT_NE(err.find("places.json illisible"), std::string::npos) << err;
        EXPECT_EQ(err.find("PlazaWalks : ", first + 1), std::string::npos) << "said more than once: " << err;
    }
}

TEST_F(PlazaWalksTest, TheLoopsFollowTheCentreAfterSixtyMetresAndAreWithdrawnOutOfReach) {
    write("places.json", "[" + ring_entry(0, 0, 40, 40, "way/1") + ", " + ring_entry(500, 0, 40, 40, "way/2") + "]");
    ASSERT_EQ(PlazaWalks::plazas().size(), 2u);
    const auto loop_count = [] {
        int n = 0;
        for (const auto& line : SidewalkNetwork::lines()) n += PlazaWalks::is_loop(line->pts) ? 1 : 0;
        return n;
    };
    PlazaWalks::update_around({-290, 0, 0});
    EXPECT_EQ(loop_count(), 2) << "the first square's two loops";
    // 59 m on: no refresh, the square keeps its loops though it is now 349 m away.
    PlazaWalks::update_around({-349, 0, 0});
    EXPECT_EQ(loop_count(), 2);
    // 60 m from the last refresh: it is dropped and owner -77 withdrawn.
    PlazaWalks::update_around({-350, 0, 0});
    EXPECT_EQ(loop_count(), 0);
    EXPECT_TRUE(SidewalkNetwork::is_empty());
    // Between both squares, each within reach: both are built, two per call.
    PlazaWalks::update_around({250, 0, 0});
    EXPECT_EQ(loop_count(), 4);
    EXPECT_GE(PlazaWalks::last_update_ms(), 0.0);
    PlazaWalks::clear();
    EXPECT_TRUE(SidewalkNetwork::is_empty());
}

// A tram track along the x axis, the way one runs down the middle of a boulevard.
bool track_on_x_axis(glm::dvec2 p, double dist) { return std::abs(p.y) < dist; }

// Lanes and the track test set for a test, and forgotten after it.
struct KeptClear {
    KeptClear() { NpcKeepClear::set_track_test(&track_on_x_axis); }
    ~KeptClear() {
        NpcKeepClear::clear();
        NpcKeepClear::set_track_test(nullptr);
    }
};

// The least distance (m) of a loop's points from the x axis, and whether they all lie on one side.
std::pair<float, bool> from_axis(const std::vector<glm::vec3>& loop) {
    float least = INFINITY;
    int north = 0;
    for (const glm::vec3 p : loop) {
        least = std::min(least, std::abs(p.z));
        north += p.z < 0.0f ? 1 : 0;
    }
    return {least, north == 0 || north == static_cast<int>(loop.size())};
}

TEST_F(PlazaWalksTest, LoopsKeepOffTheTramTracksAndBusLinesThatCrossTheSquare) {
    // A boulevard 200 m long and 20 m wide with the track down its middle, and a bus line
    // across its west end.
    const PlazaSquare boulevard = rectangle(0, 0, 200, 20, 9);
    {
        const auto free = PlazaWalks::loops_for(boulevard);
        ASSERT_FALSE(free.empty());
        bool crosses = false;
        for (const auto& loop : free) crosses = crosses || !from_axis(loop).second;
        EXPECT_TRUE(crosses) << "without a track the loops wander across the whole band";
    }
    const KeptClear kept;
    const std::vector<glm::vec3> bus = {{-60, 0, -20}, {-60, 0, 20}};
    NpcKeepClear::set_lane(5, bus);
    const auto loops = PlazaWalks::loops_for(boulevard);
    ASSERT_FALSE(loops.empty()) << "room is left on either side of the track";
    for (const auto& loop : loops) {
        const auto [least, one_side] = from_axis(loop);
        EXPECT_GE(least, PlazaWalks::KEEP_CLEAR - 0.5f) << "a point near the rails";
        EXPECT_TRUE(one_side) << "a loop crossing the track";
        for (const glm::vec3 p : loop) {
            EXPECT_GE(std::abs(p.x + 60.0f), NpcKeepClear::LANE_CLEAR - 0.5f) << "on the bus line";
        }
    }
}

TEST_F(PlazaWalksTest, TheLoopsAreLaidAgainWhenATrackArrivesAfterThem) {
    write("places.json", "[" + ring_entry(0, 0, 200, 20, "way/7") + "]");
    const auto near_rails = [] {
        int n = 0;
        for (const auto& line : SidewalkNetwork::lines()) {
            if (PlazaWalks::is_loop(line->pts) && from_axis(line->pts).first < PlazaWalks::KEEP_CLEAR - 0.5f) ++n;
        }
        return n;
    };
    PlazaWalks::update_around({0, 0, 0});
    ASSERT_GT(near_rails(), 0) << "laid before the tram network knew its tracks";
    {
        const KeptClear kept;
        // The centre has not moved and no tile came: the new track alone lays them again.
        PlazaWalks::update_around({0, 0, 0});
        EXPECT_EQ(near_rails(), 0);
    }
    PlazaWalks::clear();
}

TEST_F(PlazaWalksTest, ALoopIsClosedWithinARoundingToleranceAndHasMoreThanThreePoints) {
    const std::vector<glm::vec3> closed = {{1000, 2, 0}, {1004, 2, 0}, {1004, 2, 4}, {1000.005f, 2, 0}};
    const std::vector<glm::vec3> open = {{1000, 2, 0}, {1004, 2, 0}, {1004, 2, 4}, {1000.02f, 2, 0}};
    const std::vector<glm::vec3> short_loop = {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}};
    EXPECT_TRUE(PlazaWalks::is_loop(closed));
    EXPECT_FALSE(PlazaWalks::is_loop(open));
    EXPECT_FALSE(PlazaWalks::is_loop(short_loop));
}

}  // namespace
}  // namespace game
