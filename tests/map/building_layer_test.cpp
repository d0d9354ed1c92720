#include "engine/map/building_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/map/packed_values.h"
#include "engine/map/tile_mesher.h"
#include "engine/map/tile_results_codec.h"

using namespace engine;
using namespace engine::map;

namespace {

TileRing ring_of(std::initializer_list<TilePoint> points) { return TileRing(points); }

// A building layer that keeps what it is handed and gives back one marked triangle per footprint.
class RecordingLayer : public BuildingLayer {
public:
    struct Seen {
        std::uint64_t id;
        int kind;
        int levels;
        double variation;
        float ground, base, top;
        size_t points, courtyards;
    };
    mutable std::vector<Seen> seen;
    std::vector<std::uint64_t> leave_out;  // footprints it draws nothing for, and names so
    void build(BuildingLayerResult& out, std::span<const BuildingFootprint> footprints, glm::dvec3) const override {
        for (const BuildingFootprint& fp : footprints) {
            if (std::find(leave_out.begin(), leave_out.end(), fp.source->id) != leave_out.end()) {
                out.left_out.push_back(fp.source->id);
                continue;
            }
            seen.push_back({fp.source->id, fp.kind, fp.levels, fp.variation, fp.ground, fp.base, fp.top,
                            fp.outline.size(), fp.courtyards.size()});
            // Clockwise seen from above, as the record winds a face towards the sky.
            const glm::vec3 a(fp.outline[0].x, fp.top, fp.outline[0].y);
            for (const glm::vec3 p : {a, a + glm::vec3(1, 0, 0), a + glm::vec3(0, 0, 1)}) {
                out.walls.vertices.push_back(p);
                out.walls.normals.emplace_back(0, 1, 0);
                out.walls.uvs.emplace_back(0, 0);
                out.walls.uv2s.emplace_back(5, 9);
                out.walls.colors.emplace_back(1, 0, 0, 1);
                out.walls.custom.insert(out.walls.custom.end(), {37, 3630, 1.5F, 7.9F});
            }
        }
        out.fronts = {1, 2, 3, 4};
    }
};

TileBuilding building(std::uint64_t id, BuildingKind kind, std::uint8_t levels, float height, TileRing outline) {
    TileBuilding b;
    b.id = id;
    b.kind = kind;
    b.levels = levels;
    b.height = height;
    b.rings.push_back(std::move(outline));
    return b;
}

std::shared_ptr<TileData> tile_with(std::vector<TileBuilding> buildings) {
    auto data = std::make_shared<TileData>();
    data->tile_size = 100.0F;
    data->buildings = std::move(buildings);
    return data;
}

const TileLayer* layer(const TileBuild& b, const char* name) {
    for (const TileLayer& l : b.layers) {
        if (l.name == name) return &l;
    }
    return nullptr;
}

// Ground rising eastward: 10 m at x = 0, one metre more every ten metres.
double slope(double x, double) { return 10.0 + x * 0.1; }

TEST(BuildingLayer, FootprintsAreHandedInTileOrderWithTheirCodesAndHeights) {
    const TileRing square = ring_of({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    std::vector<TileBuilding> list = {
        building(7, BuildingKind::house, 2, 6.0F, square),
        building(3, BuildingKind::industrial, 0, 7.5F, square),
        building(9, BuildingKind::apartments, 6, 18.0F, square),
        building(4, BuildingKind::commercial, 4, 0.0F, square),
        building(5, BuildingKind::generic, 0, 0.0F, ring_of({{0, 0}, {1, 1}})),  // no outline
    };
    list[1].min_height = 3.0F;
    list[2].rings.push_back(ring_of({{12, 12}, {14, 12}, {14, 14}}));
    auto recording = std::make_shared<RecordingLayer>();
    TileMesherSettings settings;
    settings.buildings = recording;
    const TileBuild build = mesh_tile(tile_with(list), glm::dvec3(30, 0, 0), slope, settings);

    struct Want {
        std::uint64_t id;
        int kind;
        int levels;
        float base, top;
        size_t courtyards;
    };
    // The lowest ground under the outline is at x = 30 + 10: 14 m.
    const Want want[] = {
        {7, FOOTPRINT_HOUSE, 2, 14.0F, 20.0F, 0},
        {3, FOOTPRINT_INDUSTRIAL, 3, 17.0F, 21.5F, 0},   // raised 3 m; levels from 7.5 m
        {9, static_cast<int>(BuildingKind::apartments), 6, 14.0F, 32.0F, 1},
        {4, FOOTPRINT_MODERN, 4, 14.0F, 23.0F, 0},        // four levels, of unknown height: 9 m
    };
    ASSERT_EQ(recording->seen.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const RecordingLayer::Seen& s = recording->seen[i];
        SCOPED_TRACE(s.id);
        EXPECT_EQ(s.id, want[i].id);
        EXPECT_EQ(s.kind, want[i].kind);
        EXPECT_EQ(s.levels, want[i].levels);
        EXPECT_FLOAT_EQ(s.ground, 14.0F);
        EXPECT_FLOAT_EQ(s.base, want[i].base);
        EXPECT_FLOAT_EQ(s.top, want[i].top);
        EXPECT_EQ(s.points, 4U);
        EXPECT_EQ(s.courtyards, want[i].courtyards);
        EXPECT_EQ(s.variation, building_variation(s.id));
    }

    // The layer's triangles, turned to counter-clockwise fronts, with every channel kept.
    const TileLayer* b = layer(build, "Buildings");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->arrays.positions.size(), 12U);
    const glm::vec3* p = b->arrays.positions.data();
    EXPECT_GT(glm::cross(p[1] - p[0], p[2] - p[0]).y, 0.0F);
    EXPECT_EQ(b->arrays.uv2s.size(), 12U);
    ASSERT_EQ(b->arrays.custom.size(), 12U);
    EXPECT_EQ(b->arrays.custom[1], glm::vec4(37, 3630, 1.5F, 7.9F));
    EXPECT_EQ(build.fronts, (std::vector<float>{1, 2, 3, 4}));
    // The hull colliders stay the map's own, one per footprint from its base to its top.
    size_t hulls = 0;
    for (const TileCollider& c : build.colliders) {
        if (c.name.rfind("Building_", 0) != 0) continue;
        ++hulls;
        if (c.name == "Building_3") {
            EXPECT_FLOAT_EQ(c.hull[0].y, 17.0F);
            EXPECT_FLOAT_EQ(c.hull[1].y, 21.5F);
        }
    }
    EXPECT_EQ(hulls, 4U);
}

// A footprint the layer leaves out (a landmark's own block) gets no hull either: nothing solid
// stands where nothing is drawn.
TEST(BuildingLayer, AFootprintLeftOutHasNoCollider) {
    const TileRing square = ring_of({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
    const TileRing other = ring_of({{40, 40}, {40, 50}, {50, 50}, {50, 40}});
    auto recording = std::make_shared<RecordingLayer>();
    recording->leave_out = {9};
    TileMesherSettings settings;
    settings.buildings = recording;
    const TileBuild build = mesh_tile(tile_with({building(7, BuildingKind::house, 2, 6.0F, square),
                                                 building(9, BuildingKind::house, 2, 6.0F, other)}),
                                      glm::dvec3(0, 0, 0), slope, settings);
    std::vector<std::string> hulls;
    for (const TileCollider& c : build.colliders) {
        if (c.name.rfind("Building_", 0) == 0) hulls.push_back(c.name);
    }
    EXPECT_EQ(hulls, (std::vector<std::string>{"Building_7"}));
}

TEST(BuildingLayer, VariationIsStableAndBelowOne) {
    const std::uint64_t ids[] = {0, 1, 2, 123456789, std::numeric_limits<std::uint64_t>::max()};
    for (const std::uint64_t id : ids) {
        const double v = building_variation(id);
        EXPECT_GE(v, 0.0) << id;
        EXPECT_LT(v, 1.0) << id;
        EXPECT_EQ(v, building_variation(id));
    }
    EXPECT_NE(building_variation(1), building_variation(2));
}

TEST(BuildingLayer, PassageCeilings) {
    BuildingFootprint fp;
    fp.ground = 10.0F;
    fp.base = 10.0F;
    fp.top = 22.0F;
    struct Case {
        const char* name;
        std::optional<double> mh;
        std::optional<int> ml;
        float ceil;
    };
    const Case cases[] = {
        {"none given", {}, {}, 10.0F + PASSAGE_CEILING},
        {"metres", 4.5, 2, 14.5F},
        {"levels", {}, 2, 16.0F},
        {"above the walls", 30.0, {}, 22.0F},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), {}, 10.0F + PASSAGE_CEILING},
        {"zero levels", {}, 0, 10.0F + PASSAGE_CEILING},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(fp.passage_ceiling(c.mh, c.ml), c.ceil) << c.name;
    fp.base = 15.0F;  // a raised block: a ceiling never below the walls' foot
    EXPECT_FLOAT_EQ(fp.passage_ceiling(1.0, {}), 15.0F);
}

// Every triangle of the plain boxes faces away from the building: walls outward (into the
// courtyard for a courtyard's walls), the roof to the sky, whatever the outline's winding.
TEST(BuildingLayer, BoxesFaceOutwardWhateverTheWinding) {
    const TileRing clockwise = ring_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    const TileRing counter = ring_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const TileRing court = ring_of({{4, 4}, {6, 4}, {6, 6}, {4, 6}});
    const TileRing court_cw = ring_of({{4, 4}, {4, 6}, {6, 6}, {6, 4}});
    // The tile format's windings (a clockwise outline, counter-clockwise courtyards), their
    // reverse, and a courtyard wound like its outline.
    for (const int windings : {0, 1, 2}) {
        const bool cw = windings != 1;
        TileBuilding b = building(1, BuildingKind::generic, 3, 9.0F, cw ? clockwise : counter);
        b.rings.push_back(windings == 0 ? court : court_cw);
        const TileBuild build = mesh_tile(tile_with({b}), glm::dvec3(0), nullptr);
        const TileLayer* l = layer(build, "Buildings");
        ASSERT_NE(l, nullptr);
        // 4 outer walls, 4 courtyard walls, 2 roof triangles.
        ASSERT_EQ(l->arrays.indices.size(), (8U * 2U + 2U) * 3U) << cw;
        for (size_t t = 0; t < l->arrays.indices.size(); t += 3) {
            const glm::vec3 a = l->arrays.positions[l->arrays.indices[t]];
            const glm::vec3 c = l->arrays.positions[l->arrays.indices[t + 1]];
            const glm::vec3 d = l->arrays.positions[l->arrays.indices[t + 2]];
            const glm::vec3 front = glm::cross(c - a, d - a);
            const glm::vec3 mid = (a + c + d) / 3.0F;
            EXPECT_GT(glm::dot(front, l->arrays.normals[l->arrays.indices[t]]), 0.0F) << "normal against the front";
            if (std::abs(front.y) > 1e-3F) {
                EXPECT_GT(front.y, 0.0F) << "a roof facing down";
                continue;
            }
            // Outward from the centre (5, 5) for the outline, towards it for the courtyard.
            const glm::vec2 from_centre(mid.x - 5.0F, mid.z - 5.0F);
            const bool in_court = glm::length(from_centre) < 2.0F;
            const float out = glm::dot(glm::vec2(front.x, front.z), from_centre);
            EXPECT_TRUE(in_court ? out < 0.0F : out > 0.0F) << cw << " at " << mid.x << "," << mid.z;
        }
    }
}

TEST(BuildingLayer, TheCustomChannelAndFrontsAreCachedWithTheResults) {
    TileBuild build;
    TileLayer l{"Buildings", {}, {}};
    l.arrays.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    l.arrays.normals.assign(3, glm::vec3(0, 1, 0));
    l.arrays.indices = {0, 1, 2};
    l.arrays.custom = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    build.layers.push_back(l);
    build.fronts = {0.5F, -2.0F};
    const io::Json value = decode_value(encode_value(encode_tile_results(build))).value();
    TileBuild back;
    ASSERT_TRUE(decode_tile_results(value, back));
    ASSERT_EQ(back.layers.size(), 1U);
    EXPECT_EQ(back.layers[0].arrays.custom, l.arrays.custom);
    EXPECT_EQ(back.fronts, build.fronts);

    // One custom value a vertex, or the results are not taken.
    io::Json short_custom = value;
    short_custom["layers"][0]["arrays"]["cu"] = pack(std::vector<glm::vec4>{{1, 2, 3, 4}});
    TileBuild refused;
    EXPECT_FALSE(decode_tile_results(short_custom, refused));
    io::Json bad_fronts = value;
    bad_fronts["fronts"] = "vitrines";
    EXPECT_FALSE(decode_tile_results(bad_fronts, refused));
}

}  // namespace
