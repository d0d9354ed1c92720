#include "src/decor/ground_materials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/services/graphics_quality.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

class GroundMaterialsTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        GroundMaterials::clear();
    }
    void TearDown() override {
        GroundMaterials::clear();
        NullRendererTest::TearDown();
    }
};

TEST_F(GroundMaterialsTest, SettingsByPresetAndRenderer) {
    struct Case {
        std::string preset;
        std::string_view method;
        std::string row;
    };
    constexpr std::string_view COMPAT = GraphicsQuality::COMPATIBILITY_METHOD;
    for (const Case& c : std::vector<Case>{{"ultra", "", "ultra"},
                                           {"bas", "", "bas"},
                                           {"Très bas", "", "tres_bas"},
                                           {"minimal", "", "tres_bas"},
                                           {"Ultra", "", "moyen"},
                                           {"", "", "moyen"},
                                           {"ultra", COMPAT, "tres_bas"}}) {
        EXPECT_EQ(GroundMaterials::settings_for(c.preset, c.method).preset, c.row) << c.preset;
    }
    const GroundSettings bas = GroundMaterials::settings_for("bas");
    EXPECT_EQ(bas.res, 512);
    EXPECT_DOUBLE_EQ(bas.detail_distance, 35.0);
    EXPECT_DOUBLE_EQ(bas.normal_distance, 0.0);
    EXPECT_TRUE(GroundMaterials::leaves_for("eleve"));
    EXPECT_FALSE(GroundMaterials::leaves_for("bas"));
    EXPECT_FALSE(GroundMaterials::leaves_for("ultra", COMPAT));
    EXPECT_DOUBLE_EQ(GroundMaterials::wear_for("bas"), 0.5);
    EXPECT_DOUBLE_EQ(GroundMaterials::wear_for("moyen"), 1.0);
    EXPECT_DOUBLE_EQ(GroundMaterials::wear_for("mobile"), 0.0);
    EXPECT_DOUBLE_EQ(GroundMaterials::wear_for("ultra", COMPAT), 0.0);
}

TEST_F(GroundMaterialsTest, WithoutTheTexturesNothingIsLiveButTheRelief) {
    GroundMaterials::apply("eleve");
    EXPECT_EQ(GroundMaterials::current(), GroundMaterials::settings_for("eleve"));
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F, 0.0F, 1.0F));
    EXPECT_FLOAT_EQ(global<float>("leaf_look", -1.0F), 0.0F);
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 0.0F);
    GroundMaterials::configure(GroundMaterials::settings_for("bas"), true);
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F));
}

TEST_F(GroundMaterialsTest, GlobalsSetThroughItAreRecorded) {
    GroundMaterials::set_global("car_finish", 1.0F);
    GroundMaterials::set_global("car_finish", 0.0F);
    EXPECT_FLOAT_EQ(global<float>("car_finish", -1.0F), 0.0F);
    ASSERT_EQ(GroundMaterials::globals().count("car_finish"), 1U);
    EXPECT_EQ(GroundMaterials::globals().at("car_finish"), engine::render::ShaderValue(0.0F));
}

}  // namespace
}  // namespace game
