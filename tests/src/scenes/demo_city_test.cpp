/*
 * Loads the generated demo city through the game's static readers and checks place, rules, play
 * zone and terrain against known values. Those readers and the command-line arguments are shared
 * by the whole process, so they are reset before loading and again at the end. The values are read
 * first, while a log sink collects warnings, and compared afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/world/lieu.h"

using namespace game;

// The generated demo city, read back by the game's own readers.
TEST(DemoCity, TheGameReadsThePlaceTheZoneAndTheHeightmap) {
    if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/terrain/processed")) GTEST_SKIP() << "demo city not generated";
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
    engine::os::Folders::reset();
    Lieu::clear();
    PlayZone::clear();
    TerrainManager::clear();
    std::vector<std::string> warnings;
    // Everything above info level is kept, so a reader that falls back with a mere warning still
    // fails the test.
    engine::log::set_sink([&](engine::log::Level level, bool, std::string_view line) {
        if (level != engine::log::Level::info) warnings.emplace_back(line);
    });
    TerrainManager::start();
    const glm::dvec2 repere = Lieu::repere_gps();
    const glm::dvec2 depart = Lieu::depart_gps();
    const int zone_tiles = PlayZone::tile_count();
    const glm::dvec2 start_tile = engine::map::lonlat_to_tile(depart.x, depart.y);
    // World coordinates are measured from this reference, so it has to be set before any position
    // is converted.
    TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
    const glm::dvec2 start_xz = TerrainManager::gps_to_world(depart.x, depart.y);
    // The converted position is two-dimensional: its `y` is the world's z.
    const double start_height = TerrainManager::get_height_at({start_xz.x, 0.0, start_xz.y});
    const engine::io::Json bus_minutes = Lieu::regle("transports.intervalle_min.bus");
    // Each lookup has a default, so a missing key ends in the array check below.
    const engine::io::Json tram_stops =
        Lieu::liste("transports.json").value("tram", engine::io::Json::object()).value("arrets_centre", engine::io::Json());
    // The sink refers to the local `warnings`, so it is removed before the first ASSERT, which
    // could leave the test early.
    engine::log::clear_sink();

    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
    EXPECT_EQ(Lieu::identifiant(), "nantes");
    EXPECT_EQ(bus_minutes, 10) << "the place's own rule wins over the shared rule file";
    ASSERT_TRUE(tram_stops.is_array());
    EXPECT_NE(std::find(tram_stops.begin(), tram_stops.end(), "Commerce"), tram_stops.end());
    EXPECT_TRUE(TerrainManager::is_loaded());
    EXPECT_EQ(zone_tiles, 270);
    // Tile coordinates are fractional; the cast cuts them down to the tile that contains the start
    // point.
    EXPECT_TRUE(PlayZone::has_tile(static_cast<int>(start_tile.x), static_cast<int>(start_tile.y)));
    // By the Loire the ground stands a few metres above the heightmap's zero.
    EXPECT_GT(start_height, 2.0);
    EXPECT_LT(start_height, 30.0);
    // The reference point is the world origin.
    const glm::dvec2 origin = TerrainManager::gps_to_world(repere.x, repere.y);
    EXPECT_NEAR(origin.x, 0.0, 1e-6);
    EXPECT_NEAR(origin.y, 0.0, 1e-6);

    engine::os::UserArgs::set_current(engine::os::UserArgs());
    engine::os::Folders::reset();
    Lieu::clear();
    PlayZone::clear();
    TerrainManager::clear();
}
