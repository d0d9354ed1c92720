// Items of several meshes baked into one: where their vertices go, what each carries for the
// merged shaders, and which surface they join.

#include "src/decor/baked_furniture.h"

#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "src/decor/baked_instances.h"
#include "src/decor/furniture_models.h"
#include "src/decor/lamp_models.h"
#include "tests/src/decor/catalogue_fixture.h"

namespace game {
namespace {

using engine::render::SurfaceArrays;

TEST(BakedInstances, ItemsAreMovedByTheirTransformAndCarryTheirOwnData) {
    SurfaceArrays indexed;  // one triangle, indexed, with normals and colours
    indexed.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    indexed.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    indexed.colors.assign(3, glm::vec4(0.2F, 0.3F, 0.4F, 1.0F));
    indexed.uvs = {{0.5F, 0.5F}, {0.5F, 0.5F}, {0.5F, 0.5F}};
    indexed.indices = {0, 1, 2, 0, 2, 7};  // the second triangle reads off the arrays
    SurfaceArrays bare;                    // a triangle list with positions only
    // Without indices, each three positions in turn make a triangle.
    bare.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};

    BakedInstances baked(2);
    EXPECT_TRUE(baked.empty());
    // Turned a quarter about the vertical, scaled by 2 and moved to (10, 0, 20).
    const glm::mat4 turned = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0F), {10, 0, 20}), 1.5707964F, {0, 1, 0}),
                                        glm::vec3(2.0F));
    // The item's data are its custom vector, then an optional UV and an optional second UV. An
    // absent UV leaves the source's own in place, as checked below.
    baked.add(0, indexed, turned, {{1, 2, 3, 4}, std::nullopt, glm::vec2(7, 8)});
    baked.add(0, bare, glm::translate(glm::mat4(1.0F), {0, 5, 0}), {{5, 6, 7, 8}, glm::vec2(9, 9), std::nullopt});
    baked.add(1, bare, glm::mat4(1.0F), {});
    baked.add(7, bare, glm::mat4(1.0F), {});  // no such surface: ignored

    // Every array must be as long as the positions, even where a source had no such data;
    // otherwise the second item's values would land on the wrong vertices.
    const SurfaceArrays& s = baked.surface(0);
    ASSERT_EQ(s.positions.size(), 6U);
    ASSERT_EQ(s.normals.size(), 6U);
    ASSERT_EQ(s.colors.size(), 6U);
    ASSERT_EQ(s.uvs.size(), 6U);
    ASSERT_EQ(s.uv2s.size(), 6U);
    ASSERT_EQ(s.custom.size(), 6U);
    // The second item's indices are shifted by the three vertices already there, giving 3, 4, 5.
    EXPECT_EQ(s.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));  // the stray triangle dropped
    EXPECT_NEAR(s.positions[1].x, 10.0F, 1e-4);                        // (1, 0, 0) turned to −z, doubled
    // The turned and doubled point lies at z = -2 from the item's origin, so 20 - 2 = 18.
    EXPECT_NEAR(s.positions[1].z, 18.0F, 1e-4);
    // The scale of 2 would leave a length of 2 if the normal were not brought back to unit length.
    EXPECT_NEAR(s.normals[0].z, -1.0F, 1e-4);  // the normal turns, and stays of unit length
    EXPECT_NEAR(glm::length(s.normals[0]), 1.0F, 1e-5);
    EXPECT_EQ(s.colors[0], glm::vec4(0.2F, 0.3F, 0.4F, 1.0F));
    EXPECT_EQ(s.uvs[0], glm::vec2(0.5F));  // the source's own
    EXPECT_EQ(s.uv2s[0], glm::vec2(7, 8));
    EXPECT_EQ(s.custom[2], glm::vec4(1, 2, 3, 4));
    // The bare item: moved up, default normal and colour, its own UV and data.
    EXPECT_NEAR(s.positions[4].y, 5.0F, 1e-5);
    EXPECT_EQ(s.normals[4], glm::vec3(0, 1, 0));
    EXPECT_EQ(s.colors[4], glm::vec4(1.0F));
    EXPECT_EQ(s.uvs[4], glm::vec2(9, 9));
    // Neither the source nor the item gave a second UV, so it is filled with zero.
    EXPECT_EQ(s.uv2s[4], glm::vec2(0.0F));
    EXPECT_EQ(s.custom[5], glm::vec4(5, 6, 7, 8));
    EXPECT_EQ(baked.surface(1).indices.size(), 3U);
    EXPECT_FALSE(baked.empty());
}

TEST(BakedFurniture, SurfacesAndLooksFollowTheSharedMaterialNames) {
    // A material name yields the surface an item joins and a pair of numbers for the merged
    // shader. The second number carries either a plain value, as 0.4 for metal, or the GLOW
    // marker.
    struct Case {
        const char* material;
        size_t surface;
        glm::vec2 look;
    };
    const Case cases[] = {
        {"fm_matte", BakedFurniture::OPAQUE, {0.8F, 0.0F}},
        {"fm_metal", BakedFurniture::OPAQUE, {0.45F, 0.4F}},
        {"fm_glow", BakedFurniture::OPAQUE, {0.8F, BakedFurniture::GLOW}},
        {"fm_bag", BakedFurniture::BAG, {0.3F, 0.0F}},
        {"pierre", BakedFurniture::OPAQUE, {0.8F, 0.0F}},  // any other name: the default look
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BakedFurniture::surface_of(c.material), c.surface) << c.material;
        EXPECT_EQ(BakedFurniture::look_of(c.material), c.look) << c.material;
    }
}

class BakedFurnitureTest : public CatalogueMeshesTest {};

TEST_F(BakedFurnitureTest, FarItemsCarryTheirFootAndTheirModelsDistances) {
    const auto bench = FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 1);
    const auto cabinet = FurnitureModels::mesh(FurnitureModels::CABINET_GREEN, 1);
    ASSERT_TRUE(bench && cabinet);
    BakedInstances baked(BakedFurniture::SURFACES);
    // The feet are over 40 m apart, so a vertex that carried another item's foot would fail the
    // 2.5 m test below by a wide margin.
    const std::vector<glm::mat4> benches = {glm::translate(glm::mat4(1.0F), {10, 1, 20}),
                                            glm::translate(glm::mat4(1.0F), {-30, 0, 5})};
    const std::vector<glm::mat4> cabinets = {glm::translate(glm::mat4(1.0F), {50, 0, 60})};
    BakedFurniture::add_far(baked, *bench, benches, 30.0F, 120.0F);
    BakedFurniture::add_far(baked, *cabinet, cabinets, 35.0F, 160.0F);

    const SurfaceArrays& s = baked.surface(BakedFurniture::OPAQUE);
    // A set folds the many vertices of an item into one entry, so exactly three feet must remain
    // for three items.
    std::set<std::pair<float, float>> feet;
    size_t cabinet_vertices = 0;
    for (size_t v = 0; v < s.positions.size(); ++v) {
        // The custom vector holds the foot's x and z, then the near and far distances.
        const glm::vec4& c = s.custom[v];
        feet.insert({c.x, c.y});
        // Every vertex stands near its own item's foot, with that item's model's distances.
        EXPECT_LT(glm::distance(glm::vec2(s.positions[v].x, s.positions[v].z), glm::vec2(c.x, c.y)), 2.5F);
        // Exact comparison works because the foot is taken unchanged from the translation, and 50
        // has an exact float value.
        if (c.x == 50.0F) {
            ++cabinet_vertices;
            EXPECT_EQ(glm::vec2(c.z, c.w), glm::vec2(35.0F, 160.0F));
        } else {
            EXPECT_EQ(glm::vec2(c.z, c.w), glm::vec2(30.0F, 120.0F));
        }
    }
    EXPECT_EQ(feet, (std::set<std::pair<float, float>>{{10.0F, 20.0F}, {-30.0F, 5.0F}, {50.0F, 60.0F}}));
    EXPECT_GT(cabinet_vertices, 0U);
    // Triangles are counted on the source meshes and compared with both baked surfaces together,
    // so none may be lost or doubled: two benches and one cabinet.
    size_t bench_triangles = 0;
    for (int i = 0; i < bench->surface_count(); ++i) bench_triangles += bench->kept_arrays(i)->triangle_count();
    size_t cabinet_triangles = 0;
    for (int i = 0; i < cabinet->surface_count(); ++i) cabinet_triangles += cabinet->kept_arrays(i)->triangle_count();
    EXPECT_EQ(s.triangle_count() + baked.surface(BakedFurniture::BAG).triangle_count(),
              2 * bench_triangles + cabinet_triangles);
}

TEST_F(BakedFurnitureTest, TheBagBinsSeeThroughFilmGoesToItsOwnSurfaceAndNotIntoAShadowCopy) {
    const auto bag = FurnitureModels::mesh(FurnitureModels::BASKET_BAG, 1);
    ASSERT_TRUE(bag);
    // The expected split comes from the source's surface names, so the test holds whatever the
    // model's number of triangles.
    size_t bag_triangles = 0, other_triangles = 0;
    for (int i = 0; i < bag->surface_count(); ++i) {
        (bag->surface_name(i) == "fm_bag" ? bag_triangles : other_triangles) += bag->kept_arrays(i)->triangle_count();
    }
    BakedInstances baked(BakedFurniture::SURFACES);
    const std::vector<glm::mat4> at = {glm::mat4(1.0F)};
    BakedFurniture::add_far(baked, *bag, at, 25.0F, 80.0F);
    EXPECT_EQ(baked.surface(BakedFurniture::BAG).triangle_count(), bag_triangles);
    EXPECT_EQ(baked.surface(BakedFurniture::OPAQUE).triangle_count(), other_triangles);
    // Without film in the model, the equalities above and the zero below would prove nothing.
    EXPECT_GT(bag_triangles, 0U);

    BakedInstances shadow(BakedFurniture::SURFACES);  // a shadow copy: the frame without its film
    // The last argument leaves the film out altogether; it must not slip into the opaque surface,
    // whose count therefore stays the same as before.
    BakedFurniture::add_far(shadow, *bag, at, 0.0F, 25.0F, false);
    EXPECT_EQ(shadow.surface(BakedFurniture::BAG).triangle_count(), 0U);
    EXPECT_EQ(shadow.surface(BakedFurniture::OPAQUE).triangle_count(), other_triangles);
}

TEST_F(BakedFurnitureTest, LampsCarryTheirDataMarkedTheirFootAndTheirReach) {
    const auto globe = LampModels::mesh(LampModels::GLOBE);
    const auto mast = LampModels::mesh(LampModels::MAST_ARM, true);
    ASSERT_TRUE(globe && mast);
    BakedInstances baked(1);
    const std::vector<glm::mat4> globes = {glm::translate(glm::mat4(1.0F), {5, 0, 6})};
    const std::vector<glm::mat4> masts = {glm::translate(glm::mat4(1.0F), {-8, 0, 9}), glm::translate(glm::mat4(1.0F), {40, 0, 9})};
    // The globe and the masts get different data, so that a mix-up between the two calls would
    // show.
    const glm::vec4 warm_beacon = LampModels::instance_custom(LampModels::COLOUR_BRUN, false, LampModels::LIGHT_WARM, true);
    const glm::vec4 sodium = LampModels::instance_custom(LampModels::COLOUR_NOIR, true);
    // The data run parallel to the transforms, one vector for each lamp.
    BakedFurniture::add_lamps(baked, *globe, globes, std::vector<glm::vec4>{warm_beacon}, 400.0F);
    BakedFurniture::add_lamps(baked, *mast, masts, std::vector<glm::vec4>{sodium, sodium}, 400.0F);

    const SurfaceArrays& s = baked.surface(0);
    ASSERT_FALSE(s.positions.empty());
    std::set<std::pair<float, float>> feet;
    // For lamps the foot goes into the second UV and the reach into the first one's x, since the
    // custom vector is taken by the lamp's own data.
    for (size_t v = 0; v < s.positions.size(); ++v) {
        feet.insert({s.uv2s[v].x, s.uv2s[v].y});
        EXPECT_EQ(s.uvs[v].x, 400.0F);
        // Only the globe has its foot at x = 5, which tells its vertices from those of the masts.
        const glm::vec4 own = s.uv2s[v].x == 5.0F ? warm_beacon : sodium;
        // The mark is added to the fourth component rather than written over it, so the lamp's own
        // value there still counts.
        EXPECT_EQ(s.custom[v], own + glm::vec4(0, 0, 0, LampModels::BAKED_MARK)) << v;
    }
    // Two masts baked in one call must keep two separate feet.
    EXPECT_EQ(feet, (std::set<std::pair<float, float>>{{5.0F, 6.0F}, {-8.0F, 9.0F}, {40.0F, 9.0F}}));
}

}  // namespace
}  // namespace game
