#include <gtest/gtest.h>

#include <map>
#include <mutex>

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

constexpr int X0 = 32483;
constexpr int Y0 = 22992;

// An in-memory results cache with a key per tile, as the game's tile cache gives.
class MemoryCache : public MapTileHooks, public TileResultsCache {
public:
    std::string results_key(const TileData& d, const std::filesystem::path& file) override {
        return "clé " + std::to_string(d.x) + "," + std::to_string(d.y) + " " + file.filename().string() + generation;
    }
    std::optional<io::Json> fetch(int x, int y, const std::string& key) override {
        const std::lock_guard hold(lock);
        auto it = entries.find({x, y});
        if (it == entries.end() || it->second.first != key) return std::nullopt;
        // Through the bytes, as a file would hold them.
        return decode_value(it->second.second);
    }
    void store(int x, int y, const std::string& key, io::Json value) override {
        const std::lock_guard hold(lock);
        entries[{x, y}] = {key, encode_value(value)};
    }
    std::mutex lock;
    std::map<std::pair<int, int>, std::pair<std::string, std::string>> entries;
    std::string generation;
};

// What a built tile shows: its layers' digests and its colliders' sizes.
std::string describe(TileNode& tile) {
    std::string out;
    for (size_t i = 0; i < tile.child_count(); ++i) {
        if (auto* m = dynamic_cast<MeshInstance3D*>(tile.child(i)); m && m->mesh()) {
            const SurfaceDigest& d = m->mesh()->digests().at(0);
            out += m->name() + ":" + std::to_string(d.vertex_count) + "/" + std::to_string(d.positions) + "/" +
                   std::to_string(d.colors) + "/" + std::to_string(d.indices) + ";";
        }
    }
    if (auto* body = dynamic_cast<StaticBody3D*>(tile.find_child("Collisions"))) {
        for (CollisionShape3D* s : body->shapes()) {
            const physics::Shape& shape = s->shape();
            out += s->name() + ":" + std::to_string(shape.mesh ? shape.mesh->indices.size() : shape.points.size()) + ";";
        }
    }
    return out;
}

class TileResultsCacheTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> build_once() {
        SceneTree tree;
        MapStreamerSettings s;
        s.tiles_dir = tiles_;
        s.reference_tile = glm::dvec2(X0, Y0);
        s.fixed_rect = TileRect{X0, Y0, 2, 2};
        auto* map = tree.root()->add(std::make_unique<MapStreamer>(s));
        map->add_hooks(cache_);
        map->set_results_cache(cache_);
        map->request_centre({0, 0}, {0, 0});
        map->build_all_now();
        cached = map->cached_tiles();
        meshed = map->meshed_tiles();
        std::map<std::string, std::string> out;
        for (TileNode* t : map->tiles()) out[t->name()] = describe(*t) + " key=" + t->results_key();
        return out;
    }

    std::filesystem::path tiles_ =
        test_support::write_tile_block("brumaline_results_cache", {.columns = 2, .rows = 2, .buildings = 12, .roads = 4});
    std::shared_ptr<MemoryCache> cache_ = std::make_shared<MemoryCache>();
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
    EXPECT_NE(first.begin()->second.find("Buildings:"), std::string::npos);
    EXPECT_NE(first.begin()->second.find("Ground:"), std::string::npos);

    // Another key (changed inputs) builds again.
    cache_->generation = " v2";
    (void)build_once();
    EXPECT_EQ(meshed, 4);
}

TEST_F(TileResultsCacheTest, DamagedResultsAreMeshedAgain) {
    (void)build_once();
    for (auto& [cell, entry] : cache_->entries) {
        io::Json value = *decode_value(entry.second);
        value["layers"][0]["arrays"]["i"] = pack(std::vector<uint32_t>{0, 1, 999999});
        entry.second = encode_value(value);
    }
    (void)build_once();
    EXPECT_EQ(meshed, 4) << "an index past the vertices is not drawn";
    EXPECT_EQ(cached, 0);
}

TEST(TileResultsCodec, RefusesWhatIsNotAWholeSetOfResults) {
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
    EXPECT_FALSE(unpack((*back)["b"], i)) << "another kind of array";

    for (size_t cut : {size_t{0}, size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(decode_value(std::string_view(bytes).substr(0, cut))) << "cut at " << cut;
    }
    EXPECT_FALSE(decode_value(bytes + "x")) << "bytes past the last array";
}
