// Per-object shader parameters: on the full renderer on the object itself with the material
// shared; on the compatibility renderer on the object's own plain copies of its materials.

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/services/instance_params.h"

namespace game {
namespace {

using engine::render::RenderingMethod;

// The fragment reads tint, so the declarations passed in must declare it. The two shaders built
// from this differ only in the instance keyword.
engine::render::ShaderCode code_with(const char* declarations) {
    engine::render::ShaderCode c;
    c.declarations = declarations;
    c.fragment = "ALBEDO = tint.rgb;\n";
    return c;
}

// Runs on the null backend and reads parameters back from the server, so these tests need no
// OpenGL.
class InstanceParamsTest : public ::testing::TestWithParam<RenderingMethod> {
protected:
    void SetUp() override {
        engine::render::RenderServerSettings s;
        s.backend = engine::render::BackendChoice::null;
        s.rendering_method = GetParam();
        server = std::make_unique<engine::render::RenderServer>(s);
        engine::World3D::install(server.get(), nullptr);
        // InstanceParams remembers the plain shader it made for each shader. Every test builds a
        // new server, so entries that belong to an earlier one must be gone before new shaders are
        // created.
        InstanceParams::clear();
        tinted = std::make_shared<engine::Material>(server->shader_create(code_with("instance uniform vec4 tint;\n")));
        plain = std::make_shared<engine::Material>(server->shader_create(code_with("uniform vec4 tint;\n")));
    }
    void TearDown() override {
        // Nodes and materials are released while their server is still alive and installed; the
        // server itself is destroyed later, with the fixture.
        tree.reset();
        tinted.reset();
        plain.reset();
        InstanceParams::clear();
        engine::World3D::install(nullptr, nullptr);
    }
    // A mesh of `surfaces` triangles, each drawn with the given material.
    std::shared_ptr<engine::Mesh> mesh_of(std::initializer_list<const engine::Material*> materials) {
        auto mesh = std::make_shared<engine::Mesh>();
        for (const engine::Material* m : materials) {
            engine::render::SurfaceArrays a;
            a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            // Surfaces are added in list order, so position i in the list is surface i in the
            // tests. A null entry gives a surface with a default material id.
            mesh->add_surface(a, m ? m->id() : engine::render::MaterialId{});
        }
        return mesh;
    }
    // The tree owns the node, so the reference stays good until TearDown resets the tree.
    engine::MeshInstance3D& add(std::shared_ptr<engine::Mesh> mesh) {
        return *tree->root()->emplace_child<engine::MeshInstance3D>("Objet", std::move(mesh));
    }
    // Null means that the server holds no value for this object, which is how the tests tell unset
    // from set.
    [[nodiscard]] const engine::render::ShaderValue* own_value(const engine::MeshInstance3D& m) const {
        return server->instance_get_shader_parameter(m.instance_id_in_renderer(), "tint");
    }
    [[nodiscard]] const engine::render::ShaderValue* material_value(engine::render::MaterialId id) const {
        return server->material_get_param(id, "tint");
    }
    // GetParam is valid only while a parameterized test is running, so this cannot be used to
    // initialise anything static.
    [[nodiscard]] static bool compat() { return GetParam() == RenderingMethod::compatibility; }

    std::unique_ptr<engine::render::RenderServer> server;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    std::shared_ptr<engine::Material> tinted, plain;
};

const glm::vec4 RED{1.0f, 0.0f, 0.0f, 1.0f};

TEST_P(InstanceParamsTest, TwoObjectsSharingAMaterialEachGetTheirOwnValue) {
    auto mesh = mesh_of({tinted.get()});
    engine::MeshInstance3D& a = add(mesh);
    engine::MeshInstance3D& b = add(mesh);
    EXPECT_EQ(InstanceParams::use_materials(), compat());
    InstanceParams::set_param(a, "tint", RED);
    // The full renderer stores the value on the instance and leaves the materials alone, so its
    // checks end here. Everything after this block concerns the compatibility renderer.
    if (!compat()) {
        ASSERT_NE(own_value(a), nullptr);
        EXPECT_EQ(std::get<glm::vec4>(*own_value(a)), RED);
        EXPECT_EQ(a.surface_override_material(0), nullptr) << "no copy on the full renderer";
        EXPECT_FALSE(a.has_meta(InstanceParams::META));
        return;
    }
    EXPECT_EQ(own_value(a), nullptr) << "the compatibility renderer draws no per-object value";
    const auto copies = InstanceParams::own_materials(a);
    ASSERT_EQ(copies.size(), 1U);
    // The copy is put in place as a surface override, so the shared mesh keeps its original
    // material and the second object is not affected.
    EXPECT_EQ(a.surface_override_material(0), copies[0]);
    ASSERT_NE(material_value(copies[0]->id()), nullptr);
    EXPECT_EQ(std::get<glm::vec4>(*material_value(copies[0]->id())), RED);
    EXPECT_EQ(material_value(tinted->id()), nullptr) << "the shared material is untouched";
    EXPECT_EQ(b.surface_override_material(0), nullptr);
    // The copy's shader is the plain twin, made once per shader.
    const engine::render::ShaderCode* twin = server->shader_get_code(copies[0]->shader());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->declarations, "uniform vec4 tint;\n");
    EXPECT_EQ(InstanceParams::plain_shader(tinted->shader()), copies[0]->shader());
    InstanceParams::set_param(b, "tint", glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    // Materials are copied per object, but the plain shader is shared: b has its own material with
    // the same shader as a's, and giving b green leaves a's red as it was.
    EXPECT_EQ(InstanceParams::own_materials(b)[0]->shader(), copies[0]->shader());
    EXPECT_EQ(std::get<glm::vec4>(*material_value(copies[0]->id())), RED);
    // Asked again, the same copies.
    EXPECT_EQ(InstanceParams::own_materials(a), copies);
}

TEST_P(InstanceParamsTest, OnlySurfacesWithPerObjectUniformsAreCopied) {
    // Surfaces 0 and 2 use the tinted material and surface 1 the plain one. The list of copies
    // skips surface 1, so an index into it is not a surface index: copies[1] belongs to surface 2.
    engine::MeshInstance3D& m = add(mesh_of({tinted.get(), plain.get(), tinted.get()}));
    InstanceParams::set_param(m, "tint", RED);
    if (!compat()) {
        ASSERT_NE(own_value(m), nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.surface_override_material(i), nullptr) << i;
        return;
    }
    const auto copies = InstanceParams::own_materials(m);
    ASSERT_EQ(copies.size(), 2U);
    EXPECT_EQ(m.surface_override_material(0), copies[0]);
    EXPECT_EQ(m.surface_override_material(1), nullptr);
    EXPECT_EQ(m.surface_override_material(2), copies[1]);
    for (const auto& c : copies) EXPECT_EQ(std::get<glm::vec4>(*material_value(c->id())), RED);
}

TEST_P(InstanceParamsTest, AnOverrideWithoutPerObjectUniformsHidesItsSurfaces) {
    engine::MeshInstance3D& m = add(mesh_of({tinted.get()}));
    // The override is drawn in place of the surface's tinted material. With no per-object uniform
    // left in use, there is nothing to copy.
    m.set_material_override(plain);
    InstanceParams::set_param(m, "tint", RED);
    if (compat()) {
        EXPECT_TRUE(InstanceParams::own_materials(m).empty());
        EXPECT_EQ(m.material_override(), plain);
        EXPECT_EQ(material_value(plain->id()), nullptr) << "set_param changes nothing";
    }
    // These answers depend on the shader's declarations and not on the renderer, so they are
    // checked for both. An empty shader id answers false.
    EXPECT_TRUE(InstanceParams::has_instance_uniforms(tinted->shader()));
    EXPECT_FALSE(InstanceParams::has_instance_uniforms(plain->shader()));
    EXPECT_FALSE(InstanceParams::has_instance_uniforms({}));
}

TEST_P(InstanceParamsTest, AWatchedTreeCopiesOnEntryOnlyOnTheCompatibilityRenderer) {
    // The tree may already have listeners of its own, so only the difference is compared.
    const size_t before = tree->node_added.connection_count();
    InstanceParams::watch(*tree);
    // Watching the same tree twice must not connect twice, and on the full renderer no connection
    // is made at all.
    InstanceParams::watch(*tree);
    EXPECT_EQ(tree->node_added.connection_count(), before + (compat() ? 1U : 0U));
    // Entering the tree emits node_added, so the mark is already there when add returns, without a
    // frame having run.
    engine::MeshInstance3D& m = add(mesh_of({tinted.get()}));
    EXPECT_EQ(m.has_meta(InstanceParams::META), compat());
    // A material given right after entering is copied at the end of the frame.
    engine::MeshInstance3D& late = add(mesh_of({plain.get()}));
    // The node entered with a plain material, so there was nothing to copy at that moment. One
    // iteration then lets the deferred pass find the tinted override and swap in a copy; on the
    // full renderer the override stays the tinted material itself.
    late.set_surface_override_material(0, tinted);
    tree->iteration(1.0 / 60.0);
    EXPECT_EQ(late.surface_override_material(0) != tinted, compat());
}

INSTANTIATE_TEST_SUITE_P(Renderers, InstanceParamsTest,
                         ::testing::Values(RenderingMethod::forward_plus, RenderingMethod::compatibility),
                         [](const auto& info) {
                             // Gives readable test names, so a failure tells which renderer broke.
                             return info.param == RenderingMethod::compatibility ? "Compatibility" : "Full";
                         });

}  // namespace
}  // namespace game
