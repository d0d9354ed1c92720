/*
 * Tests whether a point, or the side of a car, lies off the carriageway. The probe is built from
 * road lines with widths, given directly or taken from a map tile, and then answers queries by
 * position. Positions are in metres on the ground plane, and the cases sit close to the road edge,
 * where the answer changes.
 */
#include "src/vehicles/scenarios/kerb_probe.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/map/tile_data.h"

namespace game {
namespace {

// An 8 m street along x from (10, 50) to (90, 50), turning south at (90, 50) to (90, 120).
std::vector<KerbRoad> corner_street() { return {KerbRoad{{{10, 50}, {90, 50}, {90, 120}}, 8.0F}, KerbRoad{{{5, 5}}, 20.0F}}; }

TEST(KerbProbe, PointsOnTheCarriagewayUpToTheEdgeTolerance) {
    const KerbProbe probe(corner_street());
    EXPECT_EQ(probe.lane_count(), 1);   // a road of one point is no lane
    struct Case {
        glm::vec2 q;
        bool on;
    };
    // The street reaches 4 m from its centre line. 4.04 m still counts as on the road and 4.1 m
    // does not. The point (5, 5) lies right on the one-point road, which gives no surface.
    for (const Case& c : {Case{{50, 50}, true}, Case{{50, 54.04F}, true}, Case{{50, 45.96F}, true}, Case{{50, 54.1F}, false},
                          Case{{90, 100}, true}, Case{{94.2F, 100}, false}, Case{{5, 5}, false}, Case{{-500, 3}, false}}) {
        EXPECT_EQ(probe.on_road(c.q), c.on) << c.q.x << ", " << c.q.y;
    }
}

TEST(KerbProbe, AFlankOffTheRoadIsFoundOnEitherSide) {
    const KerbProbe probe(corner_street());
    struct Case {
        glm::vec2 c, d;
        bool off;
    };
    // The centre is on the road in each case; what differs is how far the flank reaches. At 2.5 m
    // off the centre line both flanks are still on, at 3.3 m one is over the edge. A zero
    // direction has no flank and must answer false.
    for (const Case& c : {Case{{50, 50}, {1, 0}, false}, Case{{50, 52.5F}, {1, 0}, false}, Case{{50, 53.3F}, {1, 0}, true},
                          Case{{50, 46.7F}, {-1, 0}, true}, Case{{90, 100}, {0, 1}, false}, Case{{50, 50}, {0, 1}, false},
                          Case{{50, 50}, {0, 0}, false}}) {
        EXPECT_EQ(probe.flank_off_road(c.c, c.d), c.off) << c.c.x << ", " << c.c.y;
    }
}

TEST(KerbProbe, ATileGivesOnlyItsCarriageways) {
    engine::map::TileData tile;
    engine::map::TileRoad street;
    street.width = 7.0F;
    street.points = {{0, 10}, {100, 10}};
    engine::map::TileRoad footway = street;
    // The copy keeps the 7 m width, so the kind alone keeps this road out of the probe.
    footway.kind = engine::map::RoadKind::footway;
    footway.points = {{0, 40}, {100, 40}};
    tile.roads = {street, footway};
    const KerbProbe probe = KerbProbe::from_tile(tile);
    EXPECT_TRUE(probe.on_road({50, 12}));
    // This point is on the footway's own centre line and 30 m from the street.
    EXPECT_FALSE(probe.on_road({50, 40}));
}

}  // namespace
}  // namespace game
