// The generator's pitch models as the game reads them: every generic skatepark module of the
// layout has its file, whose detailed level is as large as the footprint the layout keeps for
// it, with a simple level and collision faces; the preload queue lists each file once. The
// equipment stands at the sizes the pitch nodes stretch it by, draws in the shared materials,
// and paints its atlas surfaces from the cells meant for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/jobs/main_thread.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/pitch_models.h"
#include "src/systems/skatepark_layout.h"
#include "tests/support/data_folder_fixture.h"
#include "tools/citygen/pitch_equipment_models.h"
#include "tools/citygen/skate_models.h"

namespace game {
namespace {

class PitchModelFilesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        engine::jobs::claim_main_thread_if_unset();
        engine::render::RenderServerSettings settings;
        settings.backend = engine::render::BackendChoice::null;
        server = std::make_unique<engine::render::RenderServer>(settings);
        engine::World3D::install(server.get(), nullptr);
        PitchModels::clear();
    }
    void TearDown() override {
        PitchModels::clear();
        engine::World3D::install(nullptr, nullptr);
        DataFolderTest::TearDown();
    }
    std::unique_ptr<engine::render::RenderServer> server;
};

TEST_F(PitchModelFilesTest, EveryGenericModuleLoadsAtItsFootprintsSize) {
    ASSERT_TRUE(citygen::write_skate_models(data));
    for (const SkateparkLayout::Module& m : SkateparkLayout::MODULES) {
        SCOPED_TRACE(std::string(m.model));
        const PitchModel model = PitchModels::get_model(m.model);
        ASSERT_TRUE(model.lod0);
        EXPECT_TRUE(model.lod1);
        EXPECT_TRUE(model.has_col);
        EXPECT_EQ(model.col.size() % 3, 0U);
        EXPECT_FALSE(model.col.empty());
        ASSERT_FALSE(model.aabb.is_empty());
        EXPECT_NEAR(model.aabb.extent().x, m.half.x, 0.01);
        EXPECT_NEAR(model.aabb.extent().z, m.half.y, 0.01);
        EXPECT_NEAR(model.aabb.center().x, m.center.x, 0.01);
        EXPECT_NEAR(model.aabb.min.y, 0.0, 1e-4);
    }
    // The queue lists each file once (the generic modules and the surveyed parks' own models),
    // then says the folder is done.
    PitchModels::clear();
    int calls = 1;
    while (!PitchModels::preload_next()) ++calls;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(data / PitchModels::DIR)) files += e.path().extension() == ".glb" ? 1 : 0;
    EXPECT_GT(files, static_cast<int>(SkateparkLayout::MODULES.size()));
    EXPECT_EQ(calls, files);
    EXPECT_TRUE(PitchModels::preload_next());
}

struct EquipmentCase {
    const char* name;
    bool collides;
    glm::vec3 min, max;  // the detailed level's box, to 0.05 m
    std::vector<int> cells;  // atlas cells its painted surface must sample
};

TEST_F(PitchModelFilesTest, EquipmentStandsAtItsSizesInTheSharedMaterials) {
    ASSERT_TRUE(citygen::write_pitch_equipment_models(data));
    const std::vector<EquipmentCase> cases = {
        // The backboard 2.2 m from the post's foot, its top at 3.95 m, the ring beyond it.
        {"pitch_hoop", true, {-0.08F, 0.0F, -0.9F}, {2.84F, 3.95F, 0.9F}, {1, 2, 3}},
        {"pitch_goal", false, {-1.03F, 0.0F, -0.5F}, {0.0F, 1.0F, 0.5F}, {0}},
        {"pitch_post", true, {-0.05F, 0.0F, -0.05F}, {0.05F, 1.0F, 0.05F}, {0}},
        {"pitch_bar", false, {0.0F, -0.05F, -0.05F}, {1.0F, 0.05F, 0.05F}, {0}},
        {"pitch_net_panel", false, {-0.5F, -1.0F, -0.01F}, {0.5F, 0.0F, 0.01F}, {0}},
        {"pitch_fence", true, {0.0F, 0.0F, -0.025F}, {1.0F, 3.0F, 0.025F}, {6}},
        {"pitch_border", true, {0.0F, 0.0F, -0.04F}, {1.0F, 0.2F, 0.04F}, {7}},
        {"pitch_pingpong", true, {-1.37F, 0.0F, -0.78F}, {1.37F, 0.91F, 0.78F}, {4, 5, 8}},
        {"pitch_mast", true, {-0.12F, 0.0F, -0.12F}, {0.12F, 1.0F, 0.12F}, {9}},
        {"pitch_floodlight", false, {-0.1F, -0.3F, -0.9F}, {0.32F, 0.3F, 0.9F}, {9}},
    };
    ASSERT_EQ(cases.size(), std::size(citygen::PITCH_EQUIPMENT));
    std::vector<engine::render::MaterialId> shared;
    for (const std::string_view m : PitchMaterials::MODEL_MATERIALS) shared.push_back(PitchMaterials::get_material(m)->id());
    const engine::render::StandardMaterial* atlas = server->material_get_standard(shared[0]);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->albedo_texture.is_valid());
    for (const EquipmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PitchModel model = PitchModels::get_model(c.name);
        ASSERT_TRUE(model.lod0);
        ASSERT_TRUE(model.lod1);
        EXPECT_EQ(model.has_col, c.collides);
        EXPECT_EQ(model.col.size() % 3, 0U);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(model.aabb.min[axis], c.min[axis], 0.05F) << "axis " << axis;
            EXPECT_NEAR(model.aabb.max[axis], c.max[axis], 0.05F) << "axis " << axis;
        }
        std::set<int> sampled;
        for (int i = 0; i < model.lod0->surface_count(); ++i) {
            const engine::render::MaterialId id = model.lod0->surface_material(i);
            EXPECT_NE(std::find(shared.begin(), shared.end(), id), shared.end()) << "surface " << i;
            if (id != shared[0] || !model.lod0->kept_arrays(i)) continue;
            const engine::render::SurfaceArrays& arrays = *model.lod0->kept_arrays(i);
            ASSERT_EQ(arrays.uvs.size(), arrays.positions.size());
            for (const glm::vec2 uv : arrays.uvs) {
                ASSERT_TRUE(uv.x > 0.0F && uv.x < 1.0F && uv.y > 0.0F && uv.y < 1.0F);
                sampled.insert(static_cast<int>(uv.x * 4.0F) + 4 * static_cast<int>(uv.y * 4.0F));
            }
        }
        for (const int cell : c.cells) EXPECT_TRUE(sampled.contains(cell)) << "cell " << cell;
        for (const int cell : sampled) EXPECT_LE(cell, 9) << "an unpainted cell";
    }
}

TEST(PitchAtlas, TheBackboardAndTableCellsCarryTheirMarks) {
    const engine::io::Image atlas = citygen::pitch_atlas();
    ASSERT_EQ(atlas.width, 256);
    ASSERT_EQ(atlas.height, 256);
    const auto px = [&](int cell, int x, int y) {
        const std::size_t at = (static_cast<std::size_t>((cell / 4) * 64 + y) * 256 + static_cast<std::size_t>((cell % 4) * 64 + x)) * 4;
        return glm::ivec3(atlas.bytes[at], atlas.bytes[at + 1], atlas.bytes[at + 2]);
    };
    // Backboard: black edge, red square's top line, white ground between.
    EXPECT_LT(px(3, 1, 30).r, 40);
    EXPECT_GT(px(3, 30, 29).r, 150);
    EXPECT_LT(px(3, 30, 29).g, 80);
    EXPECT_GT(px(3, 12, 12).g, 200);
    // Table: blue top, white edge and centre line.
    EXPECT_GT(px(4, 30, 20).b, px(4, 30, 20).r + 50);
    EXPECT_GT(px(4, 30, 32).r, 200);
    EXPECT_GT(px(4, 1, 20).r, 200);
}

}  // namespace
}  // namespace game
