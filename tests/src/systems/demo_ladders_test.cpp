// The demo city's quay ladders read through the game's own services: the swimmer dropped in
// the Loire off the quai de la Fosse has a ladder close by.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/play_zone.h"
#include "src/systems/quay_ladders.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "src/world/lieu.h"

namespace game {
namespace {

// Runs the ladder tables on the generated demo folder, with the water map they are placed by, and
// skips the tests when that folder is absent.
class DemoLadders : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/hydro/water.json")) GTEST_SKIP() << "demo city not generated";
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::clear();
        PlayZone::clear();
        TerrainManager::start();
        const glm::dvec2 repere = Lieu::repere_gps();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        zones_ = std::make_unique<WaterZones>();
        // The ladders need water to stand against, so the map is handed over before the first call
        // to all.
        QuayLadders::use_water(zones_->shared_map());
    }
    void TearDown() override {
        // The water is taken back while zones_ is still alive, as the member is destroyed only
        // after TearDown. After a skipped SetUp there is none to take back.
        QuayLadders::use_water(nullptr);
        TerrainManager::clear();
        PlayZone::clear();
        engine::log::clear_sink();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }
    std::unique_ptr<WaterZones> zones_;
};

TEST_F(DemoLadders, TheFosseDropPointHasALadderWithin50Metres) {
    const LadderMap& map = QuayLadders::all();
    ASSERT_FALSE(map.ladders.empty());
    // Longitude comes first. The result is a plan position whose y is the world's z, which is why
    // it is compared with point.z below.
    const glm::dvec2 drop = TerrainManager::gps_to_world(-1.565, 47.2089);
    const QuayAccess* fosse = nullptr;
    double nearest = 1e9;
    for (const QuayAccess& l : map.ladders) {
        if (l.name == "Échelle du quai de la Fosse") fosse = &l;
        // The distance is measured in plan, so the height of the quay above the water does not
        // count.
        nearest = std::min(nearest, std::hypot(l.point.x - drop.x, l.point.z - drop.y));
    }
    EXPECT_LE(nearest, 50.0);
    ASSERT_NE(fosse, nullptr);
    // World z grows southwards, so a positive z means that the normal points from the quay to the
    // river.
    EXPECT_GT(fosse->normal.z, 0.5) << "the water lies south of the quai de la Fosse";
    // The small allowance lets a ladder exactly 0.3 m above the water level pass the strict
    // comparison.
    EXPECT_GT(fosse->top, fosse->level + 0.3 - 1e-9);
}

}  // namespace
}  // namespace game
