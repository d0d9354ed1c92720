// The lanes where pedestrians do not stop: bus lines tested with at most 2 m, tram tracks with
// the whole margin.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/npc/npc_keep_clear.h"

namespace game {
namespace {

// A track along x = 100 for the tram network's test.
bool track_at_x100(glm::dvec2 p, double dist) { return std::abs(p.x - 100.0) < dist; }

class KeepClearTest : public ::testing::Test {
protected:
    void SetUp() override { NpcKeepClear::clear(); }
    void TearDown() override {
        NpcKeepClear::clear();
        NpcKeepClear::set_track_test(nullptr);
    }
};

TEST_F(KeepClearTest, NothingIsBlockedWithoutLanesOrTracks) {
    EXPECT_FALSE(NpcKeepClear::blocked({0, 0, 0}, 10.0f));
    EXPECT_FALSE(NpcKeepClear::on_lane({0, 0}, 10.0f));
    EXPECT_EQ(NpcKeepClear::lane_count(), 0);
}

TEST_F(KeepClearTest, ABusLineBlocksStrictlyWithinTwoMetresWhateverTheMargin) {
    const std::vector<glm::vec3> bus = {{0, 5, 0}, {0, 5, 40}};  // heights do not count
    NpcKeepClear::set_lane(11, bus);
    NpcKeepClear::set_track_test(&track_at_x100);
    struct Case {
        float x;
        float margin;
        bool blocked;
    };
    const Case cases[] = {
        {1.99f, 3.2f, true}, {2.0f, 3.2f, false}, {1.99f, 4.7f, true}, {2.1f, 4.7f, false},
        {1.0f, 1.5f, true},  {1.6f, 1.5f, false},
        // The track is tested with the whole margin.
        {95.4f, 4.7f, true}, {95.4f, 4.5f, false}, {102.0f, 3.2f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NpcKeepClear::blocked({c.x, 0.0f, 20.0f}, c.margin), c.blocked) << c.x << " m, margin " << c.margin;
    }
    // Past the line's end the distance is to its end point.
    EXPECT_TRUE(NpcKeepClear::blocked({0.0f, 0.0f, 41.9f}, 3.2f));
    EXPECT_FALSE(NpcKeepClear::blocked({0.0f, 0.0f, 42.0f}, 3.2f));
}

TEST_F(KeepClearTest, RegisteringAgainReplacesAndOnePointWithdraws) {
    const std::vector<glm::vec3> a = {{0, 0, 0}, {10, 0, 0}};
    const std::vector<glm::vec3> b = {{0, 0, 50}, {10, 0, 50}};
    const std::vector<glm::vec3> one = {{0, 0, 0}};
    NpcKeepClear::set_lane(1, a);
    NpcKeepClear::set_lane(2, a);
    EXPECT_EQ(NpcKeepClear::lane_count(), 2);
    NpcKeepClear::set_lane(1, b);
    EXPECT_EQ(NpcKeepClear::lane_count(), 2);
    EXPECT_TRUE(NpcKeepClear::on_lane({5, 50}, 1.0f));
    NpcKeepClear::set_lane(2, one);
    EXPECT_EQ(NpcKeepClear::lane_count(), 1);
    EXPECT_FALSE(NpcKeepClear::on_lane({5, 0}, 1.0f)) << "both owners' old segments are gone";
    NpcKeepClear::set_lane(1, {});
    EXPECT_EQ(NpcKeepClear::lane_count(), 0);
    EXPECT_FALSE(NpcKeepClear::on_lane({5, 50}, 1.0f));
}

TEST_F(KeepClearTest, ALongDiagonalIsFoundFromEveryCellOfItsBox) {
    const std::vector<glm::vec3> diagonal = {{0, 0, 0}, {80, 0, 80}};
    NpcKeepClear::set_lane(3, diagonal);
    // Points beside the middle, 1.4 m off the line, in cells on either side of it.
    for (const glm::vec2 p : {glm::vec2(41.0f, 39.0f), glm::vec2(39.0f, 41.0f), glm::vec2(8.9f, 7.0f), glm::vec2(72.0f, 73.9f)}) {
        EXPECT_TRUE(NpcKeepClear::on_lane(p, 1.5f)) << p.x << ", " << p.y;
    }
    EXPECT_FALSE(NpcKeepClear::on_lane({60.0f, 20.0f}, 1.5f));
}

}  // namespace
}  // namespace game
