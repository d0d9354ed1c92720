/*
 * Checks what a graphics preset turns into, first as plain values and then on a renderer. The
 * first tests call GraphicsQuality functions that answer from the preset, the saved choice, the
 * method and the command line. The later ones mostly pass a preset through apply() to a scene
 * tree, an environment, a sun or a viewport, each of which may be absent, and read back what these
 * hold or what the null renderer counted in a draw. GraphicsQuality and UserArgs keep static state
 * between calls, so both fixtures reset it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/light3d.h"
#include "tests/render/test_scene.h"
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
    // mode is the name of the antialiasing in force; pair is the same thing as an MSAA sample
    // count and a screen filter. At most one of the two is active: "msaa2x" gives {2, "off"},
    // "smaa" gives {0, "smaa"}, and the empty mode of "ultra" gives {0, "off"}.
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
        // A choice the preset does not offer, an unknown name and an empty one all end at the
        // preset's default: "msaa4x" and "pas_un_mode" both give "smaa" on "moyen", and an empty
        // choice gives "fxaa" on "bas".
        EXPECT_EQ(GQ::aa_mode(c.preset, c.choice, c.reference), c.mode);
        EXPECT_EQ(GQ::view_aa(c.preset, c.choice, c.reference), c.pair);
    }
}

TEST_F(GraphicsQualityApplyTest, ChoicesDefaultsAndNames) {
    // An empty list goes with an empty default further down: "ultra" has nothing to choose and no
    // mode to fall back on.
    EXPECT_TRUE(GQ::aa_choices("ultra").empty());
    EXPECT_EQ(GQ::aa_choices("eleve").size(), 4u);
    EXPECT_EQ(GQ::aa_choices("eleve").back(), "msaa4x");
    EXPECT_EQ(GQ::aa_choices("moyen").size(), 3u);
    // An unknown preset gets as many choices as "moyen", not an empty list.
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
    // The lowest limit wins; limits are not multiplied. "moyen" in performance mode allows 0.77,
    // so a dynamic scale of 0.7 gives 0.7 and not 0.539. At 1.0 there is nothing to enlarge and
    // bilinear is expected, except for "ultra" on the forward renderer, which runs FSR 2 at full
    // size.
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
        // Below full size an empty choice means FSR 1, or bilinear when integrated is true: "bas"
        // at 0.85 gets one or the other by that flag alone. A saved "fsr1" wins over the flag, but
        // not over the compatibility method.
        const RenderScale got = GQ::render_scale(c.preset, c.performance, c.dynamic, c.choice, c.integrated,
                                                 c.method, c.reference);
        EXPECT_DOUBLE_EQ(got.scale, c.want.scale);
        EXPECT_EQ(got.upscaler, c.want.upscaler);
    }
}

TEST_F(GraphicsQualityApplyTest, PhysicsStepsFromTheCommandLine) {
    using engine::os::UserArgs;
    // The first argument is the preset's own count, used when the command line gives no whole
    // number. A number that is given is held between 1 and 8. That 8 is a bound of its own, not
    // the preset's count: a later test passes 20 on "tres_bas", whose count is 2, and gets 8.
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=0"})), 1);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=20"})), 8);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=-3"})), 1);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=4"})), 4);
    // Not a whole number: skipped, the next one counts.
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=deux", "--pas-physique=3"})), 3);
    // 2.5 is not cut down to 2: it counts as no number at all, like the empty value below, and the
    // preset's 8 stands.
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=2.5"})), 8);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique="})), 8);
    EXPECT_EQ(GQ::physics_steps(8, UserArgs({"--pas-physique=99999999999999999999"})), 8);
    EXPECT_EQ(GQ::physics_steps(static_cast<int>(GQ::number("tres_bas", "physics_steps")), UserArgs()), 2);
    EXPECT_EQ(GQ::physics_steps(static_cast<int>(GQ::number("moyen", "physics_steps")), UserArgs()), 8);
}

TEST_F(GraphicsQualityApplyTest, WindowStretch) {
    constexpr int W = GQ::BASE_WIDTH;
    constexpr int H = GQ::BASE_HEIGHT;
    // 1280 × 720 is 921,600 pixels against 1920 × 1080 = 2,073,600 for the base. An equal area
    // already counts as base size, so native needs a strictly smaller one. The last argument
    // forces the base size whatever the window. The tall window at the end has 2,000,000 pixels,
    // just under the base, although its 2000 rows are more than 1080.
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
    // The setter wins over the command line, which still carries "--3d-base".
    GQ::set_native_3d_off(false);
    EXPECT_FALSE(GQ::native_3d_off());
    EXPECT_DOUBLE_EQ(GQ::dynamic_scale(), 1.0);
    GQ::set_dynamic_scale(0.85);
    EXPECT_DOUBLE_EQ(GQ::dynamic_scale(), 0.85);
    // 1.0 sets no limit; left at 0.85, the value would lower the render scales of whatever runs
    // next.
    GQ::reset();
    EXPECT_DOUBLE_EQ(GQ::dynamic_scale(), 1.0);
}

// Adds the null renderer to the same resets. scale() and aa() read the main viewport back, so a
// check sees what reached the renderer and not what GraphicsQuality meant to send.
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
    // The environment and the sun are null and are passed over. The last argument is the
    // performance mode, which gives "tres_bas" its 0.67.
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
    // Changes the scale without a full apply(). Performance is off, so "moyen" alone would allow
    // 1.0, and the dynamic 0.8 is what limits it.
    GQ::apply_performance(view(), false, "moyen");
    EXPECT_FLOAT_EQ(scale(), 0.8F);
}

TEST_F(GraphicsQualityOnTheRendererTest, WithoutAViewTheCapStillFollows) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--pas-physique=20"}));
    engine::SceneTree tree;
    // The empty view leaves the fixture's viewport alone, so its scale stays at 1.0. The cap goes
    // to the tree instead: the 20 of the command line is held to 8, which takes the place of the
    // preset's 2.
    GQ::apply("tres_bas", &tree, nullptr, nullptr, QualityView{}, false);
    EXPECT_EQ(tree.max_physics_steps_per_frame(), 8);
    EXPECT_FLOAT_EQ(scale(), 1.0F);
    // No settings service: the run's preset is "moyen".
    GQ::apply_performance(view(), true);
    // 0.77 belongs to "moyen". The "tres_bas" applied above would have given 0.67, so a preset
    // passed to apply() does not become the run's preset.
    EXPECT_FLOAT_EQ(scale(), 0.77F);
    EXPECT_EQ(GQ::session_aa(), "smaa");
}

TEST_F(GraphicsQualityOnTheRendererTest, TheSunsShadowsByPreset) {
    engine::render::LightSettings sun;
    sun.shadows = true;
    // The settings are changed in place, and the same sun goes through four presets in a row: a
    // field that one of them failed to write would keep the value of the one before.
    GQ::sun_shadow_settings("bas", sun);
    EXPECT_TRUE(sun.shadows);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 80.0F);
    EXPECT_EQ(sun.directional_shadow.splits, 2);
    EXPECT_FLOAT_EQ(sun.directional_shadow.split_1, 0.3F);
    EXPECT_EQ(sun.directional_shadow.atlas_size, 2048);
    // Back up: the renderer's own splits again, and shadows never switched on here.
    GQ::sun_shadow_settings("ultra", sun);
    EXPECT_EQ(sun.directional_shadow.splits, 4);
    // Has to come back from the 0.3 that "bas" set. The expected value is read from a default-made
    // struct, so the check follows the renderer's default if it moves.
    EXPECT_FLOAT_EQ(sun.directional_shadow.split_1, engine::render::DirectionalShadowSettings{}.split_1);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 800.0F);
    EXPECT_EQ(sun.directional_shadow.atlas_size, 8192);
    // Clears the flag, and "moyen" then writes its 400 m without setting it again. A caller that
    // reuses its settings must put shadows back to true itself.
    GQ::sun_shadow_settings("tres_bas", sun);
    EXPECT_FALSE(sun.shadows);
    GQ::sun_shadow_settings("moyen", sun);
    EXPECT_FALSE(sun.shadows);
    EXPECT_FLOAT_EQ(sun.directional_shadow.max_distance, 400.0F);

    // Through a light in the scene: what the light node holds afterwards.
    engine::Light3D light("Soleil", engine::render::LightType::directional, engine::render::LightSettings{});
    // Tree, environment and view are all absent, and the light still gets its settings: no target
    // depends on another being there.
    GQ::apply("bas", nullptr, nullptr, &light, QualityView{});
    EXPECT_EQ(light.settings().directional_shadow.splits, 2);
}

TEST_F(GraphicsQualityOnTheRendererTest, TheEnvironmentsVolumetricFogByPreset) {
    // What the renderer is given to draw, read back from the environment node it was set on.
    engine::render::EnvironmentSettings start;
    start.volumetric_fog.enabled = true;
    // A marker: if a preset rebuilt the environment instead of editing it, this distance would be
    // lost.
    start.fog.end = 1234.0f;
    engine::WorldEnvironment environment(start);
    GQ::apply("moyen", nullptr, &environment, nullptr, QualityView{});
    EXPECT_FALSE(environment.settings().volumetric_fog.enabled) << "\"moyen\" has no volumetric fog";
    // Where the preset allows it, the day and night cycle's switch is left as it stands.
    engine::render::EnvironmentSettings fog = environment.settings();
    // Switched on again by hand, since "moyen" has just turned it off.
    fog.volumetric_fog.enabled = true;
    environment.set_settings(fog);
    GQ::apply("eleve", nullptr, &environment, nullptr, QualityView{});
    EXPECT_TRUE(environment.settings().volumetric_fog.enabled);
    // The rest of the environment (the cycle's sky and fog) is kept.
    EXPECT_FLOAT_EQ(environment.settings().fog.end, 1234.0F);
}

TEST_F(GraphicsQualityOnTheRendererTest, TheLevelsOfDetailDrawnFollowThePreset) {
    // A near level to 40 m, a coarse one (twice the triangles, to tell them apart) past it, 30 m
    // ahead of the camera.
    namespace rt = engine::render::testing;
    // A box is 12 triangles, so the near mesh counts 12 and the coarse one, made of two boxes, 24.
    const engine::render::MeshId near_mesh = server->mesh_create();
    server->mesh_add_surface(near_mesh, rt::box_arrays(glm::vec3(0.5f)));
    const engine::render::MeshId coarse_mesh = server->mesh_create();
    server->mesh_add_surface(coarse_mesh, rt::box_arrays(glm::vec3(0.5f)));
    server->mesh_add_surface(coarse_mesh, rt::box_arrays(glm::vec3(0.4f)));
    const auto place = [&](engine::render::MeshId mesh, engine::render::VisibilityRange range) {
        const engine::render::InstanceId id = server->instance_create();
        server->instance_set_mesh(id, mesh);
        // Both meshes stand on the same spot, so the visibility range alone decides which one is
        // drawn.
        server->instance_set_transform(id, rt::at({0, 0, -30}));
        server->instance_set_visibility_range(id, range);
    };
    place(near_mesh, {.end = 40});
    place(coarse_mesh, {.begin = 40});
    const engine::render::CameraId camera = server->camera_create();
    server->viewport_set_camera(server->main_viewport(), camera);
    // The stats are those of a draw, so the camera is moved and the scene drawn before they are
    // read.
    const auto drawn = [&](float camera_z) {
        server->camera_set_transform(camera, rt::at({0, 0, camera_z}));
        server->draw();
        return server->viewport_get_stats(server->main_viewport()).visible.primitives == 24u ? "coarse" : "near";
    };
    // The switch lies at 40 m. From 50 m "moyen" and "eleve" show the coarse mesh while "ultra"
    // still shows the near one, so "ultra" carries a 40 m range past 50 m.
    const struct {
        std::string_view preset;
        float camera_z;  // 30 m from the level pair at 0, 50 m at 20
        std::string_view level;
    } cases[] = {
        // The cheap presets read no further than "moyen": a range ending an object with no
        // coarser level would end it sooner and leave a hole.
        {"moyen", 0, "near"},    {"bas", 0, "near"},        {"tres_bas", 0, "near"},
        {"moyen", 20, "coarse"}, {"ultra", 20, "near"},     {"eleve", 20, "coarse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " at " + std::to_string(c.camera_z));
        GQ::apply(c.preset, nullptr, nullptr, nullptr, view());
        EXPECT_EQ(drawn(c.camera_z), c.level);
    }
}

TEST_F(GraphicsQualityOnTheRendererTest, TheThreeDIsDrawnAtTheSizeTheStretchGives) {
    // "moyen" is used because its render scale here is 1.0: the size counted is then that of the
    // stretch alone.
    const auto drawn_3d = [](engine::render::RenderServer& s) {
        s.viewport_set_camera(s.main_viewport(), s.camera_create());
        GQ::apply("moyen", nullptr, nullptr, nullptr, {&s, s.main_viewport()});
        s.draw();
        const engine::render::RenderStats stats = s.viewport_get_stats(s.main_viewport());
        return glm::ivec2(stats.width_3d, stats.height_3d);
    };
    // The window size is part of the settings a server is made from, so each size gets a server of
    // its own, apart from the fixture's.
    const auto window = [](int w, int h) {
        engine::render::RenderServerSettings settings;
        settings.backend = engine::render::BackendChoice::null;
        settings.width = w;
        settings.height = h;
        return std::make_unique<engine::render::RenderServer>(settings);
    };
    // Smaller than the base: the window's own size; larger: the base size, its shape kept.
    EXPECT_EQ(drawn_3d(*window(1280, 720)), glm::ivec2(1280, 720));
    EXPECT_EQ(drawn_3d(*window(3840, 2160)), glm::ivec2(1920, 1080));
    // The height comes down to 1080 and the width follows the window's 1.6 shape: 1080 × 1.6 =
    // 1728, not 1920.
    EXPECT_EQ(drawn_3d(*window(2560, 1600)), glm::ivec2(1728, 1080));
    // Each size change of the window fits the 3D again.
    auto small = window(1280, 720);
    EXPECT_EQ(drawn_3d(*small), glm::ivec2(1280, 720));
    // The signal alone must change the size: apply() is not called again, and the draw after it
    // only renews the stats.
    small->window_resized.emit(glm::ivec2(3840, 2160));
    small->draw();
    const engine::render::RenderStats stats = small->viewport_get_stats(small->main_viewport());
    EXPECT_EQ(glm::ivec2(stats.width_3d, stats.height_3d), glm::ivec2(1920, 1080));
    // Applied again (a preset chosen in the menu), the window is still watched once.
    GQ::apply("bas", nullptr, nullptr, nullptr, {small.get(), small->main_viewport()});
    // A second connection would fit the 3D twice at each resize, so apply() has to be repeatable
    // on the same view.
    EXPECT_EQ(small->window_resized.connection_count(), 1U);

    // "--3d-base": the base size in a small window too, the render scale still applied after it.
    GQ::reset();
    // The reset comes before this, so that the switch is looked up on the new command line and not
    // taken from what the earlier draws left.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--3d-base"}));
    EXPECT_EQ(drawn_3d(*window(1280, 720)), glm::ivec2(1920, 1080));
    auto reduced = window(1280, 720);
    reduced->viewport_set_camera(reduced->main_viewport(), reduced->camera_create());
    GQ::apply("bas", nullptr, nullptr, nullptr, {reduced.get(), reduced->main_viewport()});
    reduced->draw();
    // Stretch first, then scale: 0.85 of the window's own 720 rows would be 612.
    EXPECT_EQ(reduced->viewport_get_stats(reduced->main_viewport()).height_3d, 918) << "1080 at 85 %";
}

}  // namespace
}  // namespace game
