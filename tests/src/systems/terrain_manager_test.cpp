/*
 * Checks TerrainManager from files to heights: the tests write metadata and raw samples into a
 * data folder, load them, then ask for the ground by longitude and latitude, by world position or
 * by row. Sample values encode their own column and row, so a lookup in the wrong place shows up
 * in the height. The reference position, heightmap and ramp source belong to the class and would
 * outlast a test, which is why the fixture clears them before and after. World positions depend on
 * the reference position, so it is set before heights on the grid are asked for.
 */
#include "src/systems/terrain_manager.h"

#include <cmath>
#include <functional>

#include "engine/core/format.h"
#include "engine/map/map_coords.h"
#include "tests/support/data_folder_fixture.h"

namespace fs = std::filesystem;

namespace game {
namespace {

using engine::map::TILE_SIZE;

// A 4 × 3 grid over 0.1° × 0.06° south-west of Nantes; sample (i, j) is 11 + i + 10 j metres.
constexpr double MIN_LON = -1.60, MAX_LON = -1.50, MIN_LAT = 47.18, MAX_LAT = 47.24;
// Unequal sides, so that swapping columns and rows cannot go unnoticed.
constexpr int W = 4, H = 3;
// The reference point, which becomes the world origin; it lies inside the box above.
constexpr glm::dvec2 REPERE{-1.5536, 47.2184};

// Row 0 is the northern one. Heights run from 11 at (0, 0) to 11 + 3 + 20 = 34 at (3, 2).
double grid_height(int i, int j) { return 11.0 + i + 10.0 * j; }

// A ramp 50 m high over every point east of the world origin.
double east_ramp(glm::dvec2 xz) { return xz.x > 0.0 ? 50.0 : std::nan(""); }

// Writes heightmap files piece by piece, so that a test can leave one out, cut it short or give it
// a description that does not match. `dir_` is the heightmap folder inside the data folder.
class TerrainManagerTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        TerrainManager::clear();
        dir_ = data / TerrainManager::HEIGHTMAP_DIR;
    }
    void TearDown() override {
        TerrainManager::clear();
        DataFolderTest::TearDown();
    }

    void write_metadata(int r, const std::string& json) const {
        write(fs::path(TerrainManager::HEIGHTMAP_DIR) / engine::format("heightmap_%dm_metadata.json", r), json);
    }
    // The elevations span 65.535 m, which makes one step of a 16-bit sample worth exactly 1 mm;
    // write_samples() relies on this. Two decimals are enough to print the box corners without
    // loss, so tests may compare them for equality.
    void write_grid_metadata(int r) const {
        write_metadata(r, engine::format(R"({"width": %d, "height": %d, "resolution_m": %d,
            "min_elevation": 10.0, "max_elevation": 75.535,
            "bbox": {"min_lon": %.2f, "max_lon": %.2f, "min_lat": %.2f, "max_lat": %.2f}})",
                                         W, H, r, MIN_LON, MAX_LON, MIN_LAT, MAX_LAT));
    }
    // The grid's samples (factor 0.001 m per unit), `extra` bytes more or fewer than W × H × 2.
    void write_samples(const std::string& name, int extra = 0, int offset_m = 0) const {
        std::string bytes;
        // Rows go from north to south and columns from west to east, the order in which the loader
        // reads them.
        for (int j = 0; j < H; ++j) {
            for (int i = 0; i < W; ++i) {
                // The reverse of the loader's scaling: 11 m is stored as (11 - 10) × 1000 = 1000.
                // Rounding matters, as a product just under a whole number would otherwise lose a
                // millimetre.
                const int raw = static_cast<int>(std::lround((grid_height(i, j) + offset_m - 10.0) * 1000.0));
                // Low byte first: 1000 is 0x03E8, written as E8 then 03.
                bytes.push_back(static_cast<char>(raw & 0xFF));
                bytes.push_back(static_cast<char>(raw >> 8));
            }
        }
        // A negative `extra` cuts the end off. The max() below then appends nothing, where
        // converting the negative number to size_t would ask for an enormous string.
        if (extra < 0) bytes.resize(bytes.size() - static_cast<size_t>(-extra));
        bytes.append(static_cast<size_t>(std::max(extra, 0)), '\x7f');
        write(fs::path(TerrainManager::HEIGHTMAP_DIR) / name, bytes);
    }
    // The usual starting point: a valid 25 m grid, the reference position set and the log emptied,
    // so that a test sees its own lines only. A failed ASSERT leaves this helper but not the test
    // that called it.
    void load_grid() {
        write_grid_metadata(25);
        write_samples("heightmap_25m.raw");
        ASSERT_TRUE(TerrainManager::load_heightmap(dir_));
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(REPERE.x, REPERE.y));
        logged.clear();
    }
    [[nodiscard]] static double world_height(double lon, double lat) {
        // gps_to_world() returns world x and z in a two-part vector, so `xz.y` is z. The height of
        // 123 given to the query must have no effect on the answer.
        const glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
        return TerrainManager::get_height_at({xz.x, 123.0, xz.y});
    }

    fs::path dir_;
};

TEST_F(TerrainManagerTest, GpsRoundTripsAtTheLatitudeOfNantes) {
    const glm::dvec2 ref = engine::map::lonlat_to_tile(REPERE.x, REPERE.y);
    TerrainManager::set_reference_position(ref);
    // Comparing the whole log also proves that nothing else was said before this line.
    EXPECT_EQ(logged, std::vector<std::string>{engine::format(
                          "TerrainManager: Position de référence = (%.6f, %.6f)", ref.x, ref.y)});
    EXPECT_EQ(TerrainManager::reference_position(), ref);
    const glm::dvec2 origin = TerrainManager::gps_to_world(REPERE.x, REPERE.y);
    EXPECT_NEAR(origin.x, 0.0, 1e-6);
    EXPECT_NEAR(origin.y, 0.0, 1e-6);
    // No heightmap is loaded here: the conversion needs the reference position alone. A tolerance
    // of 1e-10 degrees is about a hundredth of a millimetre on the ground.
    for (const glm::dvec2 p : {glm::dvec2{-1.5580, 47.2130}, {-1.60, 47.17}, {-1.45, 47.28}, {-1.5536, 47.2184}}) {
        const glm::dvec2 back = TerrainManager::world_to_gps(TerrainManager::gps_to_world(p.x, p.y));
        EXPECT_NEAR(back.x, p.x, 1e-10);
        EXPECT_NEAR(back.y, p.y, 1e-10);
    }
    // One tile north is one tile size less in z; east is +x, north is -z.
    const glm::dvec2 north = engine::map::tile_to_lonlat(ref - glm::dvec2(0.0, 1.0));
    EXPECT_NEAR(TerrainManager::gps_to_world(north.x, north.y).y, -TILE_SIZE, 1e-6);
    EXPECT_GT(TerrainManager::gps_to_world(REPERE.x + 0.01, REPERE.y).x, 0.0);
    // A hundredth of a degree of latitude is about 1112 m; the margin allows for the projection's
    // own scale.
    EXPECT_NEAR(TerrainManager::gps_to_world(REPERE.x, REPERE.y + 0.01).y, -1112.0, 6.0);
}

TEST_F(TerrainManagerTest, HeightsAreBilinearInsideTheBoxAndNoneOutside) {
    load_grid();
    struct Case {
        const char* what;
        double lon, lat, height;
    };
    // The steps divide by W and H, not by W - 1 and H - 1: sample (i, j) stands i steps from the
    // west edge and j from the north edge. With steps of 0.025° and 0.02°, the last column is
    // therefore one step inside the east edge.
    const double step_lon = (MAX_LON - MIN_LON) / W, step_lat = (MAX_LAT - MIN_LAT) / H;
    // Between samples, column 1.5 and row 0.5 give 11 + 1.5 + 5 = 17.5. Column 3.5 has no
    // neighbour to the east and keeps column 3, which is 14. The edges belong to the box, but
    // 1e-7° beyond them the height is 0.
    const std::vector<Case> cases = {
        {"sample (1, 1)", MIN_LON + step_lon, MAX_LAT - step_lat, grid_height(1, 1)},
        {"between four samples", MIN_LON + 1.5 * step_lon, MAX_LAT - 0.5 * step_lat, 17.5},
        {"north-west corner", MIN_LON, MAX_LAT, grid_height(0, 0)},
        {"east edge takes the last column", MAX_LON, MAX_LAT, grid_height(W - 1, 0)},
        {"south edge takes the last row", MIN_LON, MIN_LAT, grid_height(0, H - 1)},
        {"south-east corner", MAX_LON, MIN_LAT, grid_height(W - 1, H - 1)},
        {"past the last column inside the box", MIN_LON + 3.5 * step_lon, MAX_LAT, grid_height(W - 1, 0)},
        {"just west of the box", MIN_LON - 1e-7, MAX_LAT - step_lat, 0.0},
        {"just north of the box", MIN_LON + step_lon, MAX_LAT + 1e-7, 0.0},
    };
    // The three ways of asking must agree. No ramp source is set, so the land height equals the
    // full height.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(TerrainManager::get_height_at_gps(c.lon, c.lat), c.height, 1e-6);
        EXPECT_NEAR(world_height(c.lon, c.lat), c.height, 1e-6);
        const glm::dvec2 xz = TerrainManager::gps_to_world(c.lon, c.lat);
        EXPECT_NEAR(TerrainManager::land_height_at({xz.x, 0.0, xz.y}), c.height, 1e-6);
    }
}

TEST_F(TerrainManagerTest, RampsRaiseTheGroundWhereTheyCoverIt) {
    // A NaN from the source means that no ramp covers the point, and the land height is used
    // instead.
    TerrainManager::set_ramp_height_source(east_ramp);
    // Without a heightmap the land is 0 everywhere, but ramps still count.
    EXPECT_EQ(TerrainManager::get_height_at({10.0, 0.0, 0.0}), 50.0);
    EXPECT_EQ(TerrainManager::get_height_at({-10.0, 0.0, 0.0}), 0.0);
    EXPECT_EQ(TerrainManager::land_height_at({10.0, 0.0, 0.0}), 0.0);
    // Asked by longitude, a point without heightmap data is 0 even where a ramp stands, unlike the
    // query by world position.
    EXPECT_EQ(TerrainManager::get_height_at_gps(REPERE.x + 0.01, REPERE.y), 0.0);

    load_grid();
    const glm::dvec2 east = TerrainManager::gps_to_world(REPERE.x + 0.01, REPERE.y);
    const glm::dvec2 west = TerrainManager::gps_to_world(REPERE.x - 0.01, REPERE.y);
    // The ramp's 50 m is above the highest sample, 34 m, so this value can come from nowhere else.
    EXPECT_EQ(TerrainManager::get_height_at({east.x, 0.0, east.y}), 50.0);
    EXPECT_EQ(TerrainManager::get_height_at_gps(REPERE.x + 0.01, REPERE.y), 50.0);
    EXPECT_LT(TerrainManager::land_height_at({east.x, 0.0, east.y}), 50.0);
    // A tolerance of 0 asks for exact equality: off the ramp, the land height must pass through
    // unchanged.
    EXPECT_NEAR(TerrainManager::get_height_at({west.x, 0.0, west.y}),
                TerrainManager::land_height_at({west.x, 0.0, west.y}), 0.0);
    // The lowest sample is 11 m, so more than 10 shows that the heightmap was read.
    EXPECT_GT(TerrainManager::get_height_at({west.x, 0.0, west.y}), 10.0);
    // East of the box the land is 0: the ramp still stands in the world, not by longitude.
    const glm::dvec2 outside = TerrainManager::gps_to_world(MAX_LON + 0.01, REPERE.y);
    EXPECT_EQ(TerrainManager::get_height_at({outside.x, 0.0, outside.y}), 50.0);
    EXPECT_EQ(TerrainManager::get_height_at_gps(MAX_LON + 0.01, REPERE.y), 0.0);
}

TEST_F(TerrainManagerTest, RowsAgreeWithSinglePoints) {
    load_grid();
    TerrainManager::set_ramp_height_source(east_ramp);
    // Two rows inside the box, one on its south edge and one north of it.
    for (const double lat : {47.23, 47.2184, MIN_LAT, 47.25}) {
        const double z = TerrainManager::gps_to_world(REPERE.x, lat).y;
        std::vector<float> xs;
        // Runs from -1.62 to about -1.49, so the row begins west of the box and ends east of it,
        // crossing the start of the ramp at x = 0.
        for (double lon = MIN_LON - 0.02; lon <= MAX_LON + 0.02; lon += 0.013) {
            xs.push_back(static_cast<float>(TerrainManager::gps_to_world(lon, lat).x));
        }
        const std::vector<double> row = TerrainManager::heights_on_row(xs, z);
        ASSERT_EQ(row.size(), xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            // The single query takes the same narrowed float as the row did; the unrounded x would
            // be a slightly different point.
            EXPECT_DOUBLE_EQ(row[i], TerrainManager::get_height_at({xs[i], 0.0, z})) << "lat " << lat << " x " << xs[i];
        }
    }
    EXPECT_TRUE(TerrainManager::heights_on_row({}, 0.0).empty());
}

TEST_F(TerrainManagerTest, FinestUsableResolutionWinsAndTheLandVariantFirst) {
    // `logged` is the complete list of expected lines in order, so an extra attempt at another
    // resolution would fail the case.
    struct Case {
        const char* what;
        std::function<void()> files;
        std::string path;  // file name loaded
        std::vector<std::string> logged;
    };
    const std::string expected_bytes = std::to_string(W * H * 2);
    const std::vector<Case> cases = {
        {"finest first",
         [this] {
             write_grid_metadata(10);
             write_samples("heightmap_10m.raw");
             write_grid_metadata(50);
             write_samples("heightmap_50m.raw");
         },
         "heightmap_10m.raw", {"TerrainManager: Heightmap 10m chargée (4x3)"}},
        {"land beats plain",
         [this] {
             write_grid_metadata(5);
             write_samples("heightmap_5m.raw");
             // Raised by 1 m, which lets the check after the loop tell the two variants apart by
             // height.
             write_samples("heightmap_5m_land.raw", 0, 1);
         },
         "heightmap_5m_land.raw", {"TerrainManager: Heightmap 5m chargée (4x3)"}},
        {"one byte short and one byte too many are refused",
         [this] {
             // The files hold 23 and 25 bytes where 4 × 3 × 2 = 24 are expected. A refusal is
             // logged and the search goes on to the next resolution.
             write_grid_metadata(5);
             write_samples("heightmap_5m.raw", -1);
             write_grid_metadata(10);
             write_samples("heightmap_10m.raw", 1);
             write_grid_metadata(25);
             write_samples("heightmap_25m.raw");
         },
         "heightmap_25m.raw",
         {"TerrainManager: Taille fichier incorrecte: " + std::to_string(W * H * 2 - 1) + " (attendu " +
              expected_bytes + ")",
          "TerrainManager: Taille fichier incorrecte: " + std::to_string(W * H * 2 + 1) + " (attendu " +
              expected_bytes + ")",
          "TerrainManager: Heightmap 25m chargée (4x3)"}},
        {"metadata without samples is skipped",
         [this] {
             // A description with no samples file beside it is passed over without a line in the
             // log.
             write_grid_metadata(5);
             write_grid_metadata(25);
             write_samples("heightmap_25m.raw");
         },
         "heightmap_25m.raw", {"TerrainManager: Heightmap 25m chargée (4x3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The files are replaced but the manager is not cleared, so a load must also take the
        // place of the previous case's heightmap.
        fs::remove_all(dir_);
        c.files();
        logged.clear();
        EXPECT_TRUE(TerrainManager::load_heightmap(dir_));
        EXPECT_EQ(TerrainManager::heightmap_path(), dir_ / c.path);
        EXPECT_EQ(logged, c.logged);
    }
    // The land variant holds the grid raised by 1 m.
    fs::remove_all(dir_);
    write_grid_metadata(5);
    write_samples("heightmap_5m.raw");
    write_samples("heightmap_5m_land.raw", 0, 1);
    ASSERT_TRUE(TerrainManager::load_heightmap(dir_));
    EXPECT_NEAR(TerrainManager::get_height_at_gps(MIN_LON, MAX_LAT), grid_height(0, 0) + 1.0, 1e-6);
}

TEST_F(TerrainManagerTest, AMetadataFileThatLoadedStaysForTheNextResolution) {
    write_grid_metadata(5);
    // 22 bytes instead of 24: the description is accepted, then the samples are refused.
    write_samples("heightmap_5m.raw", -2);
    // The 10 m metadata gives its sizes but no box and no elevations: those of the 5 m file are kept.
    write_metadata(10, engine::format(R"({"width": %d, "height": %d, "resolution_m": 10})", W, H));
    write_samples("heightmap_10m.raw");
    ASSERT_TRUE(TerrainManager::load_heightmap(dir_));
    EXPECT_EQ(TerrainManager::heightmap_width(), W);
    EXPECT_EQ(TerrainManager::bbox().max_lat, MAX_LAT);
    // Gives 34 m only if the samples are scaled with the elevations kept from the 5 m file.
    EXPECT_NEAR(TerrainManager::get_height_at_gps(MAX_LON, MIN_LAT), grid_height(W - 1, H - 1), 1e-6);
    const engine::io::Json stats = TerrainManager::get_stats();
    EXPECT_EQ(stats["loaded"], true);
    EXPECT_EQ(stats["width"], W);
    EXPECT_EQ(stats["height"], H);
    // The resolution comes from the 10 m file, while the elevation and box below come from the 5 m
    // one.
    EXPECT_EQ(stats["resolution_m"], 10.0);
    EXPECT_EQ(stats["max_elevation"], 75.535);
    EXPECT_EQ(stats["bbox"]["min_lon"], MIN_LON);
}

// A description that does not give the grid's own sizes, or gives sizes the samples file does
// not hold, would read the city's heights from the wrong samples: it is refused with a word,
// and without any other heightmap the ground stays flat.
TEST_F(TerrainManagerTest, ADescriptionThatDoesNotFitItsSamplesIsRefused) {
    struct Case {
        const char* what;
        std::string metadata;
        std::string warning;
    };
    const fs::path meta = dir_ / "heightmap_5m_metadata.json";
    const std::string box = engine::format(R"("bbox": {"min_lon": %.2f, "max_lon": %.2f, "min_lat": %.2f, "max_lat": %.2f})",
                                           MIN_LON, MAX_LON, MIN_LAT, MAX_LAT);
    const std::string no_sizes = "TerrainManager : " + meta.string() + " sans « width » et « height » valables, ignoré";
    // The samples file holds 24 bytes in every case. Sizes given as text or as a fraction are
    // refused, not converted; a width of 5 is well formed but calls for 5 × 3 × 2 = 30 bytes.
    const std::vector<Case> cases = {
        {"no sizes at all", "{" + box + "}", no_sizes},
        {"no height", R"({"width": 4, )" + box + "}", no_sizes},
        {"a size in text", R"({"width": "4", "height": 3, )" + box + "}", no_sizes},
        {"a fractional size", R"({"width": 4.5, "height": 3, )" + box + "}", no_sizes},
        {"sizes of another grid", R"({"width": 5, "height": 3, )" + box + "}",
         "TerrainManager: Taille fichier incorrecte: 24 (attendu 30)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        write_metadata(5, c.metadata);
        write_samples("heightmap_5m.raw");
        logged.clear();
        EXPECT_FALSE(TerrainManager::load_heightmap(dir_));
        // The warning for the file, then the two closing lines for a folder without a usable
        // heightmap.
        ASSERT_EQ(logged.size(), 3u);
        EXPECT_EQ(logged[0], c.warning);
        EXPECT_TRUE(logged[1].starts_with("TerrainManager: Aucune heightmap trouvée dans ")) << logged[1];
        EXPECT_FALSE(TerrainManager::is_loaded());
        EXPECT_EQ(TerrainManager::get_height_at_gps(-1.55, 47.21), 0.0);
    }
    // A refused description lends nothing to the next resolution: its box is not kept.
    fs::remove_all(dir_);
    // This box comes without sizes, so the description itself is refused. That differs from a
    // valid description whose samples fail, which does leave its box behind.
    write_metadata(5, R"({"bbox": {"min_lon": 1.0, "max_lon": 2.0, "min_lat": 3.0, "max_lat": 4.0}})");
    write_samples("heightmap_5m.raw");
    write_metadata(10, engine::format(R"({"width": %d, "height": %d})", W, H));
    write_samples("heightmap_10m.raw");
    ASSERT_TRUE(TerrainManager::load_heightmap(dir_));
    EXPECT_EQ(TerrainManager::bbox().min_lon, HeightmapBox{}.min_lon);
}

TEST_F(TerrainManagerTest, NoUsableHeightmapLeavesFlatGroundAndSaysWhatToRun) {
    write_metadata(5, "{ pas du json");
    write_samples("heightmap_5m.raw");
    // 600000 × 600000 × 2 is 720000000000 bytes, far beyond 32 bits; the exact figure in the
    // warning shows that the product did not overflow.
    write_metadata(25, R"({"width": 600000, "height": 600000})");
    write_samples("heightmap_25m.raw");
    EXPECT_FALSE(TerrainManager::load_heightmap(dir_));
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_TRUE(logged[0].starts_with("TerrainManager: Erreur parsing JSON: ")) << logged[0];
    EXPECT_EQ(logged[1], "TerrainManager: Taille fichier incorrecte: 24 (attendu 720000000000)");
    EXPECT_EQ(logged[2], "TerrainManager: Aucune heightmap trouvée dans " + dir_.string());
    EXPECT_EQ(logged[3], "TerrainManager: Exécuter brumaline-citygen (lancé par ./setup.sh) pour générer les données");
    EXPECT_FALSE(TerrainManager::is_loaded());
    EXPECT_TRUE(TerrainManager::heightmap_path().empty());
    EXPECT_EQ(TerrainManager::get_height_at_gps(-1.55, 47.21), 0.0);
    EXPECT_EQ(TerrainManager::get_stats()["loaded"], false);

    // start() looks in the data folder and falls back the same way.
    fs::remove_all(dir_);
    logged.clear();
    TerrainManager::start();
    EXPECT_FALSE(TerrainManager::is_loaded());
    EXPECT_EQ(logged.size(), 2u);
    // A start that found nothing does not prevent a later one from loading files that have since
    // appeared.
    write_grid_metadata(50);
    write_samples("heightmap_50m.raw");
    TerrainManager::start();
    EXPECT_TRUE(TerrainManager::is_loaded());
}

}  // namespace
}  // namespace game
