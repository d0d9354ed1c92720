// The sidewalk registry: owners, widths, the grid, and the four queries with their draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/sidewalk_network.h"

namespace game {
namespace {

using Polyline = std::vector<glm::vec3>;

// Registers polylines under owner numbers, then checks what the registry answers: counts, widths,
// lines near a place, random spots and continuations. The registry is static state shared by the
// whole process, so it is emptied before and after each test. Ids run on across a clear, which is
// why the tests compare ids with each other and never with a fixed number.
class SidewalkNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { SidewalkNetwork::clear(); }
    void TearDown() override { SidewalkNetwork::clear(); }

    // Keeps the order in which lines_near returns the lines, so a test can read both how many were
    // found and whether one line came back twice.
    static std::vector<int> ids_near(glm::vec3 c, float r) {
        std::vector<int> ids;
        for (const SidewalkLine* l : SidewalkNetwork::lines_near(c, r)) ids.push_back(l->id);
        return ids;
    }
};

// The two streets run parallel, 10 m apart, and share no point, so a width found for one cannot
// come from the other.
const Polyline STREET = {{0, 0, 0}, {20, 0, 0}};
const Polyline OTHER = {{0, 0, 10}, {20, 0, 10}};

TEST_F(SidewalkNetworkTest, AnEmptyRegistrationWithdrawsTheOwner) {
    const std::vector<float> widths = {2.0f, 3.0f};
    SidewalkNetwork::register_lines(3, {OTHER});
    SidewalkNetwork::register_lines(7, {STREET, {{100, 0, 100}, {120, 0, 100}}}, widths);
    ASSERT_EQ(SidewalkNetwork::owner_count(), 2);
    ASSERT_FLOAT_EQ(SidewalkNetwork::width_of(STREET), 2.0f);
    // Owner 7 held two lines, and both must go. The width falls back to -1, the answer for an
    // unknown line, and the query at (110, 100) shows that the second line has left the grid too.
    SidewalkNetwork::register_lines(7, {});
    EXPECT_EQ(SidewalkNetwork::owner_count(), 1);
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(STREET), -1.0f);
    EXPECT_EQ(SidewalkNetwork::lines().size(), 1u);
    EXPECT_TRUE(SidewalkNetwork::lines_near({110, 0, 100}, 5).empty());
    // unregister does the same, and ignores an owner that holds nothing.
    SidewalkNetwork::unregister(3);
    SidewalkNetwork::unregister(42);
    EXPECT_EQ(SidewalkNetwork::owner_count(), 0);
    EXPECT_TRUE(SidewalkNetwork::is_empty());
}

TEST_F(SidewalkNetworkTest, ReRegistrationReplacesTheLinesUnderNewIds) {
    SidewalkNetwork::register_lines(1, {STREET});
    const std::vector<int> first = ids_near({5, 0, 0}, 1);
    ASSERT_EQ(first.size(), 1u);
    SidewalkNetwork::register_lines(1, {STREET});
    const std::vector<int> second = ids_near({5, 0, 0}, 1);
    ASSERT_EQ(second.size(), 1u);
    // A line registered again gets a higher id even when its points are the same, so an id kept
    // from before never matches the new line.
    EXPECT_GT(second[0], first[0]);
    // clear keeps the counter running.
    SidewalkNetwork::clear();
    SidewalkNetwork::register_lines(1, {STREET});
    // at(0) throws if nothing was found, where [0] on an empty vector would be undefined
    // behaviour.
    EXPECT_GT(ids_near({5, 0, 0}, 1).at(0), second[0]);
    EXPECT_EQ(SidewalkNetwork::owner_count(), 1);
    // Negative owners (squares, built-in producers) are not tiles.
    SidewalkNetwork::register_lines(-77, {OTHER});
    EXPECT_EQ(SidewalkNetwork::owner_count(), 1);
    EXPECT_EQ(SidewalkNetwork::lines().size(), 2u);
}

TEST_F(SidewalkNetworkTest, WidthsNeedOnePerLineAndASinglePointIsCountedButNotIndexed) {
    const std::vector<float> one = {4.0f};
    SidewalkNetwork::register_lines(5, {{{50, 0, 50}}}, one);
    // One point makes no segment to walk on, so the network still reads as empty, yet the owner
    // counts and the width is stored.
    EXPECT_EQ(SidewalkNetwork::owner_count(), 1);
    EXPECT_TRUE(SidewalkNetwork::is_empty());
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(Polyline{{50, 0, 50}}), 4.0f);
    const std::vector<float> two = {2.0f, 3.0f};
    // Two widths for three lines: the whole list is dropped, so even the first two lines answer
    // -1. The lines themselves are registered all the same, as the count of 3 below shows.
    SidewalkNetwork::register_lines(6, {STREET, OTHER, {{0, 0, 30}, {5, 0, 30}}}, two);
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(STREET), -1.0f);
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(OTHER), -1.0f);
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(Polyline{}), -1.0f);
    EXPECT_EQ(SidewalkNetwork::lines().size(), 3u);
}

TEST_F(SidewalkNetworkTest, ASharedWidthSurvivesTheWithdrawalOfOneOwner) {
    const std::vector<float> narrow = {2.0f}, wide = {6.0f};
    SidewalkNetwork::register_lines(1, {STREET}, narrow);
    // This line shares only its first point with STREET, and yet its width answers for STREET
    // below. Two owners can therefore hold the same width entry, which must last until the second
    // of them leaves.
    SidewalkNetwork::register_lines(2, {{STREET.front(), {0, 0, -20}}}, wide);
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(STREET), 6.0f);  // the later registration wins
    SidewalkNetwork::unregister(1);
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(STREET), 6.0f);
    SidewalkNetwork::register_lines(2, {});
    EXPECT_FLOAT_EQ(SidewalkNetwork::width_of(STREET), -1.0f);
}

TEST_F(SidewalkNetworkTest, ALineFiledManyTimesInOneCellLeavesNothingBehind) {
    // 100 m of four points inside one 50 m cell, and a long segment sampled every 25 m.
    SidewalkNetwork::register_lines(1, {{{1, 0, 1}, {40, 0, 1}, {1, 0, 2}, {40, 0, 2}}, {{0, 0, 60}, {200, 0, 60}}});
    // Radius 0 reads a single cell. Several points of the line fall in it, but its id must come
    // back once.
    EXPECT_EQ(ids_near({20, 0, 1}, 0).size(), 1u);
    // x = 120 lies in cell 2, while the segment's ends at 0 and 200 lie in cells 0 and 4. Only the
    // samples taken along the way make it findable here.
    EXPECT_EQ(ids_near({120, 0, 60}, 0).size(), 1u);
    SidewalkNetwork::unregister(1);
    for (const glm::vec3 c : {glm::vec3(20, 0, 1), glm::vec3(120, 0, 60)}) EXPECT_TRUE(ids_near(c, 0).empty());
}

TEST_F(SidewalkNetworkTest, LinesNearWalkTheCellsInOrderAndRadiusZeroIsOneCell) {
    SidewalkNetwork::register_lines(1, {{{60, 0, 10}, {70, 0, 10}}});   // cell (1, 0)
    SidewalkNetwork::register_lines(2, {{{10, 0, 60}, {20, 0, 60}}});   // cell (0, 1)
    SidewalkNetwork::register_lines(3, {{{10, 0, 10}, {20, 0, 10}}});   // cell (0, 0)
    // The square from 47 to 51 on both axes touches four cells. The lines are returned because
    // their cells are touched, though each lies far more than 2 m from the centre. They were
    // registered in the reverse of the expected order, so registration order cannot pass for cell
    // order.
    const std::vector<const SidewalkLine*> all = SidewalkNetwork::lines_near({49, 0, 49}, 2);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FLOAT_EQ(all[0]->pts[0].x, 10.0f);  // (0, 0)
    EXPECT_FLOAT_EQ(all[1]->pts[0].z, 60.0f);  // (0, 1)
    EXPECT_FLOAT_EQ(all[2]->pts[0].x, 60.0f);  // (1, 0)
    EXPECT_EQ(SidewalkNetwork::lines_near({49, 0, 49}, 0).size(), 1u);
    // Heights are left out of the length: 5 m for the step (3, 4), then 4 m back along z, 9 m in
    // all.
    EXPECT_FLOAT_EQ(SidewalkNetwork::length_of(Polyline{{0, 5, 0}, {3, 0, 4}, {3, 9, 0}}), 9.0f);
}

TEST_F(SidewalkNetworkTest, NearestIsStrictlyCloserThanTheReach) {
    SidewalkNetwork::register_lines(1, {{{0, 1, 5}, {10, 2, 5}}});
    // The line is exactly 5 m away in plan, and a reach of 5 m does not include it. One centimetre
    // closer, at 4.99 m, it is found. The heights do not count: with the 1.4 m of rise the
    // distance would be about 5.2 m.
    EXPECT_TRUE(SidewalkNetwork::nearest({4, 0, 0}, 5.0f).empty());
    const SidewalkSpot hit = SidewalkNetwork::nearest({4, 0, 0.01f}, 5.0f);
    ASSERT_FALSE(hit.empty());
    EXPECT_EQ(hit.index, 0);
    EXPECT_NEAR(hit.point.x, 4.0f, 1e-5f);
    // The spot is 4 m along a 10 m segment that climbs from 1 to 2, hence 1.4.
    EXPECT_NEAR(hit.point.y, 1.4f, 1e-5f);  // between the segment's heights
    EXPECT_EQ(hit.pts().size(), 2u);
    // Beyond the segment's end: its end point.
    EXPECT_NEAR(SidewalkNetwork::nearest({12, 0, 5}, 5.0f).point.x, 10.0f, 1e-5f);
}

TEST_F(SidewalkNetworkTest, RandomPointWeighsLinesByLengthThenSegmentsEqually) {
    // One 100 m segment followed by ten 1 m segments.
    Polyline line = {{0, 0, 0}, {100, 0, 0}};
    for (int i = 1; i <= 10; ++i) line.push_back({100.0f + static_cast<float>(i), 0, 0});
    const std::vector<float> open = {5.0f};
    SidewalkNetwork::register_lines(1, {line}, open);
    engine::Rng rng(11);
    int on_long = 0;
    constexpr int DRAWS = 11000;
    for (int i = 0; i < DRAWS; ++i) {
        const SidewalkSpot s = SidewalkNetwork::random_point(rng, {50, 0, 0}, 0.0f, 100.0f);
        ASSERT_FALSE(s.empty());
        if (s.index == 0) ++on_long;
        EXPECT_TRUE(s.open);
        EXPECT_FLOAT_EQ(s.len(), 110.0f);
    }
    // Eleven segments with equal odds give the long one 1000 draws of 11000. Weighing the segments
    // by length would give it about 10000. The margin of 120 is some four standard deviations.
    EXPECT_NEAR(on_long, DRAWS / 11, 120);
    // No spot in the ring, or no line around the centre: empty, whatever lies elsewhere.
    EXPECT_TRUE(SidewalkNetwork::random_point(rng, {50, 0, 0}, 30.0f, 20.0f).empty());
    EXPECT_TRUE(SidewalkNetwork::random_point(rng, {1000, 0, 1000}, 0.0f, 40.0f).empty());
}

TEST_F(SidewalkNetworkTest, RandomPointGivesAShortLineTheWeightOfHalfAMetre) {
    SidewalkNetwork::register_lines(1, {{{0, 0, 0}, {0.5f, 0, 0}}, {{0, 0, 1}, {0.01f, 0, 1}}});
    engine::Rng rng(3);
    int on_tiny = 0;
    // Only the 1 cm line lies at z = 1, so z > 0.5 counts its draws. Both lines weigh 0.5, which
    // gives 2000 each; by true length the tiny one would get only about 78.
    for (int i = 0; i < 4000; ++i) on_tiny += SidewalkNetwork::random_point(rng, {0, 0, 0}, 0.0f, 5.0f).point.z > 0.5f ? 1 : 0;
    EXPECT_NEAR(on_tiny, 2000, 150);
}

TEST_F(SidewalkNetworkTest, ContinuationJoinsBelowTwoAndAHalfMetresAndCrossesBeyond) {
    const Polyline walked = {{-20, 0, 0}, {0, 0, 0}};
    struct Case {
        float gap;          // m from the walked line's end to the other line's first point
        float length;       // m, the other line
        bool found, crossing;
    };
    // A join is accepted below 2.5 m and a crossing from 2.5 m up to, but not including, 16 m. The
    // last two cases show that a 6 m line is too short to cross to but may still be joined.
    const Case cases[] = {
        {2.49f, 20.0f, true, false}, {2.5f, 20.0f, true, true}, {15.9f, 20.0f, true, true},
        {16.0f, 20.0f, false, false}, {10.0f, 6.0f, false, false}, {1.0f, 6.0f, true, false},
    };
    engine::Rng rng(5);
    for (const Case& c : cases) {
        SidewalkNetwork::clear();
        // The walked line is registered twice, so a copy of it ends at 0 m from the walker. It
        // would be the nearest candidate of all if it were not left out.
        SidewalkNetwork::register_lines(1, {walked, walked, {{0, 0, c.gap}, {0, 0, c.gap + c.length}}});
        const SidewalkContinuation next = SidewalkNetwork::continuation(rng, walked, walked.back());
        ASSERT_EQ(!next.empty(), c.found) << c.gap << " m, " << c.length << " m";
        if (!c.found) continue;
        EXPECT_EQ(next.crossing, c.crossing) << c.gap;
        EXPECT_TRUE(next.forward);
        EXPECT_FLOAT_EQ(next.pts().front().z, c.gap);  // never the walked line nor its copy
    }
}

TEST_F(SidewalkNetworkTest, ContinuationPrefersAJoinSevenTimesInTen) {
    const Polyline walked = {{-20, 0, 0}, {0, 0, 0}};
    // The second line ends at (1, 1), about 1.4 m from the walker, and so is a join entered
    // backwards. The third starts 10 m off and is a crossing. With both on offer, 7 in 10 of 4000
    // draws makes 2800 joins.
    SidewalkNetwork::register_lines(1, {walked, {{30, 0, 1}, {1, 0, 1}}, {{0, 0, 10}, {0, 0, 30}}});
    engine::Rng rng(9);
    int joins = 0;
    for (int i = 0; i < 4000; ++i) {
        const SidewalkContinuation next = SidewalkNetwork::continuation(rng, walked, walked.back());
        ASSERT_FALSE(next.empty());
        if (!next.crossing) {
            ++joins;
            EXPECT_FALSE(next.forward);  // entered at its last point
        }
    }
    EXPECT_NEAR(joins, 2800, 120);
}

// A tram track along x = 0, as the tram network tests it.
bool track_at_x0(glm::dvec2 p, double dist) { return std::abs(p.x) < dist; }

// The track test is global and is not part of the registry, so clearing the network does not
// remove it. It has to be reset to null here, or the tests that follow would still see a track at
// x = 0.
class ContinuationBesideATrack : public SidewalkNetworkTest {
protected:
    void SetUp() override {
        SidewalkNetworkTest::SetUp();
        NpcKeepClear::set_track_test(&track_at_x0);
    }
    void TearDown() override {
        NpcKeepClear::set_track_test(nullptr);
        SidewalkNetworkTest::TearDown();
    }
};

TEST_F(ContinuationBesideATrack, NoCrossingWaitStartsOnTheTrack) {
    struct Case {
        float end_x;   // the walked line ends at (end_x, 0)
        float far_x;   // the line across the street runs from (far_x, 10) to (far_x, 30)
        bool crossing;
    };
    // Each far line is 20 m long and starts less than 16 m from the walker, at most about 15.6 m
    // for the pair 6 and -6. Without the track all of them could be crossed to, so only the
    // distance of end_x from the rails decides.
    const Case cases[] = {
        {0.0f, 0.0f, false},  // a walk laid on the street's axis, along the rails
        {1.0f, 8.0f, false},  {2.4f, 8.0f, false},
        {2.5f, 8.0f, true},   // clear of the tram
        {6.0f, -6.0f, true},  // waits beside the track, then walks over it
        {6.0f, 0.0f, true},   // arriving on the track is no wait
    };
    engine::Rng rng(11);
    for (const Case& c : cases) {
        SidewalkNetwork::clear();
        const Polyline walked = {{c.end_x, 0, -20}, {c.end_x, 0, 0}};
        SidewalkNetwork::register_lines(1, {walked, {{c.far_x, 0, 10}, {c.far_x, 0, 30}}});
        for (int i = 0; i < 20; ++i) {
            const SidewalkContinuation next = SidewalkNetwork::continuation(rng, walked, walked.back());
            ASSERT_EQ(!next.empty(), c.crossing) << "end at x " << c.end_x;
            EXPECT_TRUE(next.empty() || next.crossing);
        }
    }
    // From an end on the track the walker still goes on by a join, never by the crossing.
    SidewalkNetwork::clear();
    const Polyline walked = {{0, 0, -20}, {0, 0, 0}};
    SidewalkNetwork::register_lines(1, {walked, {{0, 0, 0.5f}, {0, 0, 20}}, {{8, 0, 10}, {8, 0, 30}}});
    // Were the crossing still drawn 3 times in 10, fifty draws in a row without one would be next
    // to impossible.
    for (int i = 0; i < 50; ++i) {
        const SidewalkContinuation next = SidewalkNetwork::continuation(rng, walked, walked.back());
        ASSERT_FALSE(next.empty());
        EXPECT_FALSE(next.crossing);
    }
}

TEST_F(SidewalkNetworkTest, ARegistrationOffTheMainThreadIsRefused) {
    SidewalkNetwork::register_lines(1, {STREET});  // this thread is the main one
    std::vector<std::string> warnings;
    // The sink writes to a local vector by reference. It is removed before the assertions, since a
    // failing ASSERT leaves the test at once and the sink would outlive the vector.
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    std::thread worker([] {
        SidewalkNetwork::register_lines(2, {OTHER});
        SidewalkNetwork::unregister(1);
    });
    // Joining first means the worker has finished with both the registry and the warnings before
    // this thread reads them.
    worker.join();
    engine::log::clear_sink();
    EXPECT_EQ(SidewalkNetwork::owner_count(), 1);
    EXPECT_EQ(SidewalkNetwork::lines().size(), 1u);
    // One warning for each refused call, the registration and the withdrawal: owner 2 never got in
    // and owner 1 kept its line.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("SidewalkNetwork : ", 0), 0u);
}

}  // namespace
}  // namespace game
