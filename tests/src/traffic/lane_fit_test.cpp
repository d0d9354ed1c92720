/*
 * Checks that LaneFit reads a way's tags once for its drawn width, and answers infinity when the
 * street data cannot give one. FakeStreets knows way 7 alone and counts tag reads. LaneFit's state
 * is static, so the fixture clears it before and after each test.
 */
#include "src/traffic/lane_fit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "engine/map/street_profile.h"

namespace game {
namespace {

class FakeStreets : public StreetWaySource {
public:
    bool off = false;
    mutable std::atomic<int> tag_calls{0};

    bool switched_off() const override { return off; }
    bool holds_way(int64_t way) const override { return way == 7; }
    engine::io::Json tags_of(int64_t) const override {
        ++tag_calls;
        return {{"highway", "primary"}, {"lanes", "4"}};
    }
};

class LaneFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        LaneFit::clear();
        LaneFit::set_source(streets);
    }
    void TearDown() override { LaneFit::clear(); }
    std::shared_ptr<FakeStreets> streets = std::make_shared<FakeStreets>();
};

TEST_F(LaneFitTest, AHeldWayGivesItsDrawnWidthOnce) {
    const double expected = engine::map::street_profile(streets->tags_of(7)).carriageway;
    // Working out the expected width already read the tags once, so the count restarts here.
    streets->tag_calls = 0;
    EXPECT_DOUBLE_EQ(LaneFit::drawn_width(7), expected);
    EXPECT_DOUBLE_EQ(LaneFit::drawn_width(7), expected);
    EXPECT_EQ(streets->tag_calls, 1);
}

TEST_F(LaneFitTest, NoDrawnWidthWithoutTheStreetData) {
    EXPECT_TRUE(std::isinf(LaneFit::drawn_width(8)));
    // A failed lookup must leave no entry behind.
    EXPECT_EQ(LaneFit::cached_count(), 0U);
    streets->off = true;
    // Way 7 has not been asked for since SetUp, so no cached width can answer here.
    EXPECT_TRUE(std::isinf(LaneFit::drawn_width(7)));
    LaneFit::set_source(nullptr);
    EXPECT_TRUE(std::isinf(LaneFit::drawn_width(7)));
}

}  // namespace
}  // namespace game
