#pragma once
// A scratch data folder holding the generated tree models, a null renderer, and readers of
// the materials the trees are drawn with.

#include <gtest/gtest.h>

#include <string_view>
#include <variant>

#include "src/decor/tree_models.h"
#include "src/decor/tree_shaders.h"
#include "tests/support/data_folder_fixture.h"
#include "tests/support/null_renderer_fixture.h"
#include "tools/citygen/tree_models.h"

namespace game {

class TreeModelFileTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        renderer.SetUp();
        server = renderer.server.get();
        ASSERT_TRUE(citygen::write_tree_models(data));
        reset();
    }
    void TearDown() override {
        reset();
        renderer.TearDown();
        DataFolderTest::TearDown();
    }
    static void reset() {
        TreeModels::clear_meshes();
        TreeModels::clear();
        TreeModels::clear_lod_distances();
        TreeShaders::clear();
    }

    template <class T>
    [[nodiscard]] T value(engine::render::MaterialId m, std::string_view name, T missing = T(-1)) const {
        const engine::render::ShaderValue* v = server->material_get_param(m, name);
        return v && std::holds_alternative<T>(*v) ? std::get<T>(*v) : missing;
    }
    template <class T>
    [[nodiscard]] T param(std::string_view mesh, int surface, std::string_view name, T missing = T(-1)) const {
        const engine::render::ShaderValue* v = TreeModels::surface_param(mesh, surface, name);
        return v && std::holds_alternative<T>(*v) ? std::get<T>(*v) : missing;
    }
    // The leaf surface of a near mesh, -1 when none.
    [[nodiscard]] int leaf_surface(std::string_view mesh) const {
        const auto m = TreeModels::mesh_named(mesh);
        for (int i = 0; m && i < m->surface_count(); ++i)
            if (TreeShaders::path_of(server->material_get_shader(m->surface_material(i))) == TreeModels::leaf_shader_path())
                return i;
        return -1;
    }

    // The renderer part of NullRendererTest, kept as a member.
    struct Renderer : NullRendererTest {
        void TestBody() override {}
        using NullRendererTest::SetUp;
        using NullRendererTest::TearDown;
        using NullRendererTest::server;
    } renderer;
    engine::render::RenderServer* server = nullptr;
};

}  // namespace game
