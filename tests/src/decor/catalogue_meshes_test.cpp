// The furniture and lamp catalogues read from the generated model files.

#include <set>
#include <variant>

#include <gtest/gtest.h>

#include "src/decor/furniture_models.h"
#include "src/decor/lamp_models.h"
#include "tests/src/decor/catalogue_fixture.h"

namespace game {
namespace {

TEST_F(CatalogueMeshesTest, FurnitureMeshesShareOneMaterialPerName) {
    // The second argument is the level of detail. Only 0 and 1 exist, so level 2 gives null, as
    // does an id such as "banc" that the catalogue does not hold.
    const auto near = FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 0);
    const auto far = FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 1);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_NE(near, far);
    EXPECT_EQ(FurnitureModels::mesh("banc", 0), nullptr);
    EXPECT_EQ(FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 2), nullptr);
    std::set<std::string> names;
    int metal = 0;
    for (const std::string_view id : FurnitureModels::ALL) {
        for (int lod = 0; lod < 2; ++lod) {
            const auto mesh = FurnitureModels::mesh(id, lod);
            ASSERT_NE(mesh, nullptr) << id << " " << lod;
            for (int i = 0; i < mesh->surface_count(); ++i) {
                const std::string& name = mesh->surface_name(i);
                ASSERT_FALSE(name.empty());
                names.insert(name);
                // The expected material is looked up again by the surface's name alone, so two
                // models whose surfaces share a name must carry the same material id. A catalogue
                // that made one material per mesh would fail here.
                EXPECT_EQ(mesh->surface_material(i), FurnitureModels::_material(name)->id()) << id << " " << name;
                metal += name == "fm_metal" ? 1 : 0;
            }
        }
    }
    EXPECT_GE(metal, 2);  // several models draw with the one metal material
    EXPECT_TRUE(names.contains("fm_matte"));
    // The id is resolved through the renderer, which shows the material is registered there and
    // has its metallic value, not just that the catalogue holds an object.
    const engine::render::StandardMaterial* look = server->material_get_standard(FurnitureModels::_material("fm_metal")->id());
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(look->metallic, 0.4F);
}

TEST_F(CatalogueMeshesTest, LampMeshesTwinsAndTheOneMaterial) {
    // Passing true asks for a model's twin. A model without one returns its ordinary mesh, so a
    // caller needs no check of its own before asking.
    const auto globe = LampModels::mesh(LampModels::GLOBE, true);
    ASSERT_NE(globe, nullptr);
    EXPECT_EQ(globe, LampModels::mesh(LampModels::GLOBE));  // no twin: the single mesh
    const auto twin = LampModels::mesh(LampModels::MAST_ARM, true);
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin, LampModels::mesh(LampModels::MAST_ARM));
    const engine::render::MaterialId shared = LampModels::material()->id();
    // Model indices run from 0 to MODEL_COUNT - 1, which makes MODEL_COUNT itself the first index
    // that must give null.
    for (int m = 0; m < LampModels::MODEL_COUNT; ++m) {
        const auto mesh = LampModels::mesh(m);
        ASSERT_NE(mesh, nullptr) << LampModels::MODEL_NAMES[static_cast<size_t>(m)];
        for (int i = 0; i < mesh->surface_count(); ++i) EXPECT_EQ(mesh->surface_material(i), shared);
    }
    // The heads glow until the street lights set the night.
    const engine::render::ShaderValue* night = server->material_get_param(shared, "night");
    ASSERT_NE(night, nullptr);
    // The parameter is a variant, and std::get throws when another type is held, so the type is
    // asserted before the value is read.
    ASSERT_TRUE(std::holds_alternative<float>(*night));
    EXPECT_EQ(std::get<float>(*night), 1.0F);
    EXPECT_NE(server->material_get_param(shared, "emission_energy"), nullptr);
    EXPECT_EQ(LampModels::mesh(LampModels::MODEL_COUNT), nullptr);
}

}  // namespace
}  // namespace game
