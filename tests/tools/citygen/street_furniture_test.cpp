// The street furniture the generator lays along a pavement.

#include "tools/citygen/street_furniture.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tools/citygen/geometry.h"
#include "tools/citygen/water_raster.h"

namespace citygen {
namespace {

// One demo tile crossed by a 300 m residential street whose pavements are lined with trees at
// every place the layer weighs, just where a bin or a hydrant would stand: the items have to
// move along between the trunks, or none is laid.
TEST(StreetFurniture, ItemsMoveAlongThePavementBetweenTheTrunksOfATreeLinedStreet) {
    CityModel city;
    city.zone = {32484, 22993, 32484, 22993};
    const double x0 = city.zone.min_x * TILE_SIZE_M + 50.0;
    const double z = (city.zone.min_y + 0.5) * TILE_SIZE_M;
    Road road;
    road.info.id = 42;
    road.info.kind = RoadKind::residential;
    road.info.width = 6.0F;
    road.info.flags = ROAD_LIT | ROAD_SIDEWALK_LEFT | ROAD_SIDEWALK_RIGHT;
    road.line = {{x0, z}, {x0 + 300.0, z}};
    road.trees = true;
    city.roads.push_back(road);
    constexpr double KERB = 3.0, TREE_DEPTH = 0.7, STEP = 7.0, END = 8.0;
    for (double s = END; s <= 300.0 - END; s += STEP) {
        for (const double side : {-1.0, 1.0}) city.trees.push_back({{x0 + s, z + side * (KERB + TREE_DEPTH)}});
    }
    const LonLat nw = to_lonlat({x0 - 100.0, z - 100.0}), se = to_lonlat({x0 + 400.0, z + 100.0});
    const WaterRaster water({}, RasterBox{nw.lon, se.lat, se.lon, nw.lat, 5.0});

    const std::optional<std::vector<StreetItem>> items = lay_street_furniture(city, water);
    ASSERT_TRUE(items.has_value());
    int along = 0;
    for (const StreetItem& it : *items) {
        const bool on_street = it.pos.x > x0 && it.pos.x < x0 + 300.0 && std::abs(it.pos.z - z) < 8.0;
        if (!on_street || it.kind == FurnitureKind::bollard || it.kind == FurnitureKind::bus_stop ||
            it.kind == FurnitureKind::shelter || it.kind == FurnitureKind::bicycle_parking ||
            it.kind == FurnitureKind::street_cabinet) {  // the cabinets stand at the back, behind the trunks
            continue;
        }
        ++along;
        for (const Tree& t : city.trees) EXPECT_GE((t.pos - it.pos).length(), 1.0) << static_cast<int>(it.kind);
    }
    // Left in its place, no bench, bin, hydrant, panel or column would fit between these trunks.
    EXPECT_GE(along, 2);
}

}  // namespace
}  // namespace citygen
