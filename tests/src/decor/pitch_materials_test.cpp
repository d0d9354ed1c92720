// The pitch meshes and their shared materials: triangle winding and texture coordinates, the
// collision copy, one surface per material; one material per name across threads, the surface
// rows, the paints, and the season's tint on the one grass slab.

#include <gtest/gtest.h>

#include <thread>

#include <glm/geometric.hpp>

#include "src/decor/pitch_materials.h"
#include "src/decor/pitch_mesh_builder.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// Triangles go into buckets by material name, in order of first use. The winding is corrected
// against the given normal, so callers need not order their vertices, and a wrong order would
// otherwise leave faces turned away from the viewer.
TEST(PitchMeshBuilder, TrianglesFaceTheirNormalWithMetreCoordinates) {
    PitchMeshBuilder b;
    EXPECT_TRUE(b.is_empty());
    const glm::vec3 up{0.0F, 1.0F, 0.0F};
    // Counter-clockwise seen from above (the renderer's front faces): kept.
    b.tri("line", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, up);
    // Clockwise from above: the last two vertices swap.
    b.tri("line", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, up, true);
    // A wall quad facing +x, into another bucket.
    b.quad("slab_1", {2, 0, 0}, {2, 0, 1}, {2, 1, 1}, {2, 1, 0}, {1.0F, 0.0F, 0.0F});
    ASSERT_EQ(b.surfaces().size(), 2U);
    const PitchMeshBuilder::Bucket& lines = b.surfaces()[0];
    EXPECT_EQ(lines.v[1], glm::vec3(0, 0, 1));
    EXPECT_EQ(lines.v[2], glm::vec3(1, 0, 0));
    // Index 4 is the second vertex of the second triangle, given as (1, 0, 0) and swapped with the
    // third.
    EXPECT_EQ(lines.v[4], glm::vec3(0, 0, 1));
    for (std::size_t t = 0; t < lines.v.size(); t += 3) {
        EXPECT_GT(glm::dot(glm::cross(lines.v[t + 1] - lines.v[t], lines.v[t + 2] - lines.v[t]), up), 0.0F);
    }
    EXPECT_EQ(lines.uv[2], glm::vec2(1.0F, 0.0F));  // (x, z) on tops
    const PitchMeshBuilder::Bucket& wall = b.surfaces()[1];
    for (std::size_t i = 0; i < wall.v.size(); ++i) {
        // Along a wall facing x or z one of the two coordinates is constant, so x + z advances in
        // metres along either. The corner (2, 1, 1) gets (3, -1).
        EXPECT_EQ(wall.uv[i], glm::vec2(wall.v[i].x + wall.v[i].z, -wall.v[i].y));
        EXPECT_EQ(wall.n[i], glm::vec3(1.0F, 0.0F, 0.0F));
    }
    // Two single triangles and a quad of two.
    EXPECT_EQ(b.triangle_count(), 4);
    ASSERT_EQ(b.collision().size(), 3U);  // only the one flagged
    // The collision copy has the corrected winding too, not the order the caller gave.
    EXPECT_EQ(b.collision()[1], glm::vec3(0, 0, 1));
}

class PitchMaterialsTest : public NullRendererTest {
protected:
    // Materials are kept in a static store, so it is emptied once the renderer fixture is ready
    // and again before that fixture is taken down. Otherwise a test would receive materials made
    // for an earlier one.
    void SetUp() override {
        NullRendererTest::SetUp();
        PitchMaterials::clear();
    }
    void TearDown() override {
        PitchMaterials::clear();
        NullRendererTest::TearDown();
    }
    // Returns -1 in each channel when the parameter is missing or of another type, a value no
    // colour in these tests has.
    glm::vec3 param(const std::shared_ptr<engine::Material>& m, std::string_view name) const {
        const engine::render::ShaderValue* v = server->material_get_param(m->id(), name);
        return v && std::holds_alternative<glm::vec3>(*v) ? std::get<glm::vec3>(*v) : glm::vec3(-1.0F);
    }
};

// Both threads ask for a name that is not stored yet, so they may both try to create it. They must
// end up with the same object, and a later call must return it again.
TEST_F(PitchMaterialsTest, OneMaterialPerNameFromEveryThread) {
    std::shared_ptr<engine::Material> a;
    std::shared_ptr<engine::Material> b;
    std::thread ta([&] { a = PitchMaterials::get_material("slab_5"); });
    std::thread tb([&] { b = PitchMaterials::get_material("slab_5"); });
    // Each thread writes its own pointer; joining first makes both safe to read.
    ta.join();
    tb.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(PitchMaterials::get_material("slab_5"), a);
    EXPECT_NE(PitchMaterials::get_material("slab_6"), a);
}

TEST_F(PitchMaterialsTest, SurfacesPaintsAndTheMagentaOfAMissingName) {
    struct Case {
        const char* name;
        glm::vec3 base;
    };
    const Case slabs[] = {
        {"slab_1", {0.47F, 0.47F, 0.46F}},
        {"slab_11", {0.45F, 0.37F, 0.27F}},
        {"slab_12", {0.42F, 0.42F, 0.42F}},   // past the table: unknown
        {"slab_x", {0.42F, 0.42F, 0.42F}},
    };
    for (const Case& c : slabs) {
        const std::shared_ptr<engine::Material> m = PitchMaterials::get_material(c.name);
        EXPECT_EQ(param(m, "base_color"), c.base) << c.name;
        // The joints are the base colour at 0.6, so the unknown grey 0.42 gives 0.252. The
        // fallback follows the same rule as the known slabs.
        EXPECT_EQ(param(m, "joint_color"), c.base * 0.6F) << c.name;
    }
    const engine::render::StandardMaterial* orange =
        server->material_get_standard(PitchMaterials::get_material("line_orange")->id());
    ASSERT_NE(orange, nullptr);
    EXPECT_EQ(glm::vec3(orange->albedo_color), glm::vec3(0.8F, 0.36F, 0.2F));
    const engine::render::StandardMaterial* net = server->material_get_standard(PitchMaterials::get_material("pitch_net")->id());
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->transparency, engine::render::Transparency::alpha_blend);
    // A net is seen from both sides, so its faces must not be culled.
    EXPECT_EQ(net->cull, engine::render::CullMode::disabled);
    // A name with no paint still yields a material, in a magenta that stands out, and not a null
    // pointer.
    const engine::render::StandardMaterial* missing = server->material_get_standard(PitchMaterials::get_material("goal_paint")->id());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(glm::vec3(missing->albedo_color), glm::vec3(1.0F, 0.0F, 1.0F));
    EXPECT_EQ(PitchMaterials::surface_of("artificial_turf"), 4);
    // An unknown surface name falls back to row 0.
    EXPECT_EQ(PitchMaterials::surface_of("tartan"), 0);
}

// The tint is applied at half strength: 1.28 becomes 1 + 0.28 / 2 = 1.14, 1.06 becomes 1.03 and
// 0.78 becomes 0.89. Red thus goes from 0.25 to 0.285.
TEST_F(PitchMaterialsTest, TheSeasonTintsTheSharedGrassSlabNowAndLater) {
    const std::shared_ptr<engine::Material> grass = PitchMaterials::get_material("slab_3");
    PitchMaterials::apply_grass_tint({1.28, 1.06, 0.78});
    // Read through the pointer fetched before the tint: the shared material is changed in place,
    // so meshes that already hold it follow the season.
    const glm::vec3 base = param(grass, "base_color");
    EXPECT_NEAR(base.r, 0.25F * 1.14F, 1e-6F);
    EXPECT_NEAR(base.g, 0.38F * 1.03F, 1e-6F);
    EXPECT_NEAR(base.b, 0.15F * 0.89F, 1e-6F);
    // The second grass colour takes the same factor, which keeps the contrast between the two.
    EXPECT_NEAR(param(grass, "alt_color").r, 0.33F * 1.14F, 1e-6F);
    // Concrete keeps its colour; a grass slab made after the tint starts tinted.
    EXPECT_EQ(param(PitchMaterials::get_material("slab_1"), "base_color"), glm::vec3(0.47F, 0.47F, 0.46F));
    PitchMaterials::clear();
    // No grass slab exists at this moment, so the tint has to be remembered until the next line
    // creates one.
    PitchMaterials::apply_grass_tint({1.28, 1.06, 0.78});
    EXPECT_NEAR(param(PitchMaterials::get_material("slab_3"), "base_color").r, 0.25F * 1.14F, 1e-6F);
}

}  // namespace
}  // namespace game
