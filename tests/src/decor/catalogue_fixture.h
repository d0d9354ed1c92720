#pragma once
// A null renderer with the demo city's data folder as the run's, and the furniture and lamp
// catalogues (and the baked furniture's materials) forgotten before and after: the catalogues' meshes are read from the generated
// model files. Skips when the demo city is not generated.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/jobs/main_thread.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/decor/baked_furniture.h"
#include "src/decor/furniture_models.h"
#include "src/decor/lamp_models.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {

class CatalogueMeshesTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/" + std::string(FurnitureModels::SOURCE)) ||
            !std::filesystem::exists(BRUMALINE_DATA_DIR "/" + std::string(LampModels::MODELS_PATH))) {
            GTEST_SKIP() << "demo city not generated";
        }
        engine::jobs::init_main_thread();
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        FurnitureModels::clear_materials();
        LampModels::clear();
        BakedFurniture::clear();
    }
    void TearDown() override {
        FurnitureModels::clear_materials();
        LampModels::clear();
        BakedFurniture::clear();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        NullRendererTest::TearDown();
    }
};

}  // namespace game
