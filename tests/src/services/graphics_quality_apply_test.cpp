#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/light3d.h"
#include "src/services/graphics_quality.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using GQ = GraphicsQuality;

constexpr std::string_view FORWARD = GQ::FORWARD_METHOD;
constexpr std::string_view COMPAT = GQ::COMPATIBILITY_METHOD;

class GraphicsQualityApplyTest : public ::testing::Test {
protected:
    void SetUp() override { GQ::reset(); }
    void TearDown() override {
        GQ::reset();
        engine::os::UserArgs::set_current({});
    }
};

TEST_F(GraphicsQualityApplyTest, AntialiasingByPresetAndSavedChoice) {
    struct Case {
        std::string_view preset;
        std::string_view choice;
        bool reference;
        std::string_view mode;
        AaPair pair;
    };
    const Case cases[] = {
        // "ultra" offers no choice: whatever is saved, no MSAA and no filter.
        {"ultra", "msaa4x", false, "", {0, "off"}},
        {"ultra", "", false, "", {0, "off"}},
        {"eleve", "msaa4x", false, "msaa4x", {4, "off"}},
        {"eleve", "", false, "msaa2x", {2, "off"}},
        // "moyen" does not offer 4×: its own SMAA applies.
        {"moyen", "msaa4x", false, "smaa", {0, "smaa"}},
        {"moyen", "msaa2x", false, "msaa2x", {2, "off"}},
        {"moyen", "pas_un_mode", false, "smaa", {0, "smaa"}},
        {"bas", "", false, "fxaa", {0, "fxaa"}},
        {"tres_bas", "smaa", false, "smaa", {0, "smaa"}},
        {"mobile", "", false, "fxaa", {0, "fxaa"}},
        // The reference rendering: MSAA 2× on "moyen" whatever is saved, the default elsewhere.
        {"moyen", "fxaa", true, "msaa2x", {2, "off"}},
        {"bas", "msaa2x", true, "fxaa", {0, "fxaa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " / " + std::string(c.choice));
        EXPECT_EQ(GQ::aa_mode(c.preset, c.choice, c.reference), c.mode);
        EXPECT_EQ(GQ::view_aa(c.preset, c.choice, c.reference), c.pair);
    }
}

TEST_F(GraphicsQualityApplyTest, ChoicesDefaultsAndNames) {
    EXPECT_TRUE(GQ::aa_choices("ultra").empty());
    EXPECT_EQ(GQ::aa_choices("eleve").size(), 4u);
    EXPECT_EQ(GQ::aa_choices("eleve").back(), "msaa4x");
    EXPECT_EQ(GQ::aa_choices("moyen").size(), 3u);
    EXPECT_EQ(GQ::aa_choices("nulle_part").size(), 3u);
    EXPECT_EQ(GQ::aa_default("tres_bas"), "fxaa");
    EXPECT_EQ(GQ::aa_default("moyen"), "smaa");
    EXPECT_EQ(GQ::aa_default("eleve"), "msaa2x");
    EXPECT_EQ(GQ::aa_default("ultra"), "");
    EXPECT_EQ(GQ::aa_name("msaa4x"), "MSAA 4x");
    EXPECT_EQ(GQ::aa_name(""), "aucun");
}

TEST_F(GraphicsQualityApplyTest, RenderScaleAndUpscaler) {
    struct Case {
        std::string_view preset;
        bool performance;
        double dynamic;
        std::string_view choice;
        bool integrated;
        std::string_view method;
        bool reference;
        RenderScale want;
    };
    const Case cases[] = {
        {"ultra", false, 1.0, "", false, FORWARD, false, {1.0, Upscaler::fsr2}},
        // FSR 2 is the forward renderer's only.
        {"ultra", false, 1.0, "", false, COMPAT, false, {1.0, Upscaler::bilinear}},
        {"tres_bas", true, 1.0, "", false, FORWARD, false, {0.67, Upscaler::fsr1}},
        {"moyen", true, 1.0, "", false, FORWARD, false, {0.77, Upscaler::fsr1}},
        {"moyen", false, 1.0, "", false, FORWARD, false, {1.0, Upscaler::bilinear}},
        {"bas", false, 1.0, "", true, FORWARD, false, {0.85, Upscaler::bilinear}},
        {"bas", false, 1.0, "fsr1", true, FORWARD, false, {0.85, Upscaler::fsr1}},
        {"bas", false, 1.0, "fsr1", true, COMPAT, false, {0.85, Upscaler::bilinear}},
        {"bas", false, 1.0, "", false, FORWARD, false, {0.85, Upscaler::fsr1}},
        {"moyen", false, 1.0, "bilineaire", false, FORWARD, true, {1.0, Upscaler::bilinear}},
        // The reference rendering enlarges with FSR 1 whatever the choice, except on compatibility.
        {"bas", false, 1.0, "bilineaire", true, FORWARD, true, {0.85, Upscaler::fsr1}},
        {"moyen", false, 0.8, "", false, FORWARD, false, {0.8, Upscaler::fsr1}},
        {"moyen", true, 0.7, "", false, FORWARD, false, {0.7, Upscaler::fsr1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::string(c.choice) + " " + std::string(c.method));
        const RenderScale got = GQ::render_scale(c.preset, c.performance, c.dynamic, c.choice, c.integrated,
                                                 c.method, c.reference);
        EXPECT_DOUBLE_EQ(got.scale, c.want.scale);
        EXPECT_EQ(got.upscaler, c.want.upscaler);
    }
}

TEST_F(GraphicsQualityApplyTest, PhysicsStepsFromTheCommandLine) {
    using engine::os::UserArgs;
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=0"})), 1);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=20"})), 8);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=-3"})), 1);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=4"})), 4);
    // Not a whole number: skipped, the next one counts.
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=deux", "--pas-physique=3"})), 3);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=2.5"})), 8);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique="})), 8);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=99999999999999999999"})), 8);
    EXPECT_EQ(GQ::physics_steps(static_cast<int>(GQ::number("tres_bas", "physics_steps")), UserArgs()), 2);
    EXPECT_EQ(GQ::physics_steps(static_cast<int>(GQ::number("moyen", "physics_steps")), UserArgs()), 8);
}

TEST_F(GraphicsQualityApplyTest, WindowStretch) {
    constexpr int W = GQ::BASE_WIDTH;
    constexpr int H = GQ::BASE_HEIGHT;
    EXPECT_EQ(GQ::stretch_mode(1280, 720, W, H, false), StretchMode::native_3d);
    EXPECT_EQ(GQ::stretch_mode(2 * W, 2 * H, W, H, false), StretchMode::base_size);
    EXPECT_EQ(GQ::stretch_mode(W, H, W, H, false), StretchMode::base_size);
    EXPECT_EQ(GQ::stretch_mode(1280, 720, W, H, true), StretchMode::base_size);
    // Area, not each side: a tall narrow window of smaller area is native.
    EXPECT_EQ(GQ::stretch_mode(1000, 2000, W, H, false), StretchMode::native_3d);
}

TEST_F(GraphicsQualityApplyTest, SwitchesReadFromTheCommandLineOnce) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--3d-base", "--rendu-reference"}));
    EXPECT_TRUE(GQ::native_3d_off());
    EXPECT_TRUE(GQ::reference_render());
    GQ::set_native_3d_off(false);
    EXPECT_FALSE(GQ::native_3d_off());
    EXPECT_DOUBLE_EQ(GQ::dynamic_scale(), 1.0);
    GQ::set_dynamic_scale(0.85);
    EXPECT_DOUBLE_EQ(GQ::dynamic_scale(), 0.85);
    GQ::reset();
    EXPECT_DOUBLE_EQ(GQ::dynamic_scale(), 1.0);
}

class GraphicsQualityOnTheRendererTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        GQ::reset();
    }
    void TearDown() override {
        GQ::reset();
        engine::os::UserArgs::set_current({});
        NullRendererTest::TearDown();
    }
    [[nodiscard]] QualityView view() const { return {server.get(), server->main_viewport()}; }
    [[nodiscard]] float scale() const { return server->viewport_get_render_scale(server->main_viewport()); }
    [[nodiscard]] engine::render::ScreenAa aa() const { return server->viewport_get_screen_aa(server->main_viewport()); }
};

TEST_F(GraphicsQualityOnTheRendererTest, ThePresetReachesTheViewAndThePhysicsCap) {
    engine::SceneTree tree;
    GQ::apply("tres_bas", &tree, nullptr, nullptr, view(), true);
    EXPECT_EQ(tree.max_physics_steps_per_frame(), 2);
    EXPECT_FLOAT_EQ(scale(), 0.67F);
    EXPECT_EQ(aa(), engine::render::ScreenAa::fxaa);
    EXPECT_FALSE(server->viewport_get_light_shadows(server->main_viewport())) << "no light atlas on \"tres_bas\"";

    // Back to "moyen": every value is set again.
    GQ::apply("moyen", &tree, nullptr, nullptr, view(), false);
    EXPECT_EQ(tree.max_physics_steps_per_frame(), 8);
    EXPECT_FLOAT_EQ(scale(), 1.0F);
    EXPECT_TRUE(server->viewport_get_light_shadows(server->main_viewport()));
    GQ::apply("moyen", &tree, nullptr, nullptr, view(), true);
    EXPECT_FLOAT_EQ(scale(), 0.77F);

    // The dynamic resolution's ceiling.
    GQ::set_dynamic_scale(0.8);
    GQ::apply_performance(view(), false, "moyen");
    EXPECT_FLOAT_EQ(scale(), 0.8F);
}

TEST_F(GraphicsQualityOnTheRendererTest, WithoutAViewTheCapStillFollows) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--pas-physique=20"}));
    engine::SceneTree tree;
    GQ::apply("tres_bas", &tree, nullptr, nullptr, QualityView{}, false);
    EXPECT_EQ(tree.max_physics_steps_per_frame(), 8);
    EXPECT_FLOAT_EQ(scale(), 1.0F);
    // No settings service: the run's preset is "moyen".
    GQ::apply_performance(view(), true);
    EXPECT_FLOAT_EQ(scale(), 0.77F);
    EXPECT_EQ(GQ::session_aa(), "smaa");
}

TEST_F(GraphicsQualityOnTheRendererTest, TheSunsShadowsByPreset) {
    engine::render::LightSettings sun;
    sun.shadows = true;
    GQ::sun_shadow_settings("bas", sun);
    EXPECT_TRUE(sun.shadows);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 80.0F);
    EXPECT_EQ(sun.directional_shadow.splits, 2);
    EXPECT_FLOAT_EQ(sun.directional_shadow.split_1, 0.3F);
    EXPECT_EQ(sun.directional_shadow.atlas_size, 2048);
    // Back up: the renderer's own splits again, and shadows never switched on here.
    GQ::sun_shadow_settings("ultra", sun);
    EXPECT_EQ(sun.directional_shadow.splits, 4);
    EXPECT_FLOAT_EQ(sun.directional_shadow.split_1, engine::render::DirectionalShadowSettings{}.split_1);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 800.0F);
    EXPECT_EQ(sun.directional_shadow.atlas_size, 8192);
    GQ::sun_shadow_settings("tres_bas", sun);
    EXPECT_FALSE(sun.shadows);
    GQ::sun_shadow_settings("moyen", sun);
    EXPECT_FALSE(sun.shadows);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 400.0F);

    // Through a light in the scene: what the light node holds afterwards.
    engine::Light3D light("Soleil", engine::render::LightType::directional, engine::render::LightSettings{});
    GQ::apply("bas", nullptr, nullptr, &light, QualityView{});
    EXPECT_EQ(light.settings().directional_shadow.splits, 2);
}

TEST_F(GraphicsQualityOnTheRendererTest, TheEnvironmentsVolumetricFogByPreset) {
    // What the renderer is given to draw, read back from the environment node it was set on.
    engine::render::EnvironmentSettings start;
    start.volumetric_fog.enabled = true;
    start.fog.end = 1234.0f;
    engine::WorldEnvironment environment(start);
    GQ::apply("moyen", nullptr, &environment, nullptr, QualityView{});
    EXPECT_FALSE(environment.settings().volumetric_fog.enabled) << "\"moyen\" has no volumetric fog";
    // Where the preset allows it, the day and night cycle's switch is left as it stands.
    engine::render::EnvironmentSettings fog = environment.settings();
    fog.volumetric_fog.enabled = true;
    environment.set_settings(fog);
    GQ::apply("eleve", nullptr, &environment, nullptr, QualityView{});
    EXPECT_TRUE(environment.settings().volumetric_fog.enabled);
    // The rest of the environment (the cycle's sky and fog) is kept.
    EXPECT_FLOAT_EQ(environment.settings().fog.end, 1234.0F);
}

}  // namespace
}  // namespace game
