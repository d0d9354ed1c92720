/*
 * Checks how furniture records are parsed from JSON, placed in the world, searched by position and
 * cached. A test either parses a dictionary straight into a set, or writes a file and asks for the
 * set by name. Parsing keeps longitude and latitude only; world positions come when the set is
 * indexed against the terrain's reference position, by a direct call or inside the get. The cache,
 * the overrides and the reference are shared by the whole process, so the order of writes, gets
 * and reference moves within a test matters.
 */
#include "src/systems/furniture_data.h"

#include <algorithm>
#include <thread>

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include "tests/support/ground_fixture.h"

namespace game {
namespace {

class FurnitureDataTest : public GroundFixture {
protected:
    // The base fixture goes first, then the cache is emptied, so the first get of each test reads
    // that test's own files.
    void SetUp() override {
        GroundFixture::SetUp();
        FurnitureData::clear();
    }
    // Runs in the reverse order of SetUp: the sets are dropped while the base fixture's state
    // still stands.
    void TearDown() override {
        FurnitureData::clear();
        GroundFixture::TearDown();
    }
    // A lamps file with one record per world point: [lon, lat, height].
    void write_lamps(const std::vector<glm::dvec2>& points) const {
        std::string rows;
        for (const glm::dvec2 p : points) {
            const glm::dvec2 g = TerrainManager::world_to_gps(p);
            // Twelve decimals of a degree are about a tenth of a micrometre on the ground, so the
            // text adds no error the tests could notice. The separator is empty only before the
            // first row, which keeps the array valid JSON.
            rows += engine::format("%s[%.12f, %.12f, 4.5]", rows.empty() ? "" : ", ", g.x, g.y);
        }
        write("furniture/street_lamps.json", R"({"fields": ["lon", "lat", "h"], "match_radius": 3, "lamps": [)" + rows + "]}");
    }
    // Counts log entries, not occurrences: an entry holding the text twice counts once.
    [[nodiscard]] int count_logged(const std::string& part) const {
        return static_cast<int>(std::count_if(logged.begin(), logged.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    // Positions within a millimetre of the world points they were written from.
    static glm::dvec2 at(const DataSet& set, std::uint32_t i) { return glm::round(set.positions[i] * 1000.0) / 1000.0; }
};

// A set stores its rows in one of two forms: plain numbers in values, or the original JSON in
// records. value() must read the same through both.
TEST_F(FurnitureDataTest, NumericFilesAreFlatAndMixedFilesKeepTheirRecords) {
    const glm::dvec2 g = TerrainManager::world_to_gps({10.0, 20.0});
    const std::string lon = engine::format("%.12f", g.x);
    const std::string lat = engine::format("%.12f", g.y);
    struct Case {
        std::string json;
        std::size_t count;
        bool flat;
        double third;  // value(0, 2)
    };
    // One string in a row is enough to keep records, and so is an empty field list, even when the
    // row holds only numbers.
    const Case cases[] = {
        {R"({"fields": ["lon", "lat", "h"], "lamps": [[)" + lon + ", " + lat + R"(, 4.5], [1, 2, 3]], "bbox": [1, 2]})", 2, true, 4.5},
        {R"({"fields": ["lon", "lat", "name"], "lamps": [[)" + lon + ", " + lat + R"(, "Commerce"]]})", 1, false, std::nan("")},
        {R"({"fields": [], "lamps": [[)" + lon + ", " + lat + R"(, 7]]})", 1, false, 7.0},
        // Rows shorter than the field list, or no arrays, are left out.
        {R"({"fields": ["lon", "lat", "h"], "lamps": [[)" + lon + ", " + lat + R"(, 1], [1, 2], {"a": 1}, 5]})", 1, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        DataSet set = FurnitureData::from_dict(*engine::io::try_parse_json(c.json).value, "lamps");
        ASSERT_EQ(set.count, c.count);
        // Exactly one of the two stores is filled.
        EXPECT_EQ(set.values.empty(), !c.flat);
        EXPECT_EQ(set.records.empty(), c.flat);
        EXPECT_NEAR(set.value(0, 0), g.x, 1e-11);  // the longitude as a real either way
        // NaN never equals itself, so the text field, which has no number to give, needs its own
        // check.
        if (std::isnan(c.third)) {
            EXPECT_TRUE(std::isnan(set.value(0, 2)));
        } else {
            EXPECT_EQ(set.value(0, 2), c.third);
        }
        // Parsing alone leaves the set tied to no reference; index_positions then computes the
        // world positions and must return the point (10, 20) the row was made from.
        EXPECT_FALSE(set.reference.has_value());
        set.index_positions(TerrainManager::reference_position());
        EXPECT_NEAR(set.positions[0].x, 10.0, 1e-6);
        EXPECT_NEAR(set.positions[0].y, 20.0, 1e-6);
    }
    // Without a "lamps" array the set is empty, yet its field names, radius and box are still
    // read.
    const DataSet set = FurnitureData::from_dict(
        *engine::io::try_parse_json(R"({"fields": ["lon", "lat", "h"], "match_radius": 2.5, "bbox": [1, 2, 3, 4]})").value, "lamps");
    EXPECT_EQ(set.field("h"), 2);
    EXPECT_EQ(set.field("x"), -1);
    EXPECT_EQ(set.match_radius, 2.5);
    EXPECT_EQ(set.bbox, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(set.count, 0u);
}

// Half-open rectangles, inclusive circles, and cells below zero.
TEST_F(FurnitureDataTest, RectanglesAreHalfOpenAndTheNearTestInclusive) {
    // The order of these points fixes the indices expected below: (5, 5) is record 0 and (200, 5)
    // is record 5.
    write_lamps({{5.0, 5.0}, {70.0, 10.0}, {10.0, 70.0}, {-1.0, -1.0}, {-64.5, -130.0}, {200.0, 5.0}});
    const auto set = FurnitureData::get_set(FurnitureData::LAMPS);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 6u);
    // Edges laid exactly on the first record as it came back from its longitude and latitude.
    const glm::dvec2 q = set->positions[0];
    struct Case {
        FurnitureData::Rect rect;
        std::vector<std::uint32_t> found;
    };
    // A rectangle is x, y, width, height. The first starts 4 m left of the record and is 4 m wide,
    // so its right edge falls on the record and leaves it out. A negative width finds nothing.
    const Case cases[] = {
        {{q.x - 4.0, q.y - 4.0, 4.0, 8.0}, {}},    // on the right edge
        {{q.x - 4.0, q.y - 4.0, 8.0, 4.0}, {}},    // on the bottom edge
        {{q.x, q.y, 4.0, 4.0}, {0}},               // on the left and top edges
        {{q.x - 4.0, q.y - 4.0, 8.0, 8.0}, {0}},
        {{0.0, 0.0, 128.0, 128.0}, {0, 2, 1}},     // by cell (x outer), then record
        {{-2.0, -2.0, 1.5, 1.5}, {3}},             // negative cells: floor, not truncation
        {{-100.0, -200.0, 50.0, 100.0}, {4}},
        {{-1.0e9, -1.0e9, 2.0e9, 2.0e9}, {4, 3, 0, 2, 1, 5}},  // wider than the grid: same order
        {{0.0, 0.0, -5.0, 10.0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<double>{c.rect.x, c.rect.y, c.rect.width, c.rect.height}));
        // Compares order as well as content, so a change in how the cells are walked fails here.
        EXPECT_EQ(FurnitureData::in_rect(set.get(), c.rect), c.found);
    }
    const glm::dvec2 p = set->positions[5];
    // The offset (3, 4) is 5 m long: a radius of 5 reaches the record, 4.999 does not.
    EXPECT_TRUE(FurnitureData::has_near(set.get(), p + glm::dvec2(3.0, 4.0), 5.0));   // at exactly the radius
    EXPECT_FALSE(FurnitureData::has_near(set.get(), p + glm::dvec2(3.0, 4.0), 4.999));
    EXPECT_TRUE(FurnitureData::has_near(set.get(), set->positions[4] + glm::dvec2(0.0, 70.0), 70.0));  // across cells
    // A null set, which get_set returns for a missing file, is accepted and acts as an empty one.
    EXPECT_TRUE(FurnitureData::in_rect(nullptr, {0, 0, 100, 100}).empty());
    EXPECT_FALSE(FurnitureData::has_near(nullptr, {0, 0}, 100.0));
}

TEST_F(FurnitureDataTest, AMovedReferenceReindexesAtTheNextGetOnly) {
    write_lamps({{30.0, 30.0}});
    const auto before = FurnitureData::get_set(FurnitureData::LAMPS);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(at(*before, 0), glm::dvec2(30.0, 30.0));
    // The old world origin is kept as longitude and latitude, which do not change with the
    // reference. Converted back after the move, it gives the shift that every world position
    // undergoes.
    const glm::dvec2 old_origin = TerrainManager::world_to_gps({0.0, 0.0});
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(1.0, 0.0));
    const glm::dvec2 shift = TerrainManager::gps_to_world(old_origin.x, old_origin.y);
    EXPECT_EQ(at(*before, 0), glm::dvec2(30.0, 30.0));  // a set held keeps its positions
    const auto after = FurnitureData::get_set(FurnitureData::LAMPS);
    EXPECT_NEAR(after->positions[0].x, 30.0 + shift.x, 1e-3);
    EXPECT_NEAR(after->positions[0].y, 30.0 + shift.y, 1e-3);
    // With a radius of 0 only a record at this very point counts, so the search cells must have
    // been rebuilt along with the positions.
    EXPECT_TRUE(FurnitureData::has_near(after.get(), after->positions[0], 0.0));
    EXPECT_EQ(FurnitureData::get_set(FurnitureData::LAMPS), after);  // not re-indexed again
}

// A missing file warns once for each map reference, however many workers ask.
TEST_F(FurnitureDataTest, AMissingFileWarnsOncePerReference) {
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 50; ++i) EXPECT_EQ(FurnitureData::get_set(FurnitureData::TREES), nullptr);
        });
    }
    // The log is read only after all 200 gets are done, so no worker can still be adding to it.
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(count_logged("FurnitureData: "), 1);
    EXPECT_EQ(count_logged("trees.json introuvable"), 1);
    // The file now exists, but the earlier failure is remembered for this reference.
    write("furniture/trees.json", "not json");
    EXPECT_EQ(FurnitureData::get_set(FurnitureData::TREES), nullptr);  // not read again yet
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(0.0, 1.0));
    EXPECT_EQ(FurnitureData::get_set(FurnitureData::TREES), nullptr);  // read again: unreadable
    // A file that is there but cannot be parsed logs the same message as a missing one, hence the
    // second count.
    EXPECT_EQ(count_logged("trees.json introuvable"), 2);
    write("furniture/trees.json", R"({"fields": ["lon", "lat"], "trees": [[-1.5536, 47.2184]]})");
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(0.0, 1.0));
    const auto set = FurnitureData::get_set(FurnitureData::TREES);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 1u);
    // A name that is not a known set gives null.
    EXPECT_EQ(FurnitureData::get_set("benches"), nullptr);
}

TEST_F(FurnitureDataTest, AnOverrideStandsUntilForgotten) {
    write_lamps({{1.0, 1.0}, {2.0, 2.0}});
    // Built by from_dict, so it has no reference yet when it is handed over.
    auto mine = std::make_shared<DataSet>(FurnitureData::from_dict(
        *engine::io::try_parse_json(R"({"fields": ["lon", "lat"], "lamps": [[-1.5536, 47.2184]]})").value, "lamps"));
    FurnitureData::override(FurnitureData::LAMPS, mine);
    const auto set = FurnitureData::get_set(FurnitureData::LAMPS);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 1u);
    EXPECT_TRUE(set->reference.has_value());  // indexed at its first get
    // A null override removes the one in place.
    FurnitureData::override(FurnitureData::LAMPS, nullptr);
    EXPECT_EQ(FurnitureData::get_set(FurnitureData::LAMPS)->count, 2u);  // the file again
}

}  // namespace
}  // namespace game
