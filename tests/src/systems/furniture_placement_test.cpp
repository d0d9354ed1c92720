#include "src/systems/furniture_placement.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace game {
namespace {

using engine::map::TileBuilding;
using engine::map::TileData;
using engine::map::TileRoad;
using Item = FurniturePlacement::Item;

TileBuilding box(float x0, float z0, float x1, float z1) {
    TileBuilding b;
    b.rings = {{{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}};
    return b;
}

TileRoad road(std::vector<engine::map::TilePoint> points, float width, std::uint8_t flags = 0) {
    TileRoad r;
    r.points = std::move(points);
    r.width = width;
    r.flags = flags;
    return r;
}

// A street along z = 100 from x = 0 to 200, 8 m wide, and a building north of it.
TileData street() {
    TileData data;
    data.roads.push_back(road({{0.0F, 100.0F}, {200.0F, 100.0F}}, 8.0F));
    data.buildings.push_back(box(40.0F, 80.0F, 60.0F, 95.0F));
    return data;
}

FurniturePlacement::Result place_one(const FurniturePlacement& index, glm::dvec2 at, double radius,
                                     std::vector<FurniturePlacement::Obstacle> obstacles = {}) {
    const Item items[] = {{at, 0}};
    return index.place(items, [radius](const Item&) { return radius; }, obstacles);
}

TEST(FurniturePlacement, ItemsArePushedOffTheCarriagewayOrDropped) {
    const FurniturePlacement index = FurniturePlacement::from_data(street());
    struct Case {
        const char* what;
        glm::dvec2 at;
        double radius;
        int kept, moved, in_building, overlap;
        glm::dvec2 to;
    };
    const Case cases[] = {
        // On the centre line: a quarter turn of the segment's direction (+x turns to -z), to
        // 0.01 m beyond half width + radius.
        {"centre line", {100.0, 100.0}, 0.5, 1, 1, 0, 0, {100.0, 100.0 - 4.51}},
        {"kerb", {120.0, 103.0}, 0.5, 1, 1, 0, 0, {120.0, 104.51}},
        {"pavement", {120.0, 106.0}, 0.5, 1, 0, 0, 0, {120.0, 106.0}},
        // Pushed against the building's wall: dropped.
        {"against a wall", {50.0, 99.0}, 0.8, 0, 0, 1, 0, {}},
        {"inside", {50.0, 85.0}, 0.3, 0, 0, 1, 0, {}},
        {"radius 0 inside", {50.0, 85.0}, 0.0, 1, 0, 0, 0, {50.0, 85.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = place_one(index, c.at, c.radius);
        ASSERT_EQ(static_cast<int>(r.kept.size()), c.kept);
        EXPECT_EQ(r.moved, c.moved);
        EXPECT_EQ(r.in_building, c.in_building);
        EXPECT_EQ(r.overlap, c.overlap);
        if (c.kept == 1) {
            EXPECT_NEAR(r.kept[0].pos.x, c.to.x, 1e-9);
            EXPECT_NEAR(r.kept[0].pos.y, c.to.y, 1e-9);
            if (c.radius > 0.0) {
                EXPECT_EQ(index.roadway_overlap(r.kept[0].pos, c.radius), 0.0);
            }
        }
    }
    EXPECT_NEAR(index.roadway_overlap({100.0, 101.0}, 0.5), 3.5, 1e-9);
    EXPECT_EQ(index.roadway_overlap({100.0, 120.0}, 0.5), 0.0);
}

TEST(FurniturePlacement, BridgesAreIgnoredAndHugeOutlinesBlockNothing) {
    TileData data;
    data.roads.push_back(road({{0.0F, 50.0F}, {200.0F, 50.0F}}, 10.0F, engine::map::ROAD_BRIDGE));
    data.buildings.push_back(box(-1000.0F, -1000.0F, 1000.0F, 1000.0F));  // 63 × 63 cells
    const FurniturePlacement index = FurniturePlacement::from_data(data);
    const auto r = place_one(index, {100.0, 50.0}, 0.5);
    ASSERT_EQ(r.kept.size(), 1u);
    EXPECT_EQ(r.moved, 0);
    EXPECT_EQ(index.buildings.size(), 1u);  // kept in the lists
    EXPECT_FALSE(index.in_building({0.0, 0.0}));
}

// The test reads only the 32 m cell holding the point: a wall in the next cell is not seen.
TEST(FurniturePlacement, BuildingsAreTestedInTheItemsOwnCell) {
    TileData data;
    data.buildings.push_back(box(64.2F, 10.0F, 80.0F, 20.0F));  // cells x = 2 only
    const FurniturePlacement index = FurniturePlacement::from_data(data);
    EXPECT_FALSE(index.in_building({63.9, 15.0}, 0.5));
    EXPECT_TRUE(index.in_building({64.1, 15.0}, 0.5));
    EXPECT_TRUE(index.in_building({70.0, 15.0}));
    EXPECT_FALSE(index.in_building({70.0, 21.0}));
    EXPECT_TRUE(index.in_building({70.0, 20.4}, 0.5));
}

TEST(FurniturePlacement, EarlierItemsWinAndObstaclesPushOnce) {
    const FurniturePlacement index = FurniturePlacement::from_data(street());
    const auto radius = [](const Item& i) { return i.tag == 9 ? 0.0 : 0.9; };
    const Item benches[] = {{{120.0, 110.0}, 1}, {{121.0, 110.0}, 2}, {{121.0, 110.0}, 9}, {{130.0, 110.0}, 3}};
    const auto r = index.place(benches, radius);
    ASSERT_EQ(r.kept.size(), 3u);
    EXPECT_EQ(r.kept[0].tag, 1u);
    EXPECT_EQ(r.kept[1].tag, 9u);  // no radius: kept untested
    EXPECT_EQ(r.kept[2].tag, 3u);
    EXPECT_EQ(r.overlap, 1);
    // A fixed obstacle pushes the item once, along the line between them.
    const auto pushed = place_one(index, {150.0, 105.5}, 0.4, {{{150.0, 106.0}, 0.3}});
    ASSERT_EQ(pushed.kept.size(), 1u);
    EXPECT_NEAR(pushed.kept[0].pos.y, 106.0 - 0.75, 1e-9);
    EXPECT_EQ(pushed.moved, 1);
    // Pushed onto the carriageway, then off it at 104.41, back onto the obstacle: dropped.
    const auto clash = place_one(index, {150.0, 104.9}, 0.4, {{{150.0, 105.0}, 0.3}});
    EXPECT_TRUE(clash.kept.empty());
    EXPECT_EQ(clash.overlap, 1);
}

TEST(FurniturePlacement, TracksClearTheirItemsOrDropThem) {
    TrackClearance tracks;
    const glm::dvec2 line[] = {{0.0, 200.0}, {100.0, 200.0}};
    tracks.add_track(line, 1.5);
    const FurniturePlacement index = FurniturePlacement::from_data(street(), tracks);
    const auto off = place_one(index, {50.0, 200.5}, 0.5);
    ASSERT_EQ(off.kept.size(), 1u);
    EXPECT_NEAR(off.kept[0].pos.y, 202.01, 1e-9);
    EXPECT_LE(tracks.overlap(off.kept[0].pos, 0.5), 0.0);
    // Between two tracks too close for the item: no clear point.
    const glm::dvec2 other[] = {{0.0, 203.5}, {100.0, 203.5}};
    tracks.add_track(other, 1.5);
    const auto dropped = place_one(FurniturePlacement::from_data(street(), tracks), {50.0, 201.75}, 0.5);
    EXPECT_TRUE(dropped.kept.empty());
    EXPECT_EQ(dropped.overlap, 1);
}

}  // namespace
}  // namespace game
