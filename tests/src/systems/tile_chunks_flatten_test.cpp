// TileChunks' flattening: a model's surfaces merged into one, coloured by their materials.

#include "engine/scene3d/mesh.h"
#include "src/systems/tile_chunks.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// TileChunks remembers material colours by id in static state, so it is cleared on both sides of a
// test: a colour kept for one test's material must not answer for a material of the next.
class TileChunksFlattenTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TileChunks::clear();
    }
    // Cleared before the base class tears down, while the renderer that the held materials belong
    // to still stands.
    void TearDown() override {
        TileChunks::clear();
        NullRendererTest::TearDown();
    }
    static std::shared_ptr<const engine::render::SurfaceArrays> triangle(float x, bool normals, bool indexed) {
        auto a = std::make_shared<engine::render::SurfaceArrays>();
        a->positions = {{x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1}};
        if (normals) a->normals.assign(3, glm::vec3(1, 0, 0));
        // Not in counting order, so a result built from these indices can be told from one
        // numbered 0, 1, 2.
        if (indexed) a->indices = {0, 2, 1};
        return a;
    }
};

// A colour may come as three or four components, and the alpha is always 1 in the result: the
// standard material goes in with 0.5 and comes out opaque. Without a colour to read, the answer is
// a 0.7 grey.
TEST_F(TileChunksFlattenTest, MaterialColours) {
    engine::render::StandardMaterial standard;
    standard.albedo_color = {0.2f, 0.4f, 0.6f, 0.5f};
    const engine::Material plain(standard);
    const engine::render::ShaderId shader = server->shader_create({});
    engine::Material by_base(shader);
    by_base.set_param("base_color", glm::vec3(0.9f, 0.1f, 0.1f));
    by_base.set_param("roughness", 0.3f);
    engine::Material by_albedo(shader);
    by_albedo.set_param("color", glm::vec4(0.0f, 0.0f, 1.0f, 0.2f));
    by_albedo.set_param("albedo", glm::vec4(0.0f, 1.0f, 0.0f, 0.3f));  // the first name wins
    const engine::Material bare(shader);
    const struct {
        const char* name;
        engine::render::MaterialId material;
        glm::vec4 colour;
    } cases[] = {
        {"standard", plain.id(), {0.2f, 0.4f, 0.6f, 1.0f}},
        {"base_color", by_base.id(), {0.9f, 0.1f, 0.1f, 1.0f}},
        {"albedo before color", by_albedo.id(), {0.0f, 1.0f, 0.0f, 1.0f}},
        {"no colour parameter", bare.id(), {0.7f, 0.7f, 0.7f, 1.0f}},
        {"no material", {}, {0.7f, 0.7f, 0.7f, 1.0f}},
    };
    for (const auto& c : cases) EXPECT_EQ(TileChunks::material_colour(c.material), c.colour) << c.name;
    // Cached: a later change of the material does not reach the flattened colours.
    by_base.set_param("base_color", glm::vec3(0.0f));
    EXPECT_EQ(TileChunks::material_colour(by_base.id()), glm::vec4(0.9f, 0.1f, 0.1f, 1.0f));
}

TEST_F(TileChunksFlattenTest, EverySurfaceJoinsOneColouredSurface) {
    engine::render::StandardMaterial red_settings;
    red_settings.albedo_color = {1, 0, 0, 1};
    const engine::Material red(red_settings);
    engine::render::StandardMaterial blue_settings;
    blue_settings.albedo_color = {0, 0, 1, 1};
    const engine::Material blue(blue_settings);
    engine::Mesh mesh;
    mesh.add_kept_surface(triangle(0, true, true), red.id(), {});
    mesh.add_kept_surface(triangle(5, false, false), blue.id(), {});
    auto broken = std::make_shared<engine::render::SurfaceArrays>(*triangle(9, true, true));
    // Index 7 lies outside the three vertices, so the first triangle must be dropped by itself,
    // without losing the good one after it.
    broken->indices = {0, 1, 7, 0, 1, 2};  // one triangle past the vertices, one good
    mesh.add_kept_surface(broken, red.id(), {});

    const engine::render::SurfaceArrays flat = TileChunks::flatten_arrays(mesh);
    ASSERT_EQ(flat.positions.size(), 9U);
    // The first surface keeps its order 0, 2, 1. The second has no indices, so it is numbered 0,
    // 1, 2 and shifted by the three vertices before it. The third keeps only its good triangle,
    // shifted by six to 6, 7, 8.
    EXPECT_EQ(flat.indices, (std::vector<uint32_t>{0, 2, 1, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(flat.normals[0], glm::vec3(1, 0, 0));
    EXPECT_EQ(flat.normals[3], glm::vec3(0, 1, 0)) << "up where a surface has none";
    EXPECT_EQ(flat.colors[0], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(flat.colors[4], glm::vec4(0, 0, 1, 1));
    // Vertex 4 is the second corner of the second triangle, which starts at x = 5, hence 6.
    EXPECT_EQ(flat.positions[4], glm::vec3(6, 0, 0));

    // An override colours every vertex.
    const engine::render::SurfaceArrays grey = TileChunks::flatten_arrays(mesh, blue.id());
    for (const glm::vec4& c : grey.colors) EXPECT_EQ(c, glm::vec4(0, 0, 1, 1));
    const std::shared_ptr<engine::Mesh> made = TileChunks::flatten(mesh);
    ASSERT_EQ(made->surface_count(), 1);
    // With the colours moved into the vertices, the single surface can use one shared material in
    // place of those of its sources.
    EXPECT_EQ(made->surface_material(0), TileChunks::far_material()->id());
}

}  // namespace
}  // namespace game
