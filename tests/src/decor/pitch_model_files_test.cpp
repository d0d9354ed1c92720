// The generator's skatepark modules as the game reads them: every generic module of the layout
// has its file, whose detailed level is as large as the footprint the layout keeps for it, with
// a simple level and collision faces; the preload queue lists each file once.

#include <gtest/gtest.h>

#include "engine/jobs/main_thread.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/decor/pitch_models.h"
#include "src/systems/skatepark_layout.h"
#include "tests/support/data_folder_fixture.h"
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
    // The queue lists each file once, then says the folder is done.
    PitchModels::clear();
    int calls = 1;
    while (!PitchModels::preload_next()) ++calls;
    EXPECT_EQ(calls, static_cast<int>(SkateparkLayout::MODULES.size()));
    EXPECT_TRUE(PitchModels::preload_next());
}

}  // namespace
}  // namespace game
