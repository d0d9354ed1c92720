/*
 * Checks what PlayZone works out from JSON rectangles of map tiles: their union, its bounds and
 * holes, samples, and positions in GPS and world space. The zone is shared by the whole process,
 * so the fixture clears it before and after a test. A zone comes in by two ways: set_data hands a
 * document over directly, while the tests about files write zone.json and let a query read it.
 * Refusals are seen from outside, as an empty or reduced result and a message in `logged`.
 */
#include "src/systems/play_zone.h"

#include <algorithm>
#include <limits>
#include <set>
#include <thread>

#include "engine/map/map_coords.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/reproducers.h"

namespace game {
namespace {

using engine::io::Json;
using engine::map::TILE_SIZE;

// Both ends are inclusive: rect(10, 20, 12, 21) covers columns 10 to 12 and rows 20 to 21, so 3 ×
// 2 = 6 tiles.
Json rect(int min_x, int min_y, int max_x, int max_y) {
    return {{"min_x", min_x}, {"min_y", min_y}, {"max_x", max_x}, {"max_y", max_y}};
}

// A zone whose reference point is `ref_gps` (lon, lat), made of `main` and `extra`.
Json zone(const Json& main, Json extra = Json::array(), glm::dvec2 ref_gps = {0.0, 0.0}) {
    return {{"tiles", main}, {"extra_tiles", std::move(extra)}, {"reference", {{"lon", ref_gps.x}, {"lat", ref_gps.y}}}};
}

class PlayZoneTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        PlayZone::clear();
    }
    // The zone is emptied while the base fixture is still up, in the reverse order of SetUp, so
    // nothing read here reaches the next test.
    void TearDown() override {
        PlayZone::clear();
        DataFolderTest::TearDown();
    }
};

TEST_F(PlayZoneTest, UnionCountAndHolesOfRectangles) {
    struct Case {
        const char* what;
        Json data;
        // Given as west column, north row, width and height, unlike the inclusive bounds of
        // rect().
        TileRect bounds;
        int count;
        std::vector<TileRect> holes;
    };
    // A hole is any uncovered tile inside the bounding rectangle, enclosed or not: the overlap
    // case covers 9 + 9 - 4 = 14 tiles of a 4 × 4 box, and the two left over are open corners.
    // Equal runs in successive rows merge into one rectangle, as in the hole two rows high.
    // Fractions are cut to whole tiles, so 1.7 to 2.2 means columns 1 to 2.
    const std::vector<Case> cases = {
        {"one rectangle", zone(rect(10, 20, 12, 21)), {10, 20, 3, 2}, 6, {}},
        {"a hole three wide", zone(rect(0, 0, 3, 0), {rect(0, 2, 3, 2), rect(0, 1, 0, 1)}), {0, 0, 4, 3}, 9,
         {{1, 1, 3, 1}}},
        {"a hole two rows high", zone(rect(0, 0, 2, 0), {rect(0, 3, 2, 3), rect(0, 1, 0, 2), rect(2, 1, 2, 2)}),
         {0, 0, 3, 4}, 10, {{1, 1, 1, 2}}},
        // Side by side, the runs alternate, so each run and each row starts its own rectangle.
        {"two holes side by side",
         zone(rect(0, 0, 4, 0), {rect(0, 3, 4, 3), rect(0, 1, 0, 2), rect(2, 1, 2, 2), rect(4, 1, 4, 2)}),
         {0, 0, 5, 4}, 16, {{1, 1, 1, 1}, {3, 1, 1, 1}, {1, 2, 1, 1}, {3, 2, 1, 1}}},
        {"overlaps count once", zone(rect(0, 0, 2, 2), {rect(1, 1, 3, 3)}), {0, 0, 4, 4}, 14,
         {{3, 0, 1, 1}, {0, 3, 1, 1}}},
        {"skipped entries and whole numbers",
         zone(Json::object(), {3, "x", Json::array(), {{"min_x", 1.7}, {"min_y", 2}, {"max_x", 2.2}, {"max_y", 2}}}),
         {1, 2, 2, 1}, 2, {}},
        {"inverted rectangle covers nothing", zone(rect(5, 5, 4, 5)), {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayZone::set_data(c.data);
        EXPECT_EQ(PlayZone::tile_rect(), c.bounds);
        EXPECT_EQ(PlayZone::tile_count(), c.count);
        EXPECT_EQ(PlayZone::holes(), c.holes);
        EXPECT_EQ(static_cast<int>(PlayZone::tiles().size()), c.count);
        // The list, the lookup and the holes must agree: a listed tile is found by has_tile and
        // lies in no expected hole.
        for (const glm::ivec2 t : PlayZone::tiles()) {
            EXPECT_TRUE(PlayZone::has_tile(t.x, t.y));
            EXPECT_FALSE(std::any_of(c.holes.begin(), c.holes.end(), [&](const TileRect& h) { return h.has(t.x, t.y); }));
        }
    }
}

// The order depends on the tiles and not on the rectangles: (7, 0) comes from the last rectangle
// but leads, as its row is the northernmost. Of the two misses, (4, 1) is inside the bounding
// rectangle and (8, 0) just east of it.
TEST_F(PlayZoneTest, TilesRunNorthToSouthThenWestToEast) {
    PlayZone::set_data(zone(rect(5, 1, 6, 1), {rect(4, 2, 4, 2), rect(7, 0, 7, 0)}));
    const std::vector<glm::ivec2> want = {{7, 0}, {5, 1}, {6, 1}, {4, 2}};
    EXPECT_EQ(PlayZone::tiles(), want);
    EXPECT_FALSE(PlayZone::has_tile(4, 1));
    EXPECT_FALSE(PlayZone::has_tile(8, 0));
}

TEST_F(PlayZoneTest, SamplesAreRepeatableDrawsWithoutRepetition) {
    PlayZone::set_data(zone(rect(0, 0, 5, 5)));
    const std::vector<glm::ivec2> all = PlayZone::tiles();
    // Asking for all 36 tiles or more gives the whole list in its usual order, whatever the seed.
    EXPECT_EQ(PlayZone::sample_tiles(36), all);
    EXPECT_EQ(PlayZone::sample_tiles(100, 3), all);
    EXPECT_TRUE(PlayZone::sample_tiles(0).empty());
    EXPECT_TRUE(PlayZone::sample_tiles(-2).empty());

    const std::vector<glm::ivec2> a = PlayZone::sample_tiles(10);
    EXPECT_EQ(a, PlayZone::sample_tiles(10, PlayZone::DEFAULT_SAMPLE_SEED));
    EXPECT_NE(a, PlayZone::sample_tiles(10, 17));
    // A glm vector has no operator<, which std::set needs, so tiles are compared as pairs.
    const auto key = [](glm::ivec2 t) { return std::pair{t.x, t.y}; };
    std::set<std::pair<int, int>> distinct;
    for (const glm::ivec2 t : a) {
        distinct.insert(key(t));
        EXPECT_TRUE(PlayZone::has_tile(t.x, t.y));
    }
    EXPECT_EQ(distinct.size(), 10u);
}

TEST_F(PlayZoneTest, WorldPointsFindTheirTileFromTheZoneReference) {
    // Longitude -180 and the equator are tile (0, 32768) exactly, and 1, 2 or 4 tile sizes
    // divide back exactly, so tile edges can be hit on the nose.
    const int y0 = 32768;
    PlayZone::set_data(zone(rect(0, y0, 3, y0), {rect(0, y0 + 2, 3, y0 + 2), rect(0, y0 + 1, 0, y0 + 1)},
                            {-180.0, 0.0}));
    // The comparison is exact on purpose: with a rounded reference, the cases on tile edges below
    // could fall on the wrong side.
    ASSERT_EQ(PlayZone::reference_tile(), glm::dvec2(0.0, y0));
    const double s = TILE_SIZE;
    struct Case {
        glm::dvec2 xz;
        bool in_hole;
    };
    // World (0, 0) is the north-west corner of tile (0, 32768), with x growing east and z south.
    // The hole covers columns 1 to 3 of the next row, so it runs from s to 4s in x and from s to
    // 2s in z, with the west and north edges included and the east and south ones left out.
    const std::vector<Case> cases = {
        {{s, s}, true},             // north-west corner of the hole belongs to it
        {{2 * s, 1.5 * s}, true},
        {{s - 1e-6, s}, false},      // a micrometre west: the covered column 0
        {{1.5 * s, s - 1e-6}, false},  // a micrometre north: the covered row
        {{1.5 * s, 2 * s}, false},  // south edge is the next row
        {{4 * s, s}, false},        // east of the union
        {{-0.5 * s, s}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PlayZone::in_hole_world(c.xz), c.in_hole) << c.xz.x << ", " << c.xz.y;
}

TEST_F(PlayZoneTest, GpsRectangleAndReachAtNantes) {
    const glm::dvec2 ref_tile{32484.5, 22990.0};
    const glm::dvec2 ref_gps = engine::map::tile_to_lonlat(ref_tile);
    PlayZone::set_data(zone(rect(32482, 22990, 32484, 22991), Json::array(), ref_gps));
    const GpsRect g = PlayZone::gps_rect();
    // Row numbers grow southward, so the south-west corner takes the far edge of the last row:
    // rows 22990 and 22991 end at 22992, as columns 32482 to 32484 end at 32485.
    const glm::dvec2 sw = engine::map::lonlat_to_tile(g.west, g.south);
    const glm::dvec2 ne = engine::map::lonlat_to_tile(g.west + g.width, g.south + g.height);
    EXPECT_NEAR(sw.x, 32482.0, 1e-7);
    EXPECT_NEAR(sw.y, 22992.0, 1e-7);
    EXPECT_NEAR(ne.x, 32485.0, 1e-7);
    EXPECT_NEAR(ne.y, 22990.0, 1e-7);
    EXPECT_NEAR(g.width, 3 * 360.0 / 65536.0, 1e-12);
    EXPECT_GT(g.height, 0.0);
    // Longitude is linear in the column, so one tile is exactly a third of three. Latitude is not
    // linear in the row, which is why no such ratio is asked of the height.
    const GpsRect one = PlayZone::gps_rect({32482, 22990, 1, 1});
    EXPECT_NEAR(one.width, g.width / 3, 1e-12);
    // The farthest corner is the south-west one: 2.5 tiles west, 2 tiles south.
    EXPECT_NEAR(PlayZone::reach_m(), std::hypot(2.5, 2.0) * TILE_SIZE, 1e-5);
}

TEST_F(PlayZoneTest, MissingOrDamagedFileGivesAnEmptyZoneUntilOneIsThere) {
    // Run after each kind of missing or damaged file; its queries also make PlayZone try the file
    // again.
    const auto expect_empty = [] {
        EXPECT_TRUE(PlayZone::data().empty());
        EXPECT_TRUE(PlayZone::rects().empty());
        EXPECT_TRUE(PlayZone::tile_rect().empty());
        EXPECT_EQ(PlayZone::tile_count(), 0);
        EXPECT_TRUE(PlayZone::holes().empty());
        EXPECT_FALSE(PlayZone::has_tile(0, 0));
        EXPECT_FALSE(PlayZone::in_hole_world({0.0, 0.0}));
        EXPECT_EQ(PlayZone::reach_m(), 0.0);
        EXPECT_TRUE(PlayZone::sample_tiles(5).empty());
    };
    expect_empty();
    // A missing file is no error and leaves the log empty.
    EXPECT_TRUE(logged.empty());
    // Valid JSON, but an array where an object is needed.
    write("zone.json", "[1, 2]");
    expect_empty();
    write("zone.json", "{ pas du json");
    expect_empty();
    EXPECT_FALSE(logged.empty());
    // Still empty, so the file is read again.
    write("zone.json", zone(rect(10, 20, 12, 21)).dump());
    EXPECT_EQ(PlayZone::tile_count(), 6);
    // Once read, it stays.
    write("zone.json", zone(rect(0, 0, 0, 0)).dump());
    EXPECT_EQ(PlayZone::tile_count(), 6);
    // Only clear() makes the changed file count: the answer goes from the 6 tiles read first to
    // the single tile written since.
    PlayZone::clear();
    EXPECT_EQ(PlayZone::tile_count(), 1);
}

TEST_F(PlayZoneTest, ReproducerZonesAreRefusedWithAWarning) {
    // The first warning names the file by its full path, so it is put together from the fixture's
    // data folder at run time.
    const struct {
        const char* what;
        std::string text;
        std::string warning;
    } cases[] = {
        // 200 KB of nested arrays: copying the parsed file once overflowed the stack.
        {"nested too deeply", test_support::unpacked_reproducer("support/reproducers/deep_nesting.json.gz"),
         "PlayZone : " + (data / "zone.json").string() + " illisible (imbrication trop profonde)"},
        // 1,000 single tiles on a diagonal: seconds of work for the union, as much per tiles().
        {"too many rectangles", test_support::unpacked_reproducer("src/systems/reproducers/zone_diagonal_1000.json.gz"),
         "PlayZone : zone de 1000 rectangles refusée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayZone::clear();
        write("zone.json", c.text);
        // Emptied just before the query, so that front() is the first message this case's file
        // causes.
        logged.clear();
        EXPECT_EQ(PlayZone::tile_count(), 0);
        EXPECT_TRUE(PlayZone::tiles().empty());
        EXPECT_TRUE(PlayZone::holes().empty());
        // An unreadable file is read again at each use, so it may say so more than once.
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.front(), c.warning);
    }
}

TEST_F(PlayZoneTest, AReferencePointOffTheMapIsRefusedAndNoPointFallsInAHole) {
    // A latitude of 95°: tile positions came out NaN and were cast to whole tiles.
    write("zone.json", test_support::reproducer("src/systems/reproducers/zone_reference_off_map.json"));
    EXPECT_EQ(PlayZone::reference_gps(), glm::dvec2(0.0, 0.0));
    // Comparing the whole list also proves that the warning comes only once, although several
    // queries follow from the same file.
    EXPECT_EQ(logged, std::vector<std::string>{"PlayZone : point de référence (-1.558, 95) hors de la carte, (0, 0) utilisé"});
    // The rectangles are kept, with their hole.
    EXPECT_EQ(PlayZone::tile_count(), 6);
    EXPECT_EQ(PlayZone::holes(), (std::vector<TileRect>{{32480, 22991, 3, 1}}));
    // Converting NaN or a value out of range to an integer is undefined in C++, so such points
    // have to be turned away before a tile number is made from them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const glm::dvec2 xz : {glm::dvec2(nan, 0.0), glm::dvec2(0.0, nan), glm::dvec2(inf, inf), glm::dvec2(-1e300, 1e300)}) {
        EXPECT_FALSE(PlayZone::in_hole_world(xz)) << xz.x << ", " << xz.y;
    }
    // The hole is still found from the reference used, (0, 0): tile (32768, 32768).
    const glm::dvec2 hole_centre = (glm::dvec2(32481.5, 22991.5) - glm::dvec2(32768.0, 32768.0)) * TILE_SIZE;
    EXPECT_TRUE(PlayZone::in_hole_world(hole_centre));

    // Longitudes of exactly ±180 are kept, and the latitude limit lies between 85.05 and 85.06. A
    // refused point loses both coordinates: (0, -85.06) becomes (0, 0).
    const struct {
        double lon;
        double lat;
        bool kept;
    } references[] = {{180.0, 85.05, true}, {-180.0, -85.05, true}, {180.5, 0.0, false}, {0.0, -85.06, false},
                      {1e300, 0.0, false}};
    for (const auto& r : references) {
        PlayZone::set_data(zone(rect(0, 0, 0, 0), Json::array(), {r.lon, r.lat}));
        EXPECT_EQ(PlayZone::reference_gps(), r.kept ? glm::dvec2(r.lon, r.lat) : glm::dvec2(0.0, 0.0)) << r.lon << ", " << r.lat;
    }
}

TEST_F(PlayZoneTest, BoundsOffTheTileGridLeaveTheirRectangleOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Tile numbers run from 0 to 65535, so -1 and 65536 are the first values off either end. NaN
    // can only come in through set_data, as JSON text has no way to write it.
    for (const double bad : {-1.0, 65536.0, 1e300, -1e300, nan}) {
        SCOPED_TRACE(bad);
        Json off = rect(3, 3, 3, 3);
        off["max_y"] = bad;
        PlayZone::set_data(zone(rect(0, 0, 1, 0), {off, rect(0, 65535, 0, 65535)}));
        // The log is emptied after set_data and still holds the warning below, so the rectangles
        // are checked at the first query and not when the data is set.
        logged.clear();
        EXPECT_EQ(PlayZone::rects(), (std::vector<TileRect>{{0, 0, 2, 1}, {0, 65535, 1, 1}}));
        EXPECT_EQ(logged, std::vector<std::string>{"PlayZone : rectangle hors de la grille des tuiles ignoré"});
    }
}

TEST_F(PlayZoneTest, TheLargestDiagonalAcceptedIsWorkedOut) {
    // 256 single tiles on a diagonal: the most rectangles a zone may have.
    Json extra = Json::array();
    // Starts at 1 because the main rectangle is the diagonal's first tile, which makes 256 in all.
    // With no two rows alike, no holes merge: 254 middle rows give two each and the end rows one
    // each, 510 together.
    for (int i = 1; i < 256; ++i) extra.push_back(rect(100 + i, 200 + i, 100 + i, 200 + i));
    PlayZone::set_data(zone(rect(100, 200, 100, 200), extra));
    EXPECT_EQ(PlayZone::tile_rect(), (TileRect{100, 200, 256, 256}));
    EXPECT_EQ(PlayZone::tile_count(), 256);
    const std::vector<glm::ivec2> tiles = PlayZone::tiles();
    ASSERT_EQ(tiles.size(), 256U);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(tiles[static_cast<size_t>(i)], glm::ivec2(100 + i, 200 + i));
    // Each row leaves a run west and east of its tile; the first and the last only one.
    EXPECT_EQ(PlayZone::holes().size(), 510U);
    EXPECT_FALSE(PlayZone::has_tile(101, 200));
    EXPECT_TRUE(logged.empty());

    // One more makes 257, the main rectangle included. The zone is then refused whole rather than
    // cut down to the limit, so its count is 0.
    extra.push_back(rect(400, 500, 400, 500));
    PlayZone::set_data(zone(rect(100, 200, 100, 200), extra));
    EXPECT_EQ(PlayZone::tile_count(), 0);
    EXPECT_EQ(logged, std::vector<std::string>{"PlayZone : zone de 257 rectangles refusée"});
}

TEST_F(PlayZoneTest, WorkersFillTheZoneOnce) {
    write("zone.json", zone(rect(0, 0, 3, 0), {rect(0, 2, 3, 2), rect(0, 1, 0, 1)}).dump());
    // Sized before the threads start: each worker writes its own slot, so the vector never
    // reallocates and needs no lock.
    std::vector<const std::vector<TileRect>*> seen(8, nullptr);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop changes it while the workers run. The
        // zone is still unread here, so the workers race to be the first to fill it.
        workers.emplace_back([&seen, i] {
            (void)PlayZone::has_tile(1, 1);
            seen[i] = &PlayZone::holes();
        });
    }
    for (std::thread& t : workers) t.join();
    for (const auto* holes : seen) {
        // Equal addresses show that all workers got the one stored list, and that it was not
        // replaced after a reference to it was handed out.
        EXPECT_EQ(holes, seen.front());
        EXPECT_EQ(holes->size(), 1u);
    }
}

}  // namespace
}  // namespace game
