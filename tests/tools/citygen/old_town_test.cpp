// The old town's survey read from its two tables: ways and areas with their tags and rings,
// damaged rows skipped with one warning, a foreign header refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tools/citygen/old_town.h"

namespace citygen {
namespace {

// Fourteen tab-separated columns, the points last. The parser is held to this header, so a column
// added or moved here must be matched in way(), which fills the fields by position.
const std::string WAYS =
    "osm_way_id\thighway\tname\tfootway\tsidewalk\tsurface\toneway\tlayer\tbridge\ttunnel\tservice\tlanes\tmaxspeed\tpoints_lon_lat\n";
// Twelve columns, the outer ring and the holes last; area() follows the same order.
const std::string AREAS =
    "osm_type\tosm_id\tkind\tbuilding\thighway\tbuilding_levels\theight\troof_shape\tname\tuse\touter_ring_lon_lat\tholes\n";

// One row of the ways table. The columns that no test reads stay empty but keep their tabs, since
// a row short of fields counts as damaged.
std::string way(const std::string& id, const std::string& highway, const std::string& name, const std::string& tunnel,
                const std::string& points) {
    return id + "\t" + highway + "\t" + name + "\t\t\tsett\t\t\t\t" + tunnel + "\t\t\t\t" + points + "\n";
}

// One row of the areas table, its name fixed; an empty levels, roof or holes stands for a missing
// tag.
std::string area(const std::string& type, const std::string& id, const std::string& kind, const std::string& building,
                 const std::string& levels, const std::string& roof, const std::string& outer, const std::string& holes) {
    return type + "\t" + id + "\t" + kind + "\t" + building + "\t\t" + levels + "\t\t" + roof + "\tLe Duplex\t\t" + outer + "\t" +
           holes + "\n";
}

// Longitude before latitude, a space inside a pair and a semicolon between pairs. The ring is left
// open: its first point is not repeated, so it reads back as four points.
const std::string SQUARE = "-1.5540 47.2140;-1.5530 47.2140;-1.5530 47.2150;-1.5540 47.2150";
// A triangle inside SQUARE, used as a hole.
const std::string YARD = "-1.5537 47.2143;-1.5533 47.2143;-1.5533 47.2147";

class OldTownParse : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds this fixture's address and copies each line, as a string_view does not
        // own its text. TearDown clears it so that no later log call reaches a destroyed fixture.
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override { engine::log::clear_sink(); }
    std::vector<std::string> lines;
};

TEST_F(OldTownParse, ReadsWaysAndAreasWithTheirTagsAndHoles) {
    const std::string ways = WAYS + way("26685358", "pedestrian", "Rue Sainte-Catherine", "", "-1.5570973 47.2139653;-1.5558496 47.2143220") +
                             way("271004426", "steps", "", "building_passage", "-1.5541 47.2141;-1.5540 47.2142;-1.5539 47.2143");
    // A bar separates holes. The same yard given twice must come back as two holes, so duplicates
    // are not merged.
    const std::string areas = AREAS + area("relation", "902693", "building", "apartments;retail", "5", "hipped", SQUARE, YARD + "|" + YARD) +
                              area("way", "41902057", "building", "yes", "", "", SQUARE, "");
    const std::optional<OldTown> town = parse_old_town(ways, areas);
    ASSERT_TRUE(town.has_value());
    ASSERT_EQ(town->ways.size(), 2U);
    EXPECT_EQ(town->ways[0].id, 26685358U);
    EXPECT_EQ(town->ways[0].name, "Rue Sainte-Catherine");
    EXPECT_EQ(town->ways[0].surface, "sett");
    ASSERT_EQ(town->ways[0].points.size(), 2U);
    EXPECT_DOUBLE_EQ(town->ways[0].points[1].lon, -1.5558496);
    EXPECT_DOUBLE_EQ(town->ways[0].points[1].lat, 47.2143220);
    EXPECT_EQ(town->ways[1].tunnel, "building_passage");
    EXPECT_EQ(town->ways[1].points.size(), 3U);
    ASSERT_EQ(town->areas.size(), 2U);
    const OldTownArea& a = town->areas[0];
    EXPECT_TRUE(a.relation);
    EXPECT_EQ(a.id, 902693U);
    EXPECT_EQ(a.building, "apartments;retail");
    EXPECT_EQ(a.levels, 5);
    EXPECT_EQ(a.roof_shape, "hipped");
    EXPECT_EQ(a.name, "Le Duplex");
    EXPECT_EQ(a.outer.size(), 4U);
    EXPECT_EQ(a.holes.size(), 2U);
    EXPECT_FALSE(town->areas[1].relation);
    EXPECT_EQ(town->areas[1].levels, 0);  // untagged
    EXPECT_TRUE(town->areas[1].holes.empty());
    // Empty tags are ordinary data: the untagged levels above read as 0 without a warning.
    EXPECT_TRUE(lines.empty());
}

TEST_F(OldTownParse, SkipsDamagedRowsWithOneWarningPerTable) {
    // Six rows fall, ids x1 and 2 to 6, each for a single defect, and only way 7 is left. Latitude
    // 97.0 is out because latitudes end at 90.
    const std::string ways = WAYS + way("x1", "footway", "", "", "-1.554 47.214;-1.553 47.214") +  // id
                             way("2", "footway", "", "", "-1.554 47.214") +                        // one point
                             way("3", "footway", "", "", "-1.554 47.214;-1.553") +                 // half a pair
                             way("4", "footway", "", "", "-1.554 47.214;-1.553 97.0") +            // off the globe
                             way("5", "", "", "", "-1.554 47.214;-1.553 47.214") +                 // no class
                             "6\tfootway\ttoo few fields\n" + way("7", "footway", "", "", "-1.554 47.214;-1.553 47.214");
    // Three rows fall: a broken hole drops its whole area, not just the hole. Unusable storeys are
    // milder, so areas 4 and 5 stay with levels 0 and are not counted in the warning.
    const std::string areas = AREAS + area("node", "1", "building", "yes", "", "", SQUARE, "") +      // not an area
                              area("way", "2", "building", "yes", "", "", "-1.554 47.214;-1.553 47.214", "") +  // two points
                              area("way", "3", "building", "yes", "", "", SQUARE, "-1.5537 47.2143;oops") +  // a broken hole
                              area("way", "4", "building", "yes", "trois", "", SQUARE, "") +  // storeys that are not a number
                              area("way", "5", "building", "yes", "-2", "", SQUARE, "");
    // Damaged rows do not fail the parse; only a wrong header does.
    const std::optional<OldTown> town = parse_old_town(ways, areas);
    ASSERT_TRUE(town.has_value());
    ASSERT_EQ(town->ways.size(), 1U);
    EXPECT_EQ(town->ways[0].id, 7U);
    ASSERT_EQ(town->areas.size(), 2U);
    EXPECT_EQ(town->areas[0].id, 4U);
    EXPECT_EQ(town->areas[0].levels, 0);
    EXPECT_EQ(town->areas[1].levels, 0);
    // One line per table, ways first, each giving its own count of skipped rows.
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("6 lignes illisibles"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("3 lignes illisibles"), std::string::npos) << lines[1];
}

TEST_F(OldTownParse, RefusesTablesWithAnotherHeader) {
    // Both tables are good, as the first expectation shows, so each refusal below comes from the
    // header alone.
    const std::string w = WAYS + way("7", "footway", "", "", "-1.554 47.214;-1.553 47.214");
    const std::string a = AREAS + area("way", "4", "building", "yes", "", "", SQUARE, "");
    EXPECT_TRUE(parse_old_town(w, a).has_value());
    EXPECT_FALSE(parse_old_town("osm_way_id\thighway\n7\tfootway\n", a).has_value());
    EXPECT_FALSE(parse_old_town(w, "").has_value());
    EXPECT_FALSE(parse_old_town(a, w).has_value());  // the tables swapped
    // One line per refusal, even for the swapped pair, where both headers are wrong.
    EXPECT_EQ(lines.size(), 3U);
}

TEST(OldTownQuarter, HandPlacedOutlinesCentredInTheQuarterAreLeftToIt) {
    // The hand-placed Place du Bouffay and a square west of the quarter.
    EXPECT_TRUE(left_to_old_town({{-1.5533, 47.2142}, {-1.5529, 47.2142}, {-1.5529, 47.2146}, {-1.5533, 47.2146}}));
    EXPECT_FALSE(left_to_old_town({{-1.5582, 47.2130}, {-1.5574, 47.2130}, {-1.5574, 47.2134}, {-1.5582, 47.2134}}));
    EXPECT_FALSE(left_to_old_town({}));
}

}  // namespace
}  // namespace citygen
