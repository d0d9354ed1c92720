#include <gtest/gtest.h>

#include "engine/map/map_coords.h"

using namespace engine::map;

TEST(MapCoords, TileNumbersOfNantesAndRoundTrips) {
    // Place du Commerce, worked out by hand from the Web-Mercator formulas: (32484.375, 22993.760).
    const glm::dvec2 t = lonlat_to_tile(-1.5580, 47.2130);
    EXPECT_NEAR(t.x, 32484.3748, 1e-3);
    EXPECT_NEAR(t.y, 22993.7604, 1e-3);
    for (const auto& [lon, lat] : {std::pair{-1.60, 47.17}, {-1.52, 47.23}, {0.0, 0.0}}) {
        const glm::dvec2 back = tile_to_lonlat(lonlat_to_tile(lon, lat));
        EXPECT_NEAR(back.x, lon, 1e-9);
        EXPECT_NEAR(back.y, lat, 1e-9);
    }
}

TEST(MapCoords, WorldMetresAreTrueMetresAtNantes) {
    const glm::dvec2 ref = lonlat_to_tile(-1.5536, 47.2184);
    // 0.01° of latitude is about 1112 m on the ground, going north is -z.
    const glm::dvec2 a = tile_to_world(lonlat_to_tile(-1.5536, 47.2184), ref);
    const glm::dvec2 b = tile_to_world(lonlat_to_tile(-1.5536, 47.2284), ref);
    EXPECT_NEAR(a.x, 0.0, 1e-9);
    EXPECT_NEAR(b.y - a.y, -1112.0, 6.0);
    // One tile north is one tile size less in z.
    EXPECT_NEAR(tile_to_world(ref - glm::dvec2(0, 1), ref).y, -TILE_SIZE, 1e-9);
    EXPECT_NEAR(world_to_tile(tile_to_world(ref + glm::dvec2(0.3, -2.2), ref), ref).y, ref.y - 2.2, 1e-9);
}
