/*
 * Checks that mesh_tile calls the dressing layers in a set order and that what they place survives
 * the results cache. A recording subclass hands over one group per placing call and one surface
 * value per road. The built tile then goes through encode_tile_results, encode_value and their
 * decoders, and the copy is compared with the build. Damaged results and a tile meshed without
 * layers are covered as well.
 */
#include "engine/map/dressing_layers.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/map/packed_values.h"
#include "engine/map/tile_mesher.h"
#include "engine/map/tile_results_codec.h"

using namespace engine;
using namespace engine::map;

namespace {

// Layers that note the order they ran in and each place one group.
class OrderedLayers : public DressingLayers {
public:
    // Mutable because the layer methods are const; the test reads it back once mesh_tile has
    // returned.
    mutable std::string order;
    void add(TileDressing& out, const char* what) const {
        order += what;
        order += ' ';
        out.groups.push_back({FURNITURE_NODE, std::string(what) + NEAR_SUFFIX,
                              {glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3))}, {glm::vec4(0.5f, 1, 2, 3)}});
    }
    void furniture(TileDressing& out, const TileData&, glm::dvec3) const override { add(out, "furniture"); }
    void lamps(TileDressing& out, const TileData&, glm::dvec3) const override { add(out, "lamps"); }
    void pitches(TileDressing& out, const TileData&, glm::dvec3) const override { add(out, "pitches"); }
    void trees(TileDressing& out, const TileData&, glm::dvec3) const override { add(out, "trees"); }
    // Places no group, so five calls give four groups. It adds no trailing space either, which is
    // why the joined order ends exactly in "surfaces".
    void surfaces(TileDressing& out, const TileData& data, glm::dvec3) const override {
        order += "surfaces";
        out.road_surfaces.assign(data.roads.size(), 2);
    }
};

TEST(DressingLayers, RunInTheirOrderAndAreCachedWithTheTile) {
    auto data = std::make_shared<TileData>();
    data->tile_size = 100.0F;
    data->roads.resize(3);
    auto layers = std::make_shared<OrderedLayers>();
    TileMesherSettings settings;
    settings.dressing = layers;
    const TileBuild build = mesh_tile(data, glm::dvec3(0), nullptr, settings);
    EXPECT_EQ(layers->order, "furniture lamps pitches trees surfaces");
    ASSERT_EQ(build.dressing.groups.size(), 4U);
    EXPECT_EQ(build.dressing.road_surfaces, (std::vector<std::uint8_t>{2, 2, 2}));

    const io::Json value = decode_value(encode_value(encode_tile_results(build))).value();
    TileBuild back;
    ASSERT_TRUE(decode_tile_results(value, back));
    ASSERT_EQ(back.dressing.groups.size(), 4U);
    // Groups keep the order of the calls, so index 1 is the lamps: "lamps" with the near suffix
    // gives "lamps_lod0".
    const DressingGroup& g = back.dressing.groups[1];
    EXPECT_EQ(g.parent, "StreetFurniture");
    EXPECT_EQ(g.name, "lamps_lod0");
    ASSERT_EQ(g.transforms.size(), 1U);
    EXPECT_EQ(g.transforms[0], build.dressing.groups[1].transforms[0]);
    EXPECT_EQ(g.custom, build.dressing.groups[1].custom);
    EXPECT_EQ(back.dressing.road_surfaces, build.dressing.road_surfaces);

    // A group whose custom values do not match its instances is not taken.
    io::Json broken = value;
    // The first group has one transform, so two custom values against it must make the decoder
    // return false.
    broken["dressing"]["groups"][0]["c"] = pack(std::vector<glm::vec4>(2, glm::vec4(0.0f)));
    TileBuild refused;
    EXPECT_FALSE(decode_tile_results(broken, refused));

    // Without layers a tile has no dressing, and its results say nothing of one.
    const TileBuild bare = mesh_tile(data, glm::dvec3(0), nullptr);
    EXPECT_TRUE(bare.dressing.empty());
    EXPECT_FALSE(encode_tile_results(bare).contains("dressing"));
}

}  // namespace
