#include "src/systems/tile_building_layer.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/map/tile_mesher.h"
#include "src/systems/landmark_exclusions.h"
#include "tests/src/systems/building_data_fixture.h"

namespace game {
namespace {

using engine::map::BuildingFootprint;

class TileBuildingLayerTest : public BuildingDataTest {
protected:
    void SetUp() override {
        BuildingDataTest::SetUp();
        LandmarkExclusions::clear();
    }
    void TearDown() override {
        LandmarkExclusions::clear();
        BuildingDataTest::TearDown();
    }
    // Footprints of tile-local outlines, on flat ground at 2 m, 9 m high.
    void footprints(const std::vector<std::vector<glm::dvec2>>& outlines) {
        outlines_ = outlines;
        sources_.assign(outlines.size(), engine::map::TileBuilding{});
        list_.clear();
        for (size_t i = 0; i < outlines_.size(); ++i) {
            sources_[i].id = 1000 + i;
            BuildingFootprint fp;
            fp.source = &sources_[i];
            fp.outline = outlines_[i];
            fp.ground = 2.0F;
            fp.base = 2.0F;
            fp.top = 11.0F;
            fp.levels = 3;
            list_.push_back(fp);
        }
    }
    std::vector<std::vector<glm::dvec2>> outlines_;
    std::vector<engine::map::TileBuilding> sources_;
    std::vector<BuildingFootprint> list_;
};

engine::map::TileRing tile_ring(const std::vector<glm::dvec2>& points) {
    engine::map::TileRing ring;
    for (const glm::dvec2 p : points) ring.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return ring;
}

// The "Buildings" layer the map makes of one building of three levels with the game's layer, on
// flat ground at 2 m.
engine::map::TileLayer mapped_building(const std::vector<glm::dvec2>& outline) {
    auto data = std::make_shared<engine::map::TileData>();
    data->tile_size = 100.0F;
    engine::map::TileBuilding b;
    b.id = 7;
    b.levels = 3;
    b.height = 9.0F;
    b.rings.push_back(tile_ring(outline));
    data->buildings.push_back(b);
    engine::map::TileMesherSettings settings;
    settings.buildings = std::make_shared<TileBuildingLayer>();
    engine::map::TileBuild build = engine::map::mesh_tile(data, glm::dvec3(0), [](double, double) { return 2.0; }, settings);
    for (engine::map::TileLayer& l : build.layers) {
        if (l.name == "Buildings") return l;
    }
    return {};
}

TEST_F(TileBuildingLayerTest, EachFootprintGetsWhatEveryTableSaysOfIt) {
    const glm::dvec2 origin(100, 100);
    write_gz(std::string(BdTopoIndex::FILE),
             R"({"batiments": [{"p": )" + pairs(rect(98, 100, 121, 111)) + R"(, "a": 1900, "h": 14.5}]})");
    write_gz(std::string(BuildingTags::FILE),
             R"({"buildings": [{"p": [)" + flat(rect(100, 100, 120, 110)) + R"(], "m": "brick"}], "shops": [)" +
                 engine::format("[1, %s], [2, %s]", flat({{122, 105}}).c_str(), flat({{200, 200}}).c_str()) + "]}");
    const glm::dvec2 g = TerrainManager::world_to_gps({110, 105});
    write_gz(std::string(LidarRoofs::FILE),
             engine::format(R"({"roofs": {"%.9f,%.9f": {"g": 8.5, "t": [%s, 10, %s, 12, %s, 10]}}})", g.x, g.y,
                            flat({{110, 105}}).c_str(), flat({{114, 105}}).c_str(), flat({{110, 109}}).c_str()));
    write_gz(std::string(BuildingPassages::FILE),
             R"({"whole": [], "parts": [{"p": [)" + flat(rect(100, 100, 106, 110)) + R"(], "ml": 1}, {"p": [)" +
                 flat(rect(114, 100, 120, 110)) + R"(], "mh": 40}], "ways": []})");
    // The building, and one 200 m away that no table knows.
    footprints({rect(0, 0, 20, 10), rect(200, 0, 210, 10)});

    TileBuildingLayer::TileLookups found;
    TileBuildingLayer::look_up_tile(found, list_, origin);
    ASSERT_EQ(found.buildings.size(), 2U);
    const TileBuildingLayer::Lookups& known = found.buildings[0];
    EXPECT_TRUE(known.bd.found);
    EXPECT_EQ(known.bd.a, 1900);
    ASSERT_NE(known.tags, nullptr);
    EXPECT_EQ(known.tags->value("m", ""), "brick");
    ASSERT_NE(known.lidar, nullptr);
    EXPECT_FLOAT_EQ(known.lidar->gutter, 8.5F);
    EXPECT_EQ(known.whole, nullptr);
    ASSERT_EQ(known.openings.size(), 2U);
    ASSERT_EQ(known.ceilings.size(), 2U);
    for (size_t i = 0; i < 2; ++i) {
        const engine::geom::Rect2 box = engine::geom::bounds_of(known.openings[i].poly);
        const glm::dvec2 centre = (box.min + box.max) * 0.5;
        // One level above the ground; a ceiling above the walls stops under the roof.
        EXPECT_FLOAT_EQ(known.ceilings[i], centre.x < 10 ? 5.0F : 11.0F) << centre.x;
    }
    // The shop 2 m off the east façade is the tile's; the one 80 m away is not.
    ASSERT_EQ(found.shops.size(), 1U);
    EXPECT_EQ(found.shops[0].kind, BuildingTags::SHOP_RETAIL);

    const TileBuildingLayer::Lookups& unknown = found.buildings[1];
    EXPECT_FALSE(unknown.bd.found);
    ASSERT_NE(unknown.tags, nullptr);
    EXPECT_TRUE(unknown.tags->empty());
    EXPECT_EQ(unknown.lidar, nullptr);
    EXPECT_TRUE(unknown.openings.empty());
}

TEST_F(TileBuildingLayerTest, TheInnerPointLiesInsideBentOutlines) {
    const std::vector<std::vector<glm::dvec2>> outlines = {
        rect(0, 0, 10, 10),
        // An L whose mean of points falls in the notch.
        {{0, 0}, {30, 0}, {30, 2}, {2, 2}, {2, 30}, {0, 30}},
        // A U, clockwise.
        {{0, 0}, {0, 20}, {4, 20}, {4, 4}, {16, 4}, {16, 20}, {20, 20}, {20, 0}},
    };
    for (const std::vector<glm::dvec2>& outline : outlines) {
        EXPECT_TRUE(engine::geom::point_in_polygon(outline, TileBuildingLayer::inner_point(outline))) << outline.size();
    }
}

// What the map draws faces out under its own rule (counter-clockwise fronts): each triangle's
// winding agrees with its normal, walls face away from the building and roofs towards the sky,
// whichever way the outline winds; every vertex carries its four façade values.
TEST_F(TileBuildingLayerTest, TheMapDrawsWallsAndRoofsFacingOut) {
    const std::vector<glm::dvec2> counter = rect(0, 0, 20, 12);
    const std::vector<glm::dvec2> clockwise(counter.rbegin(), counter.rend());
    for (const std::vector<glm::dvec2>& outline : {counter, clockwise}) {
        const engine::map::TileLayer l = mapped_building(outline);
        const engine::render::SurfaceArrays& a = l.arrays;
        ASSERT_FALSE(a.indices.empty());
        EXPECT_EQ(a.custom.size(), a.positions.size());
        std::size_t walls = 0;
        std::size_t roofs = 0;
        for (std::size_t t = 0; t + 2 < a.indices.size(); t += 3) {
            const glm::vec3 p0 = a.positions[a.indices[t]];
            const glm::vec3 p1 = a.positions[a.indices[t + 1]];
            const glm::vec3 p2 = a.positions[a.indices[t + 2]];
            const glm::vec3 front = glm::cross(p1 - p0, p2 - p0);
            if (glm::length(front) < 1e-6F) continue;
            EXPECT_GT(glm::dot(front, a.normals[a.indices[t]]), 0.0F) << "winding against the normal at " << t;
            const glm::vec3 mid = (p0 + p1 + p2) / 3.0F;
            if (std::abs(front.y) > 1e-3F * glm::length(front)) {
                EXPECT_GT(front.y, 0.0F) << "a roof facing down";
                ++roofs;
                continue;
            }
            ++walls;
            EXPECT_GT(glm::dot(glm::vec2(front.x, front.z), glm::vec2(mid.x - 10.0F, mid.z - 6.0F)), 0.0F)
                << "a wall facing in at " << mid.x << "," << mid.z;
        }
        EXPECT_GE(walls, 8U);
        EXPECT_GE(roofs, 2U);
    }
}

TEST_F(TileBuildingLayerTest, AClosingPointIsDroppedFromTheOutline) {
    const std::vector<glm::dvec2> open = rect(0, 0, 20, 12);
    std::vector<glm::dvec2> closed = open;
    closed.push_back(open.front());
    EXPECT_EQ(TileBuildingLayer::open_outline(closed).size(), 4U);
    EXPECT_EQ(TileBuildingLayer::open_outline(open).size(), 4U);
    // A triangle is left alone, and so is a repeat that is not the closing point.
    const std::vector<glm::dvec2> triangle = {{0, 0}, {5, 0}, {0, 5}};
    EXPECT_EQ(TileBuildingLayer::open_outline(triangle).size(), 3U);
    const std::vector<glm::dvec2> bent = {{0, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 5}};
    EXPECT_EQ(TileBuildingLayer::open_outline(bent).size(), 5U);

    // The old-town building with its ring closed is built as the open one: the closing point
    // would be a corner of no length that refuses the mansard.
    const engine::map::TileLayer want = mapped_building(open);
    const engine::map::TileLayer got = mapped_building(closed);
    bool sloped = false;
    for (const glm::vec3 n : want.arrays.normals) sloped = sloped || (n.y > 0.05F && n.y < 0.95F);
    EXPECT_TRUE(sloped) << "no mansard on the old-town building";
    EXPECT_EQ(got.arrays.positions, want.arrays.positions);
    EXPECT_EQ(got.arrays.custom, want.arrays.custom);
}

// The walls a building stands on under each kind of roof: a measured roof sits on walls cut to
// its lowest point, a generated one on the eaves; a roof on posts has no façade; a bridge's walls
// start at its passage's ceiling with a ceiling under them and no post; a raised block has posts.
TEST_F(TileBuildingLayerTest, WallsPostsAndRoofsMeetWhateverTheBuildingStandsOn) {
    struct Case {
        const char* name;
        std::string whole;  // the whole-building passage entry, or ""
        bool lidar;
        float walls_from;   // lowest point of the façade walls (foundation included)
        bool posts;
        bool ceiling;
    };
    const glm::dvec2 origin(100, 100);
    const std::vector<glm::dvec2> world = rect(100, 100, 120, 110);
    const std::vector<Case> cases = {
        {"plain", "", false, 2.0F - 0.6F, false, false},
        {"lidar roof", "", true, 2.0F - 0.6F, false, false},
        {"roof on posts", R"({"k": "roof", "p": [)" + flat(world) + "]}", false, -1.0F, true, true},
        {"bridge", R"({"k": "bridge", "mh": 5, "p": [)" + flat(world) + "]}", false, 7.0F, false, true},
        {"raised block", R"({"mh": 4, "p": [)" + flat(world) + "]}", false, 6.0F, true, true},
    };
    for (const Case& c : cases) {
        forget();
        write_gz(std::string(BuildingPassages::FILE),
                 R"({"whole": [)" + c.whole + R"(], "parts": [], "ways": []})");
        if (c.lidar) {
            const glm::dvec2 g = TerrainManager::world_to_gps({110, 105});
            write_gz(std::string(LidarRoofs::FILE),
                     engine::format(R"({"roofs": {"%.9f,%.9f": {"g": 8, "t": [%s, 10, %s, 12, %s, 10.5]}}})", g.x, g.y,
                                    flat({{100, 100}}).c_str(), flat({{120, 100}}).c_str(), flat({{110, 110}}).c_str()));
        } else {
            write_gz(std::string(LidarRoofs::FILE), R"({"roofs": {}})");
        }
        footprints({rect(0, 0, 20, 10)});
        engine::map::BuildingLayerResult out;
        TileBuildingLayer().build(out, list_, glm::dvec3(origin.x, 0.0, origin.y));

        float facade_low = 1e9F, facade_high = -1e9F, post_low = 1e9F, post_high = -1e9F;
        for (std::size_t i = 0; i < out.walls.vertices.size(); ++i) {
            const bool plain = out.walls.uv2s[i].x == 1.0F;
            float& low = plain ? post_low : facade_low;
            float& high = plain ? post_high : facade_high;
            low = std::min(low, out.walls.vertices[i].y);
            high = std::max(high, out.walls.vertices[i].y);
        }
        float roof_low = 1e9F;
        bool ceiling = false;
        for (std::size_t i = 0; i < out.roofs.vertices.size(); ++i) {
            if (out.roofs.normals[i].y < -0.5F) {
                ceiling = true;
                continue;
            }
            roof_low = std::min(roof_low, out.roofs.vertices[i].y);
        }
        ASSERT_LT(roof_low, 1e9F) << c.name << ": no roof";
        EXPECT_EQ(ceiling, c.ceiling) << c.name;
        EXPECT_EQ(post_low < 1e9F, c.posts) << c.name;
        if (c.posts) {
            EXPECT_FLOAT_EQ(post_low, 2.0F) << c.name << ": posts off the ground";
        }
        if (c.walls_from < 0.0F) {
            EXPECT_EQ(facade_low, 1e9F) << c.name << ": façade walls under a roof on posts";
            EXPECT_FLOAT_EQ(post_high, roof_low) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(facade_low, c.walls_from) << c.name;
        EXPECT_FLOAT_EQ(facade_high, roof_low) << c.name << ": the roof does not sit on the walls";
        if (c.lidar) {
            EXPECT_FLOAT_EQ(facade_high, 10.0F) << c.name;
        }
        if (c.posts) {
            EXPECT_FLOAT_EQ(post_high, c.walls_from) << c.name;
        }
    }
}

// One record per lit front: its middle in the world, the ground height 1.5 m out in the street,
// the edge's direction with its left pointing out of the building, half its length and the gain
// of its shop code. Fronts too short, of a code that does not glow, or kept dark by the hash of
// their place give none.
TEST_F(TileBuildingLayerTest, LitFrontsFaceTheStreet) {
    struct Case {
        const char* name;
        std::vector<glm::dvec2> outline;
        int kind;
        double from, to;
        glm::dvec2 origin;
        float gain;  // 0: no record
        float half;
    };
    const std::vector<glm::dvec2> counter = rect(0, 0, 20, 10);
    const std::vector<glm::dvec2> clockwise(counter.rbegin(), counter.rend());
    // (110, 60) hashes lit; (105, 60) dark (its hash's fraction is above 0.85).
    ASSERT_TRUE(TileBuildingLayer::front_is_lit({110, 60}));
    ASSERT_FALSE(TileBuildingLayer::front_is_lit({105, 60}));
    const std::vector<Case> cases = {
        {"retail", counter, BuildingTags::SHOP_RETAIL, 8.0, 12.0, {100, 50}, 1.0F, 2.0F},
        {"food, clockwise outline", clockwise, BuildingTags::SHOP_FOOD, 8.0, 12.0, {100, 50}, 1.0F, 2.0F},
        {"office of 2 m", counter, BuildingTags::SHOP_OFFICE, 9.0, 11.0, {100, 50}, 0.45F, 1.0F},
        {"vacant", counter, BuildingTags::SHOP_VACANT, 8.0, 12.0, {100, 50}, 0.0F, 0.0F},
        {"0.4 m front", counter, BuildingTags::SHOP_RETAIL, 9.8, 10.2, {100, 50}, 0.0F, 0.0F},
        {"dark by its hash", counter, BuildingTags::SHOP_RETAIL, 8.0, 12.0, {95, 50}, 0.0F, 0.0F},
    };
    for (const Case& c : cases) {
        const std::vector<engine::geom::Ring> outlines = {c.outline};
        // A front along the south façade (z = 10), its middle at x = 10.
        int edge = -1;
        for (std::size_t i = 0; i < c.outline.size(); ++i) {
            const glm::dvec2 a = c.outline[i];
            const glm::dvec2 b = c.outline[(i + 1) % c.outline.size()];
            if (a.y == 10.0 && b.y == 10.0) edge = static_cast<int>(i);
        }
        ASSERT_GE(edge, 0);
        // The edge runs either way; its ranges are measured from its own start.
        const bool westward = c.outline[static_cast<std::size_t>(edge)].x > 10.0;
        const double from = westward ? 20.0 - c.to : c.from;
        const double to = westward ? 20.0 - c.from : c.to;
        const ShopAssignment shops = {{0, {{edge, {from, to, c.kind}}}}};
        std::vector<float> records;
        std::vector<glm::dvec2> asked;
        TileBuildingLayer::front_records(records, outlines, shops, c.origin, [&asked](glm::dvec2 p) {
            asked.push_back(p);
            return 3.5;
        });
        if (c.gain == 0.0F) {
            EXPECT_TRUE(records.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(records.size(), TileBuildingLayer::FRONT_STRIDE) << c.name;
        EXPECT_NEAR(records[0], c.origin.x + 10.0, 1e-4) << c.name;
        EXPECT_FLOAT_EQ(records[1], 3.5F) << c.name;
        EXPECT_NEAR(records[2], c.origin.y + 10.0, 1e-4) << c.name;
        // The direction's left (seen from above: (z, −x)) points south, out of the building.
        const glm::vec2 left(records[4], -records[3]);
        EXPECT_NEAR(left.x, 0.0F, 1e-5F) << c.name;
        EXPECT_NEAR(left.y, 1.0F, 1e-5F) << c.name;
        EXPECT_FLOAT_EQ(records[5], c.half) << c.name;
        EXPECT_FLOAT_EQ(records[6], c.gain) << c.name;
        // The ground is read 1.5 m out in the street.
        ASSERT_EQ(asked.size(), 1U) << c.name;
        EXPECT_NEAR(asked[0].x, c.origin.x + 10.0, 1e-6) << c.name;
        EXPECT_NEAR(asked[0].y, c.origin.y + 11.5, 1e-6) << c.name;
    }
}

// A landmark's plan outline over world x 100..160, z 0..40: the blocks whose inner point lies in
// it are the landmark's own and are not built, even where they stick out of it; a building
// beside it stays, and keeps what the tables say of it when its neighbour is dropped.
TEST_F(TileBuildingLayerTest, BlocksOfALandmarkAreLeftToItsModel) {
    const glm::dvec2 o = TerrainManager::world_to_gps({0.0, 0.0});
    write("landmarks/halle.json", engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f},
        "outline": [[100, 0], [160, 0], [160, -40], [100, -40]]})", o.x, o.y));
    const glm::dvec3 tile(100.0, 0.0, 0.0);
    struct Case {
        const char* what;
        std::vector<glm::dvec2> outline;  // tile-local
        bool built;
    };
    const std::vector<Case> cases = {
        {"inside the outline", rect(10, 10, 30, 30), false},
        {"beside it", rect(70, 10, 90, 30), true},
        {"sticking out, its middle inside", rect(40, 10, 64, 30), false},
        {"overlapping, its middle outside", rect(56, 10, 80, 30), true},
    };
    TileBuildingLayer layer;
    for (const Case& c : cases) {
        footprints({c.outline});
        engine::map::BuildingLayerResult out;
        layer.build(out, list_, tile);
        EXPECT_EQ(out.walls.empty(), !c.built) << c.what;
        EXPECT_EQ(out.roofs.empty(), !c.built) << c.what;
        // A block left out is named so that the map gives it no collider either.
        EXPECT_EQ(out.left_out.size(), c.built ? 0U : 1U) << c.what;
        if (!c.built && !out.left_out.empty()) {
            EXPECT_EQ(out.left_out[0], list_[0].source->id) << c.what;
        }
    }
    footprints({rect(70, 10, 90, 30)});
    engine::map::BuildingLayerResult alone;
    layer.build(alone, list_, tile);
    footprints({rect(10, 10, 30, 30), rect(70, 10, 90, 30)});
    engine::map::BuildingLayerResult beside;
    layer.build(beside, list_, tile);
    EXPECT_EQ(beside.walls.vertices, alone.walls.vertices);
    EXPECT_EQ(beside.walls.custom, alone.walls.custom);
}

}  // namespace
}  // namespace game
