// The roofed places: outlines with their annexes, the covered height span, replacing and
// removing a record.

#include <gtest/gtest.h>

#include <vector>

#include "src/temps/shelters.h"

namespace game {
namespace {

using engine::geom::Ring;

// Shelters keeps its records in static storage, so they are cleared on both sides of each test; a
// leftover record could otherwise cover a point that a test expects to be open.
class SheltersTest : public ::testing::Test {
protected:
    void SetUp() override { Shelters::clear(); }
    void TearDown() override { Shelters::clear(); }
};

TEST_F(SheltersTest, AnLShapedLandmarkWithAnAnnexCoversItsOutlinesOnlyWithinItsHeights) {
    // An L: 20 × 20 with its north-east 10 × 10 corner cut away; an annex apart to the east.
    const std::vector<Ring> polygons = {
        {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}},
        {{30, 0}, {34, 0}, {34, 4}, {30, 4}},
    };
    // Ring points are plan coordinates: their second number is compared with a position's z, while
    // y is checked against the span 2.0 to 12.0.
    Shelters::register_area("halles", polygons, 2.0, 12.0);
    struct Case {
        const char* what;
        glm::dvec3 p;
        bool covered;
    };
    // Two rows fall inside the overall rectangle but outside both outlines, the cut corner and the
    // gap at x = 25, so the rectangle alone must not decide. Both height limits are inclusive.
    for (const Case& c : {Case{"in the L", {5, 6, 5}, true},
                          Case{"in the L's other arm", {15, 6, 5}, true},
                          Case{"in the cut corner, inside the bounds", {15, 6, 15}, false},
                          Case{"in the annex, outside the outline", {32, 6, 2}, true},
                          Case{"between the two", {25, 6, 2}, false},
                          Case{"at the bottom", {5, 2.0, 5}, true},
                          Case{"at the top", {5, 12.0, 5}, true},
                          Case{"1 cm above the top", {5, 12.01, 5}, false},
                          Case{"1 cm below the bottom", {5, 1.99, 5}, false}}) {
        EXPECT_EQ(Shelters::covers(c.p), c.covered) << c.what;
    }
    const Shelters::Record* rec = Shelters::find("halles");
    ASSERT_NE(rec, nullptr);
    // The rectangle encloses all the rings together: x reaches 34 because of the annex, z reaches
    // 20 because of the L.
    EXPECT_EQ(rec->rect.min, glm::dvec2(0, 0));
    EXPECT_EQ(rec->rect.max, glm::dvec2(34, 20));
}

TEST_F(SheltersTest, TheStudioIsReplacedThenUnregistered) {
    EXPECT_FALSE(Shelters::covers({1, 1, 1}));  // nothing registered
    Shelters::register_area("logement", std::vector<Ring>{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, -2.0, 5.0);
    EXPECT_TRUE(Shelters::covers({1, 1, 1}));
    // A second registration replaces the first: the old room is no longer covered.
    Shelters::register_area("logement", std::vector<Ring>{{{100, 0}, {104, 0}, {104, 4}, {100, 4}}}, -2.0, 5.0);
    EXPECT_FALSE(Shelters::covers({1, 1, 1}));
    EXPECT_TRUE(Shelters::covers({101, 1, 1}));
    // Records are keyed by name, so registering "logement" twice leaves one record.
    EXPECT_EQ(Shelters::size(), 1U);
    Shelters::unregister("logement");
    EXPECT_FALSE(Shelters::covers({101, 1, 1}));
    Shelters::unregister("logement");  // not registered: nothing happens
    EXPECT_EQ(Shelters::size(), 0U);
}

TEST_F(SheltersTest, RecordsWithoutAnOutlineCoverNothing) {
    // The span of -100 to 100 contains every tested height, which leaves the missing outline as
    // the only reason for not covering.
    Shelters::register_area("vide", std::vector<Ring>{}, -100.0, 100.0);
    Shelters::register_area("segment", std::vector<Ring>{{{0, 0}, {10, 10}}}, -100.0, 100.0);
    EXPECT_FALSE(Shelters::covers({0, 0, 0}));
    // This point lies on the two-point ring itself, yet two points enclose no area.
    EXPECT_FALSE(Shelters::covers({5, 0, 5}));
    // The empty record is still stored, with a rectangle collapsed to the origin. The origin
    // tested above lies on that rectangle, so an empty outline must be refused on its own account.
    const Shelters::Record* empty = Shelters::find("vide");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->rect.min, glm::dvec2(0, 0));
    EXPECT_EQ(empty->rect.max, glm::dvec2(0, 0));
}

}  // namespace
}  // namespace game
