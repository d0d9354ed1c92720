/*
 * Builds map tiles twice against an in-memory results cache and checks that tiles read back equal
 * tiles meshed from their data. MapStreamer gets a key for each tile from the hooks; on a hit it
 * decodes the stored results, and on a miss or a refused entry it meshes the tile. Entries are
 * held as encoded bytes, so each hit passes through the same value encoding that the later tests
 * exercise without a scene. Those tests cover single layers, whole results and packed arrays,
 * including damaged ones, which must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/map/packed_values.h"
#include "engine/map/tile_results_codec.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "tests/support/tile_fixture.h"

using namespace engine;
using namespace engine::map;

namespace {

// First column and row of the block under test; a 2 by 2 rect from here covers x 32483 to 32484
// and y 22992 to 22993.
constexpr int X0 = 32483;
constexpr int Y0 = 22992;

// An in-memory results cache with a key per tile, as the game's tile cache gives.
class MemoryCache : public MapTileHooks, public TileResultsCache {
public:
    // Tile position, file name and generation all enter the key, so changing generation turns
    // every stored entry into a miss without touching the entries.
    std::string results_key(const TileData& d, const std::filesystem::path& file) override {
        return "clé " + std::to_string(d.x) + "," + std::to_string(d.y) + " " + file.filename().string() + generation;
    }
    // An entry stored under another key counts as absent, which is what makes changed inputs mesh
    // again.
    std::optional<io::Json> fetch(int x, int y, const std::string& key) override {
        const std::lock_guard hold(lock);
        auto it = entries.find({x, y});
        if (it == entries.end() || it->second.first != key) return std::nullopt;
        // Through the bytes, as a file would hold them.
        return decode_value(it->second.second);
    }
    // There is one entry per cell: storing under a new key replaces the old result instead of
    // adding beside it.
    void store(int x, int y, const std::string& key, io::Json value) override {
        const std::lock_guard hold(lock);
        entries[{x, y}] = {key, encode_value(value)};
    }
    // Answers from the key alone, without decoding. With says_held off it denies an entry that
    // fetch would still return.
    bool holds(int x, int y, const std::string& key) override {
        const std::lock_guard hold(lock);
        auto it = entries.find({x, y});
        return says_held && it != entries.end() && it->second.first == key;
    }
    // Guards entries inside the three cache methods. The tests reach into entries without it, but
    // only once build_all_now has returned.
    std::mutex lock;
    // Cell (x, y) to the key and the encoded bytes.
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> entries;
    std::string generation;
    bool says_held = true;  // false: a cache that cannot tell (or lost the entry)
};

// What a built tile shows: its layers' digests and its colliders' sizes.
std::string describe(TileNode& tile) {
    std::string out;
    for (size_t i = 0; i < tile.child_count(); ++i) {
        if (auto* m = dynamic_cast<MeshInstance3D*>(tile.child(i)); m && m->mesh()) {
            // Digests are used because a mesh may have dropped its arrays, while its digest can
            // still be compared.
            const SurfaceDigest& d = m->mesh()->digests().at(0);
            out += m->name() + ":" + std::to_string(d.vertex_count) + "/" + std::to_string(d.positions) + "/" +
                   std::to_string(d.colors) + "/" + std::to_string(d.indices) + ";";
        }
    }
    if (auto* body = dynamic_cast<StaticBody3D*>(tile.find_child("Collisions"))) {
        for (CollisionShape3D* s : body->shapes()) {
            const physics::Shape& shape = s->shape();
            // A mesh shape is measured by its index count, other shapes by their number of points.
            out += s->name() + ":" + std::to_string(shape.mesh ? shape.mesh->indices.size() : shape.points.size()) + ";";
        }
    }
    return out;
}

class TileResultsCacheTest : public ::testing::Test {
protected:
    // Each call makes a new scene and streamer, so cache_ is the only thing that carries results
    // from one build to the next. The tiles go away with the tree on return, hence the
    // descriptions as text, keyed by tile name so that build order does not matter.
    std::map<std::string, std::string> build_once() {
        SceneTree tree;
        MapStreamerSettings s;
        s.tiles_dir = tiles_;
        s.reference_tile = glm::dvec2(X0, Y0);
        s.fixed_rect = TileRect{X0, Y0, 2, 2};
        auto* map = tree.root()->add(std::make_unique<MapStreamer>(s));
        // The same object is registered twice: as hooks it supplies the keys, as results cache it
        // fetches and stores under them. This and the layers are set before any tile is requested.
        map->add_hooks(cache_);
        map->set_results_cache(cache_);
        if (buildings_) map->set_building_layer(buildings_);
        if (dressing_) map->set_dressing_layers(dressing_);
        map->request_centre({0, 0}, {0, 0});
        // Finishes all requested tiles before returning, so the counts and descriptions below
        // cover the whole rect.
        map->build_all_now();
        cached = map->cached_tiles();
        meshed = map->meshed_tiles();
        std::map<std::string, std::string> out;
        for (TileNode* t : map->tiles()) {
            // The key is part of the text, so two builds compare equal only if their keys match
            // too.
            out[t->name()] = describe(*t) + " key=" + t->results_key();
            // What the building and dressing layers gave, as the tile node holds it.
            for (const float f : t->fronts()) out[t->name()] += " front " + std::to_string(f);
            for (const DressingGroup& g : t->dressing().groups) {
                out[t->name()] += " " + g.parent + "/" + g.name + " x" + std::to_string(g.transforms.size());
            }
            out[t->name()] += " surfaces " + std::to_string(t->dressing().road_surfaces.size());
        }
        return out;
    }

    std::filesystem::path tiles_ =
        test_support::write_tile_block("brumaline_results_cache", {.columns = 2, .rows = 2, .buildings = 12, .roads = 4});
    std::shared_ptr<MemoryCache> cache_ = std::make_shared<MemoryCache>();
    std::shared_ptr<const BuildingLayer> buildings_;
    std::shared_ptr<const DressingLayers> dressing_;
    // Tiles read back and tiles meshed in the latest build_once; each call overwrites both.
    int cached = 0;
    int meshed = 0;
};

}  // namespace

TEST_F(TileResultsCacheTest, ASecondBuildReadsEveryTileBackAndShowsTheSameTiles) {
    const auto first = build_once();
    EXPECT_EQ(meshed, 4);
    EXPECT_EQ(cached, 0);
    EXPECT_EQ(cache_->entries.size(), 4U);
    const auto second = build_once();
    EXPECT_EQ(cached, 4);
    EXPECT_EQ(meshed, 0);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 4U);
    // Two empty descriptions would also be equal, so make sure that real layers were described.
    EXPECT_NE(first.begin()->second.find("Buildings:"), std::string::npos);
    EXPECT_NE(first.begin()->second.find("Ground:"), std::string::npos);

    // Another key (changed inputs) builds again.
    cache_->generation = " v2";
    (void)build_once();
    // The four old entries are still in their cells, but their keys lack the new suffix and fetch
    // turns them down.
    EXPECT_EQ(meshed, 4);
}

// Boxes with one front record per footprint.
class FrontsLayer : public BuildingLayer {
public:
    void build(BuildingLayerResult& out, std::span<const BuildingFootprint> footprints, glm::dvec3) const override {
        for (const BuildingFootprint& fp : footprints) {
            add_box_building(out, fp, glm::vec4(1.0f));
            // The remainder ties each front to its building and stays small enough for a float to
            // hold exactly: id 100000123 gives 123.
            out.fronts.push_back(static_cast<float>(fp.source->id % 1000));
        }
    }
};

// A bench per tile and a surface class per road; grass counted on the main thread.
class BenchLayers : public DressingLayers {
public:
    void furniture(TileDressing& out, const TileData&, glm::dvec3) const override {
        out.groups.push_back({FURNITURE_NODE, std::string("bench_steel_bars") + NEAR_SUFFIX, {glm::mat4(1.0f)}, {}});
    }
    void surfaces(TileDressing& out, const TileData& data, glm::dvec3) const override {
        // One value per road, so the number of surfaces in a description follows the tile's own
        // road count.
        out.road_surfaces.assign(data.roads.size(), 1);
    }
    // Counts from a const method, hence the mutable counter. It has no lock because the calls come
    // on the main thread.
    void grass(TileNode&) const override { ++grass_calls; }
    mutable int grass_calls = 0;
};

TEST_F(TileResultsCacheTest, WhatTheGameLayersGiveIsReadBackWithTheTile) {
    buildings_ = std::make_shared<FrontsLayer>();
    // Kept under its own type because dressing_ is a pointer to the const base, through which
    // grass_calls cannot be read.
    auto dressing = std::make_shared<BenchLayers>();
    dressing_ = dressing;
    const auto first = build_once();
    EXPECT_EQ(meshed, 4);
    EXPECT_EQ(dressing->grass_calls, 4);
    ASSERT_EQ(first.size(), 4U);
    EXPECT_NE(first.begin()->second.find(" front "), std::string::npos) << first.begin()->second;
    EXPECT_NE(first.begin()->second.find("StreetFurniture/bench_steel_bars_lod0 x1"), std::string::npos);
    // A count of 0 would mean the surfaces were lost; equal counts of 0 in both builds would
    // otherwise pass unnoticed.
    EXPECT_EQ(first.begin()->second.find("surfaces 0"), std::string::npos);
    const auto second = build_once();
    EXPECT_EQ(cached, 4);
    // Four calls from the meshed build and four from the cached one: grass is not part of the
    // stored results and has to run for tiles read back as well.
    EXPECT_EQ(dressing->grass_calls, 8) << "grass registers with every tile that stands";
    EXPECT_EQ(first, second);
}

TEST_F(TileResultsCacheTest, DamagedResultsAreMeshedAgain) {
    (void)build_once();
    for (auto& [cell, entry] : cache_->entries) {
        io::Json value = *decode_value(entry.second);
        // The array is well formed and of the right kind, so only a check of the indices against
        // the vertex count can refuse it.
        value["layers"][0]["arrays"]["i"] = pack(std::vector<uint32_t>{0, 1, 999999});
        // The key stays as it was, so the entry is still found and the damage has to be caught
        // while decoding. One bad layer is enough to mesh the whole tile again.
        entry.second = encode_value(value);
    }
    (void)build_once();
    EXPECT_EQ(meshed, 4) << "an index past the vertices is not drawn";
    EXPECT_EQ(cached, 0);
}

// A tile whose results the cache holds keeps no copy of its map layers' arrays beside the
// renderer's; whoever cuts them reads each back from the entry, as the mesh was made of it.
TEST_F(TileResultsCacheTest, LayersKeepTheirArraysOnlyWhenTheCacheCannotGiveThemBack) {
    struct Case {
        bool keep, reread, held;  // the settings, and what the cache says it holds
        bool kept[2];             // the layer meshes keep their arrays, meshed then read back
    };
    // Arrays stay with the mesh when keep is set and they cannot be had again: either reread is
    // off, or the tile was just meshed and the cache does not confirm the entry. In the second row
    // the first pass therefore keeps them, and the second, which has just read the entry, does
    // not.
    const Case cases[] = {
        {true, true, true, {false, false}},
        {true, true, false, {true, false}},  // read back from the cache, it certainly holds them
        {true, false, true, {true, true}},
        {false, true, true, {false, false}},
    };
    for (const Case& c : cases) {
        // Emptied once per case, not per pass: pass 0 has to mesh and store, and pass 1 has to
        // find what it stored.
        cache_->entries.clear();
        cache_->says_held = c.held;
        // Meshed and stored, then read back from the cache.
        for (const int pass : {0, 1}) {
            const bool kept = c.kept[pass];
            SCOPED_TRACE(testing::Message() << "keep " << c.keep << " reread " << c.reread << " held " << c.held << (pass ? " read back" : " meshed"));
            SceneTree tree;
            MapStreamerSettings s;
            s.tiles_dir = tiles_;
            s.reference_tile = glm::dvec2(X0, Y0);
            s.fixed_rect = TileRect{X0, Y0, 1, 1};
            s.keep_layer_arrays = c.keep;
            s.reread_layer_arrays = c.reread;
            auto* map = tree.root()->add(std::make_unique<MapStreamer>(s));
            map->add_hooks(cache_);
            map->set_results_cache(cache_);
            map->request_centre({0, 0}, {0, 0});
            map->build_all_now();
            ASSERT_EQ(map->tiles().size(), 1U);
            TileNode& tile = *map->tiles().front();
            // True only when arrays were wanted but left to the cache. With keep off nothing is
            // kept, yet the tile does not count as held either.
            EXPECT_EQ(tile.layers_held(), c.keep && !kept);
            const io::Json entry = *decode_value(cache_->entries.at({X0, Y0}).second);
            int layers = 0;
            for (size_t i = 0; i < tile.child_count(); ++i) {
                auto* m = dynamic_cast<MeshInstance3D*>(tile.child(i));
                // Other children, such as meshes that are not map layers, are outside these
                // settings.
                if (!m || !m->mesh() || !MapStreamer::is_map_layer(m->name())) continue;
                ++layers;
                EXPECT_EQ(m->mesh()->kept_arrays(0) != nullptr, kept) << m->name();
                render::SurfaceArrays back;
                ASSERT_TRUE(decode_tile_layer(entry, m->name(), back)) << m->name();
                const SurfaceDigest got = digest_of(back);
                // The digest remains on the mesh even where kept_arrays is null, so the entry can
                // be checked against what was drawn in all four cases.
                const SurfaceDigest& want = m->mesh()->digests().at(0);
                EXPECT_EQ(std::tie(got.vertex_count, got.index_count, got.positions, got.indices, got.normals, got.uvs),
                          std::tie(want.vertex_count, want.index_count, want.positions, want.indices, want.normals, want.uvs))
                    << m->name();
            }
            // Without this, a tile with no map layers would pass, since the checks above would not
            // run.
            EXPECT_GE(layers, 3);
        }
    }
}

TEST(TileResultsCodec, ALayerIsReadBackByNameAndNothingElseIsTakenForIt) {
    render::SurfaceArrays ground;
    ground.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    ground.normals.assign(3, glm::vec3(0, 1, 0));
    ground.indices = {0, 1, 2};
    TileBuild build;
    build.layers.push_back({"Roads", ground, {}});
    build.layers.push_back({"Ground", ground, {}});
    // The layers now differ in one coordinate, 1 against 7, so a lookup that took the first layer
    // would show.
    build.layers.back().arrays.positions[1].x = 7.0f;
    const io::Json value = encode_tile_results(build);

    render::SurfaceArrays out;
    ASSERT_TRUE(decode_tile_layer(value, "Ground", out));
    EXPECT_EQ(out.positions[1].x, 7.0f) << "the named layer, not the first";
    EXPECT_EQ(out.indices, ground.indices);

    io::Json broken = value;
    broken["layers"][1]["arrays"]["i"] = pack(std::vector<uint32_t>{0, 1, 9});
    // A name that is not there, an index of 9 with three vertices, and a null pointer that stands
    // for an empty value.
    const std::pair<const io::Json*, const char*> refused[] = {
        {&value, "Water"}, {&broken, "Ground"}, {nullptr, "Ground"},
    };
    const io::Json empty;
    for (const auto& [v, name] : refused) {
        // Starts out filled, to show that a refused read does not leave the caller's arrays half
        // replaced.
        render::SurfaceArrays kept = ground;
        EXPECT_FALSE(decode_tile_layer(v ? *v : empty, name, kept)) << name;
        EXPECT_EQ(kept.positions, ground.positions) << "left untouched";
    }
}

// Custom values are kept with the surface that has them, bit for bit, and nowhere else: a
// surface without them (or an entry written before they existed) reads back with none, and a
// damaged custom array is refused like any other damaged array.
TEST(TileResultsCodec, CustomValuesComeBackWithTheirSurfaceOnly) {
    render::SurfaceArrays walls;
    walls.positions = {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}};
    walls.normals.assign(3, glm::vec3(0, 0, 1));
    walls.indices = {0, 1, 2};
    walls.custom = {{37.0f, 3630.0f, 1.5f, 7.9f}, {53.0f, 9999.0f, 0.0f, 2.6f}, {0.0f, 3631.0f, 102.37f, -1.0f}};
    render::SurfaceArrays plain = walls;
    plain.custom.clear();
    TileBuild build;
    build.layers.push_back({"Walls", walls, {}});
    build.layers.push_back({"Ground", plain, {}});
    // Goes through the bytes and not just the tree, so the packing of the custom values is tested
    // too.
    const io::Json value = *decode_value(encode_value(encode_tile_results(build)));

    render::SurfaceArrays back;
    ASSERT_TRUE(decode_tile_layer(value, "Walls", back));
    ASSERT_EQ(back.custom.size(), walls.custom.size());
    // Compares 3 * 16 = 48 bytes, stricter than ==, which takes 0.0 and -0.0 for equal. The size
    // check above keeps the read within both arrays.
    EXPECT_EQ(std::memcmp(back.custom.data(), walls.custom.data(), walls.custom.size() * sizeof(glm::vec4)), 0);
    // Read into arrays that held custom values: they do not outlive the surface read over them.
    ASSERT_TRUE(decode_surface_arrays(value["layers"][1]["arrays"], back));
    EXPECT_TRUE(back.custom.empty());
    EXPECT_FALSE(value["layers"][1]["arrays"].contains("cu")) << "no cost for surfaces without them";
    TileBuild whole;
    ASSERT_TRUE(decode_tile_results(value, whole));
    ASSERT_EQ(whole.layers.size(), 2u);
    EXPECT_EQ(whole.layers[0].arrays.custom, walls.custom);

    io::Json short_one = value;  // one value for three vertices
    short_one["layers"][0]["arrays"]["cu"] = pack(std::vector<glm::vec4>{glm::vec4(1.0f)});
    io::Json wrong_kind = value;
    // Twelve floats fill the same 48 bytes as three vec4, so the size matches and only the element
    // kind can give the array away.
    wrong_kind["layers"][0]["arrays"]["cu"] = pack(std::vector<float>(12, 1.0f));
    for (const io::Json* damaged : {&short_one, &wrong_kind}) {
        render::SurfaceArrays kept;
        EXPECT_FALSE(decode_tile_layer(*damaged, "Walls", kept));
        TileBuild b;
        EXPECT_FALSE(decode_tile_results(*damaged, b));
    }
}

TEST(TileResultsCodec, RefusesWhatIsNotAWholeSetOfResults) {
    // From no object at all, through missing colliders and missing arrays, to a "p" that is a
    // plain number and a collider with a single float: each gets further into the decoder than a
    // bare type check.
    const io::Json cases[] = {
        io::Json(),
        io::Json::array(),
        io::Json{{"layers", io::Json::array()}},
        io::Json{{"layers", {{{"name", "Ground"}}}}, {"colliders", io::Json::array()}},
        io::Json{{"layers", {{{"name", "Ground"}, {"arrays", {{"p", 1}}}}}}, {"colliders", io::Json::array()}},
        io::Json{{"layers", io::Json::array()}, {"colliders", {{{"name", "Ground"}, {"v", pack(std::vector<float>{1})}}}}},
    };
    for (const io::Json& c : cases) {
        TileBuild b;
        EXPECT_FALSE(decode_tile_results(c, b)) << c.dump();
    }
}

TEST(PackedValues, ATreeWithArraysInsideComesBackWholeAndCutBytesAreRefused) {
    const std::vector<glm::vec3> points{{1, 2, 3}, {-4, 5.5f, 6}};
    const std::vector<uint32_t> indices{0, 1, 0};
    // Arrays sit at the top, in a list, in an object inside that list, and once with no elements,
    // since packed arrays may turn up at any depth.
    const io::Json tree = {{"b", pack(points)},
                           {"list", {pack(indices), io::Json{{"x", pack(std::vector<glm::vec2>{{7, 8}})}}, 3, "texte"}},
                           {"vide", pack(std::vector<float>{})}};
    const std::string bytes = encode_value(tree);
    const std::optional<io::Json> back = decode_value(bytes);
    ASSERT_TRUE(back);
    std::vector<glm::vec3> p;
    std::vector<uint32_t> i;
    std::vector<glm::vec2> v;
    std::vector<float> f;
    ASSERT_TRUE(unpack((*back)["b"], p));
    ASSERT_TRUE(unpack((*back)["list"][0], i));
    ASSERT_TRUE(unpack((*back)["list"][1]["x"], v));
    ASSERT_TRUE(unpack((*back)["vide"], f));
    EXPECT_EQ(p, points);
    EXPECT_EQ(i, indices);
    EXPECT_EQ(v, (std::vector<glm::vec2>{{7, 8}}));
    EXPECT_TRUE(f.empty());
    EXPECT_EQ((*back)["list"][3], "texte");
    // The two points are 24 bytes and would fit six indices exactly, so the refusal must come from
    // the element kind.
    EXPECT_FALSE(unpack((*back)["b"], i)) << "another kind of array";

    // Nothing at all, a cut near the start, one in the middle, and one that loses just the last
    // byte.
    for (size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(decode_value(std::string_view(bytes).substr(0, cut))) << "cut at " << cut;
    }
    // The bytes must end where the last array does; a single extra one is refused, just as a
    // missing one is.
    EXPECT_FALSE(decode_value(bytes + "x")) << "bytes past the last array";
}
