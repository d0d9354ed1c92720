/*
 * Feeds small opening tables to the static lookups and checks which outline answers for a whole
 * building, which polygons are cut out of a footprint, and how far a point lies from an outline.
 * Shapes are drawn in world metres, turned into degrees by flat, and compared with a footprint
 * moved into a tile's frame, whose origin is passed beside it. The table is shared static state,
 * so a test that loads more than one forgets the last one first. Only the final test reads the
 * table from the data folder; the others hand over JSON text directly.
 */
#include "src/systems/building_passages.h"

#include <algorithm>
#include <cmath>

#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

using Kind = BuildingPassages::Kind;

class BuildingPassagesTest : public BuildingDataTest {
protected:
    // Each argument is the inside of a JSON list, so several entries are joined with commas and an
    // empty text leaves that list empty.
    void load(const std::string& whole, const std::string& parts, const std::string& ways) {
        BuildingPassages::load_data(
            engine::io::Json::parse(R"({"whole": [)" + whole + R"(], "parts": [)" + parts + R"(], "ways": [)" + ways + "]}"));
    }
    // The outline moved into the tile's frame.
    static std::vector<glm::dvec2> local(std::vector<glm::dvec2> ring, glm::dvec2 origin) {
        for (glm::dvec2& p : ring) p -= origin;
        return ring;
    }
    // Rounding to hundredths removes the noise of the trip through degrees, so the sums can be
    // compared with EXPECT_EQ. Sorting makes the order of the openings irrelevant. The area is
    // signed, so a positive expected value also fixes the winding of the polygon.
    static std::vector<double> areas(const std::vector<BuildingPassages::Opening>& openings) {
        std::vector<double> out;
        for (const auto& o : openings) out.push_back(std::round(engine::geom::signed_area(o.poly) * 100.0) / 100.0);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(BuildingPassagesTest, WholeBuildingsMatchByAreaOrByLyingOnTheirOutline) {
    const glm::dvec2 origin(200, 100);
    load(R"({"k": "bridge", "p": [)" + flat(rect(200, 100, 210, 114)) + R"(], "mh": 5.5, "h": 9})" + ", " +
             R"({"k": "roof", "p": [)" + flat(rect(300, 100, 310, 110)) + "]}, " +
             R"({"k": "kiosque", "p": [)" + flat(rect(400, 100, 410, 110)) + "]}, " +
             R"({"k": "roof", "p": [)" + flat({{500, 100}, {510, 100}}) + "]}",
         "", "");
    struct Case {
        const char* name;
        std::vector<glm::dvec2> footprint;  // world
        bool matches;
    };
    // The bridge covers 10 × 14 = 140 m². The third case covers 8 × 12.5 = 100 m², the same ratio
    // as the second, but its sides lie a metre from the outline, so neither way of matching takes
    // it. The fifth covers 9 × 14 = 126 m², a ratio of 1.11 that would do, but its centre at x =
    // 194.5 is west of the bridge.
    const std::vector<Case> cases = {
        // 140 m² against 116.6 m²: ratio 1.2, centre inside.
        {"ratio 1.2", rect(200.5, 100.5, 209.5, 113.46), true},
        // 140 against 100: ratio 1.4; every point on the outline and all of it inside.
        {"ratio 1.4 on the outline", rect(200, 100, 210, 110), true},
        {"ratio 1.4 a metre inside", rect(201, 101, 209, 113.5), false},
        {"ratio 1.4 within 0.4 m", rect(200.3, 100.3, 210, 110.3), true},
        {"centre outside", rect(190, 100, 199, 114), false},
        {"fewer than three points", {{201, 101}, {209, 113}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildingPassages::whole_for(local(c.footprint, origin), origin) != nullptr, c.matches) << c.name;
    }
    const BuildingPassages::Entry* bridge = BuildingPassages::whole_for(local(rect(200, 100, 210, 114), origin), origin);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->kind, Kind::BRIDGE);
    EXPECT_NEAR(bridge->area, 140.0, 0.01);
    EXPECT_EQ(bridge->mh, 5.5);
    EXPECT_EQ(bridge->h, 9.0);
    // The entry has no "ml" key, and that must stay distinct from a value of zero.
    EXPECT_FALSE(bridge->ml.has_value());
    // Another text counts as "raised"; a two-point outline is not entered.
    EXPECT_EQ(BuildingPassages::whole_for(rect(400, 100, 410, 110), {0, 0})->kind, Kind::RAISED);
    EXPECT_EQ(BuildingPassages::count(), 3U);
    EXPECT_TRUE(BuildingPassages::under_roof({305, 105}));
    // World points here, with no origin. This one lies inside the bridge outline, which is an
    // entry but not a roof; the next one lies 5 m east of the roof.
    EXPECT_FALSE(BuildingPassages::under_roof({205, 105}));
    EXPECT_FALSE(BuildingPassages::under_roof({315, 105}));
}

TEST_F(BuildingPassagesTest, WaysCutOnlyWhatRunsFarEnoughInAndReachesTheFacade) {
    const glm::dvec2 origin(0, 0);
    const std::vector<glm::dvec2> footprint = rect(0, 0, 20, 10);
    struct Case {
        const char* name;
        double end_z;  // the way runs from (5, −5) north to south, ending at z = end_z
        double width;
        std::vector<double> areas;
    };
    // The first way would cut 3 × (0.8 + 1.5) = 6.9 m², well over the smallest area kept, so it is
    // refused for its short run inside. The two narrow ways bracket that smallest area: 1 × (2.4 +
    // 0.5) = 2.9 is dropped and 1 × (2.6 + 0.5) = 3.1 is kept. The last is clipped to the
    // footprint's depth, 2 × 10 = 20.
    const std::vector<Case> cases = {
        {"0.8 m inside", 0.8, 3.0, {}},
        // Widened 1.5 m each side, squared 1.5 m past its end: 3 m × 3 m.
        {"1.5 m inside", 1.5, 3.0, {9.0}},
        {"2.9 m² region", 2.4, 1.0, {}},
        {"3.1 m² region", 2.6, 1.0, {3.1}},
        {"through the building", 15.0, 2.0, {20.0}},
    };
    for (const Case& c : cases) {
        forget();
        load("", "", engine::format(R"({"l": [%s], "w": %.1f, "c": 3.2})", flat({{5, -5}, {5, c.end_z}}).c_str(), c.width));
        const std::vector<BuildingPassages::Opening> openings = BuildingPassages::openings_for(footprint, origin);
        EXPECT_EQ(areas(openings), c.areas) << c.name;
        for (const auto& o : openings) {
            EXPECT_EQ(o.kind, Kind::WAY);
            EXPECT_EQ(o.c, 3.2);
        }
    }
}

TEST_F(BuildingPassagesTest, PartsLoseTheirSolidPiecesAndCourtyardsAreNotOpenings) {
    const glm::dvec2 origin(100, 50);
    const std::vector<glm::dvec2> footprint = local(rect(100, 50, 120, 60), origin);
    struct Case {
        const char* name;
        std::string part;
        std::vector<double> areas;
    };
    // The pier inside leaves the area at 60 because a solid piece that touches no edge makes no
    // hole. The pier across covers x from 102 to 103 and splits the part into strips 2 m and 3 m
    // wide, 20 and 30 m². The courtyard has 16 m² but stays 3 m or more from the facades. The last
    // part is clipped to 5 × 5 = 25.
    const std::vector<Case> cases = {
        {"open part", R"({"p": [)" + flat(rect(100, 50, 106, 60)) + R"(], "mh": 4.0, "ml": 1})", {60.0}},
        {"pier inside", R"({"p": [)" + flat(rect(100, 50, 106, 60)) + R"(], "solid": [[)" + flat(rect(102, 54, 103, 55)) + "]]}", {60.0}},
        {"pier across", R"({"p": [)" + flat(rect(100, 50, 106, 60)) + R"(], "solid": [[)" + flat(rect(102, 49, 103, 61)) + "]]}", {20.0, 30.0}},
        {"inner courtyard", R"({"p": [)" + flat(rect(108, 53, 112, 57)) + "]}", {}},
        {"reaching past the building", R"({"p": [)" + flat(rect(115, 40, 125, 55)) + "]}", {25.0}},
    };
    for (const Case& c : cases) {
        forget();
        load("", c.part, "");
        EXPECT_EQ(areas(BuildingPassages::openings_for(footprint, origin)), c.areas) << c.name;
    }
    forget();
    load("", cases[0].part, "");
    const std::vector<BuildingPassages::Opening> open = BuildingPassages::openings_for(footprint, origin);
    ASSERT_EQ(open.size(), 1U);
    EXPECT_EQ(open[0].kind, Kind::PART);
    EXPECT_EQ(open[0].mh, 4.0);
    EXPECT_EQ(open[0].ml, 1);
    // In the tile's frame: the part's west side is the footprint's.
    EXPECT_NEAR(engine::geom::bounds_of(open[0].poly).min.x, 0.0, 1e-3);
}

TEST_F(BuildingPassagesTest, DistanceToOutlineAndAMissingFile) {
    EXPECT_NEAR(BuildingPassages::distance_to_outline({5, 5}, rect(0, 0, 10, 10)), 5.0, 1e-12);
    // The nearest point is the corner (10, 10), 3 and 4 metres away, hence 5. The point before it
    // is inside, and its distance is positive as well.
    EXPECT_NEAR(BuildingPassages::distance_to_outline({13, 14}, rect(0, 0, 10, 10)), 5.0, 1e-12);
    EXPECT_TRUE(std::isinf(BuildingPassages::distance_to_outline({0, 0}, {})));
    EXPECT_EQ(BuildingPassages::whole_for(rect(0, 0, 10, 10), {0, 0}), nullptr);
    EXPECT_TRUE(BuildingPassages::openings_for(rect(0, 0, 10, 10), {0, 0}).empty());
    EXPECT_EQ(count_logged("BuildingPassages: " + (data / BuildingPassages::FILE).string() + " introuvable"), 1);
    // Two lookups have run by now, so the missing file is remembered and not looked for aloud
    // again.
    EXPECT_EQ(count_logged("BuildingPassages"), 1);
    // Entries missing a required key are skipped and said once.
    forget();
    // The whole building has no outline, the part's outline is a number and the way has no "c":
    // one bad entry in each list, three in all.
    write_gz(std::string(BuildingPassages::FILE), R"({"whole": [{"k": "bridge"}], "parts": [{"p": 3}], "ways": [{"l": [)" +
                                                       flat({{0, 0}, {10, 0}}) + R"(], "w": 2}]})");
    // Nothing else has been asked since forget, so count itself has to read the file, and the
    // message checked next comes from that reading.
    EXPECT_EQ(BuildingPassages::count(), 0U);
    EXPECT_EQ(count_logged("BuildingPassages : " + (data / BuildingPassages::FILE).string() + " illisible (3 passages ignorés)"), 1);
}

}  // namespace
}  // namespace game
