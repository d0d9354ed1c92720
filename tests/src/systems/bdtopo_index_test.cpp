/*
 * Checks the index that finds a building and its attributes from a point or a footprint in world
 * metres. Most tests write a small compressed building file and then query it, and the first query
 * loads the table. Buildings are numbered in file order and listed by grid cell, which decides the
 * result when several match. The table depends on the terrain's reference position, so moving that
 * position makes the next query load again. The attribute "a" serves as a mark that tells which
 * building was found.
 */
#include "src/systems/bdtopo_index.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <thread>

#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

class BdTopoIndexTest : public BuildingDataTest {
protected:
    // Buildings as [outline, attributes without "p"] in file order.
    void write_buildings(const std::vector<std::pair<std::vector<glm::dvec2>, std::string>>& buildings) {
        std::string list;
        for (const auto& b : buildings) {
            // With no attributes the comma is left out too, so that the record stays valid JSON.
            list += (list.empty() ? "" : ", ") + std::string(R"({"p": )") + pairs(b.first) +
                    (b.second.empty() ? "" : ", " + b.second) + "}";
        }
        write_gz(std::string(BdTopoIndex::FILE), R"({"batiments": [)" + list + "]}");
    }
    // Gives 0 for an empty result, so one number can express both the building found and none
    // found.
    static int year(const BdTopoAttributes& a) { return a.empty() ? 0 : a.a; }
};

TEST_F(BdTopoIndexTest, FootprintTakesTheLargestOverlapElseTheInnerPoint) {
    write_buildings({{rect(0, 0, 10, 10), R"("a": 1900)"},
                     {rect(10, 0, 20, 10), R"("a": 1950)"},
                     // Two equal overlaps: the building of the lower cell column is met first,
                     // though it comes later in the file.
                     {rect(110, 0, 120, 10), R"("a": 1800)"},
                     {rect(90, 0, 100, 10), R"("a": 1700)"},
                     // An L whose box holds the footprint but whose arms miss it, and a small
                     // building inside the footprint.
                     {{{200, 0}, {230, 0}, {230, 2}, {202, 2}, {202, 30}, {200, 30}}, R"("a": 1600)"},
                     {rect(208, 8, 212, 12), R"("a": 1650)"}});
    struct Case {
        const char* name;
        std::vector<glm::dvec2> footprint;
        glm::dvec2 inner;
        int year;  // 0: empty map
    };
    // In the first case the footprint covers 3 * 10 = 30 m² of one building and 8 * 10 = 80 m² of
    // the next. The second case swaps the areas but leaves the inner point in the 1950 building,
    // which shows that overlap goes before the point. In the case across cells both overlaps are 5
    // * 10 = 50 m². In the last, the L shares no area with the footprint, while the small building
    // gives 4 * 4 = 16 m².
    const std::vector<Case> cases = {
        {"30 then 80 m²", rect(7, 0, 18, 10), {15, 5}, 1950},
        {"80 then 30 m²", rect(2, 0, 13, 10), {15, 5}, 1900},
        {"no overlap, inner point in a building", rect(30, 0, 40, 10), {5, 5}, 1900},
        {"no overlap, inner point nowhere", rect(30, 0, 40, 10), {35, 5}, 0},
        {"only touching an edge", rect(20, 0, 30, 10), {25, 5}, 0},
        {"equal overlaps across cells", rect(95, 0, 115, 10), {105, 5}, 1700},
        {"the largest box is not the largest overlap", rect(205, 5, 215, 15), {206, 6}, 1650},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(year(BdTopoIndex::lookup_footprint(c.footprint, c.inner)), c.year) << c.name;
    }
    EXPECT_EQ(BdTopoIndex::count(), 6U);
}

// Slanted and bent outlines whose overlaps are close: the match follows the overlap areas that
// the polygon clipper gives, whatever the windings.
TEST_F(BdTopoIndexTest, FootprintOverlapsOfSlantedAndBentOutlines) {
    const std::vector<glm::dvec2> diamond = {{20, 0}, {30, 10}, {20, 20}, {10, 10}};       // counter-clockwise in (x, z)
    const std::vector<glm::dvec2> bent = {{22, 4}, {22, 30}, {40, 30}, {40, 20}, {30, 20}, {30, 4}};  // the other way
    write_buildings({{diamond, R"("a": 1)"}, {bent, R"("a": 2)"}});
    auto turned = [](glm::dvec2 c, double half, double degrees) {
        const double r = degrees * 3.14159265358979 / 180.0;
        // u and v are perpendicular and both of length half, so the four corners form a square
        // with sides of 2 * half, here 8 m.
        const glm::dvec2 u(std::cos(r) * half, std::sin(r) * half), v(-u.y, u.x);
        return std::vector<glm::dvec2>{c - u - v, c + u - v, c + u + v, c - u + v};
    };
    auto clipped = [](const std::vector<glm::dvec2>& a, const std::vector<glm::dvec2>& b) {
        double area = 0.0;
        // The sign of a ring's area depends on its winding, so the absolute values are added.
        for (const engine::geom::Ring& piece : engine::geom::intersection(a, b)) area += std::abs(engine::geom::signed_area(piece));
        return area;
    };
    int checked = 0;
    for (const double angle : {0.0, 17.0, 33.0, 45.0, 71.0}) {
        for (const glm::dvec2 c : {glm::dvec2(24, 10), glm::dvec2(26, 14), glm::dvec2(23, 16), glm::dvec2(28, 8)}) {
            std::vector<glm::dvec2> f = turned(c, 4.0, angle);
            // Turns the winding round for each angle but 0, since the other four are odd.
            if (static_cast<int>(angle) % 2 == 1) std::reverse(f.begin(), f.end());
            const double with_diamond = clipped(diamond, f);
            const double with_bent = clipped(bent, f);
            // With areas this close, rounding could decide the match, so the placement proves
            // nothing.
            if (std::abs(with_diamond - with_bent) < 0.01) continue;
            ++checked;
            EXPECT_EQ(year(BdTopoIndex::lookup_footprint(f, c)), with_diamond > with_bent ? 1 : 2)
                << angle << "° at " << c.x << "," << c.y << ": " << with_diamond << " against " << with_bent;
        }
    }
    // Five angles and four centres give 20 placements. The lower bound keeps the skipping above
    // from emptying the test unnoticed.
    EXPECT_GE(checked, 15);
}

TEST_F(BdTopoIndexTest, AttributeMapsHoldOnlyTheKeysGiven) {
    write_buildings({{rect(0, 0, 10, 10), R"("h": 12.5, "r": 1.1, "e": 3, "m": "21", "t": "3", "u": "Industriel")"},
                     {rect(20, 0, 30, 10), R"("a": 1930, "s": 4.0, "m": "21")"},
                     {rect(40, 0, 50, 10), ""}});
    const engine::io::Json first = BdTopoIndex::lookup({5, 5}).to_json();
    // Comparing whole objects fails on a key too many as well as on one missing, so no absent
    // attribute may appear with a default value.
    EXPECT_EQ(first, engine::io::Json::parse(R"({"h": 12.5, "r": 1.1, "e": 3, "m": "21", "t": "3", "u": "Industriel"})"));
    EXPECT_FALSE(first.contains("a"));
    const engine::io::Json second = BdTopoIndex::lookup({25, 5}).to_json();
    EXPECT_EQ(second, engine::io::Json::parse(R"({"s": 4.0, "a": 1930, "m": "21"})"));
    // Equal texts share one entry.
    EXPECT_EQ(BdTopoIndex::lookup({5, 5}).m, BdTopoIndex::lookup({25, 5}).m);
    // A building without attributes answers with an empty map, as does a point outside all.
    EXPECT_TRUE(BdTopoIndex::lookup({45, 5}).found);
    EXPECT_TRUE(BdTopoIndex::lookup({45, 5}).to_json().empty());
    EXPECT_TRUE(BdTopoIndex::lookup({65, 5}).empty());
}

TEST_F(BdTopoIndexTest, CellsListEveryBuildingTheyTouchAndPointsTakeTheLowerNumber) {
    write_buildings({{rect(40, 40, 60, 60), R"("a": 1)"},   // over four cells
                     {rect(0, 0, 10, 10), R"("a": 2)"},
                     {rect(5, 5, 15, 15), R"("a": 3)"}});
    for (const glm::ivec2 cell : {glm::ivec2(0, 0), glm::ivec2(1, 0), glm::ivec2(0, 1), glm::ivec2(1, 1)}) {
        const std::vector<uint32_t> in = BdTopoIndex::in_cell(cell);
        // Number 0 is the first building of the file, and it must be listed in each cell it
        // reaches, or points in three of its quarters would miss it.
        EXPECT_NE(std::find(in.begin(), in.end(), 0U), in.end()) << cell.x << "," << cell.y;
        EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    }
    EXPECT_TRUE(BdTopoIndex::in_cell({2, 2}).empty());
    for (const glm::dvec2 p : {glm::dvec2(45, 45), glm::dvec2(55, 45), glm::dvec2(45, 55), glm::dvec2(55, 55)}) {
        EXPECT_EQ(year(BdTopoIndex::lookup(p)), 1);
    }
    // The footprint also spans the four cells, so it meets the same building in each of them.
    EXPECT_EQ(year(BdTopoIndex::lookup_footprint(rect(42, 42, 58, 58), {50, 50})), 1);
    // Buildings 1 and 2 both contain this point. Number 1 is taken, whose mark is 2.
    EXPECT_EQ(year(BdTopoIndex::lookup({7, 7})), 2);
    const BdTopoIndex::Box box = BdTopoIndex::box_of(0);
    EXPECT_NEAR(box.min_x, 40.0F, 1e-3F);
    EXPECT_NEAR(box.max_z, 60.0F, 1e-3F);
    // The outline is kept without repeating its first point at the end.
    EXPECT_EQ(BdTopoIndex::polygon(1).size(), 4U);
}

TEST_F(BdTopoIndexTest, AMissingFileWarnsOncePerReference) {
    // This first query tries to load the file and warns. The lookups that follow must not add a
    // second line.
    EXPECT_EQ(BdTopoIndex::count(), 0U);
    EXPECT_TRUE(BdTopoIndex::lookup({0, 0}).empty());
    const std::string line = "BdTopoIndex: " + (data / BdTopoIndex::FILE).string() + " introuvable";
    ASSERT_EQ(logged, std::vector<std::string>{line});
    EXPECT_TRUE(BdTopoIndex::lookup_footprint(rect(0, 0, 5, 5), {1, 1}).empty());
    EXPECT_EQ(logged.size(), 1U);
    // A new reference position calls for a new table, so the file is looked for again and the
    // warning comes once more.
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(1.0, 0.0));
    EXPECT_EQ(BdTopoIndex::count(), 0U);
    EXPECT_EQ(count_logged("BdTopoIndex"), 2);
}

TEST_F(BdTopoIndexTest, DamagedFilesWarnAndLoadNothingOrOnlyTheGoodRecords) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t count;
    };
    const std::string good = R"({"p": )" + pairs(rect(0, 0, 10, 10)) + R"(, "a": 1900})";
    // The cut at 20 bytes falls after the 10-byte gzip header, so decompression starts and then
    // runs out of data. In the last case a number, a text for an outline, an empty outline and a
    // far-off coordinate are dropped one by one, without losing the good record after them.
    const std::vector<Case> cases = {
        {"not gzip", "plain text, not a gzip stream", 0},
        {"truncated gzip", engine::io::gzip_compress(R"({"batiments": [)" + good + "]}").substr(0, 20), 0},
        {"not JSON", engine::io::gzip_compress("{\"batiments\": ["), 0},
        {"not an object", engine::io::gzip_compress("[1, 2, 3]"), 0},
        {"list of the wrong type", engine::io::gzip_compress(R"({"batiments": {"a": 1}})"), 0},
        {"bad records among good", engine::io::gzip_compress(R"({"batiments": [1, {"p": "x"}, {"p": []}, {"p": [[1e9, 2]]}, )" + good + "]}"), 1},
    };
    for (const Case& c : cases) {
        // Without this, the table of the previous case could still answer and the new file would
        // not be read.
        forget();
        logged.clear();
        write(std::string(BdTopoIndex::FILE), c.bytes);
        EXPECT_EQ(BdTopoIndex::count(), c.count) << c.name;
        // The space before the colon matters: the warning for a missing file is written
        // "BdTopoIndex: ", so it cannot be counted here by mistake.
        EXPECT_GE(count_logged("BdTopoIndex : "), 1) << c.name;
        EXPECT_EQ(count_logged("introuvable"), 0) << c.name;
    }
    // The file with the bad records came last, so its one good building is still loaded.
    EXPECT_EQ(year(BdTopoIndex::lookup({5, 5})), 1900);
}

TEST_F(BdTopoIndexTest, IndexFollowsTheReferenceTile) {
    write_buildings({{rect(0, 0, 10, 10), R"("a": 1900)"}});
    EXPECT_EQ(year(BdTopoIndex::lookup({5, 5})), 1900);
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(0.5, 0.0));
    // The same building now lies half a tile west of the world's origin.
    const double shift = engine::map::TILE_SIZE * 0.5;
    // The old coordinates must find nothing, which shows that the table was rebuilt and not just
    // kept.
    EXPECT_TRUE(BdTopoIndex::lookup({5, 5}).empty());
    EXPECT_EQ(year(BdTopoIndex::lookup({5 - shift, 5})), 1900);
}

TEST_F(BdTopoIndexTest, ThreadsOnAColdIndexAllSeeOneCompleteTable) {
    std::vector<std::pair<std::vector<glm::dvec2>, std::string>> many;
    for (int i = 0; i < 2000; ++i) {
        // Fifty columns and forty rows at steps of 12 m. The buildings are 10 m wide, so 2 m gaps
        // keep each point inside at most one of them.
        const double x = (i % 50) * 12.0, z = (i / 50) * 12.0;
        many.emplace_back(rect(x, z, x + 10, z + 10), engine::format(R"("a": %d)", 1000 + i));
    }
    write_buildings(many);
    // From here on the log holds only what the threads cause.
    logged.clear();
    constexpr int THREADS = 8;
    std::barrier start(THREADS);
    // Each thread writes only its own element, so no lock is needed, and the values are read after
    // the joins.
    std::vector<std::size_t> counts(THREADS);
    std::vector<int> last(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&start, &counts, &last, t] {
            // Releases all eight threads together, so that they reach the index while it is still
            // unloaded.
            start.arrive_and_wait();
            // The last building of the file: seen only in a complete table.
            last[static_cast<std::size_t>(t)] = BdTopoIndex::lookup({49 * 12.0 + 5, 39 * 12.0 + 5}).a;
            counts[static_cast<std::size_t>(t)] = BdTopoIndex::count();
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(counts[static_cast<std::size_t>(t)], 2000U);
        // The last building has i = 1999, in column 49 and row 39, and so the mark 1000 + 1999 =
        // 2999.
        EXPECT_EQ(last[static_cast<std::size_t>(t)], 2999);
    }
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace game
