/*
 * Checks how a graphics preset is picked and what it then yields, from table lookups through the
 * command line and adapter detection to the fog, shadow and occlusion helpers. Most tests hand
 * every input over as arguments, so they need no machine state. The machine test instead installs
 * a render server, a display name and an adapter globally, then lets detection read them back.
 * GraphicsQuality itself carries state between calls, such as the sun shadow switch and the
 * occlusion argument, so the fixture resets it before and after each test.
 */
#include "src/services/graphics_quality.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

using engine::os::AdapterKind;

class GraphicsQualityTest : public ::testing::Test {
protected:
    // Resetting here as well as in TearDown gives a test a fresh start even when code outside this
    // fixture touched GraphicsQuality earlier in the same process.
    void SetUp() override { GraphicsQuality::reset(); }
    void TearDown() override {
        GraphicsQuality::reset();
        // The arguments and the machine description are separate global state, which some tests
        // below replace, so they are put back on their own.
        engine::os::UserArgs::set_current({});
        engine::os::Machine::reset();
    }
};

TEST_F(GraphicsQualityTest, LookupFallsBackToTheMiddleRowThenTheHighDefaults) {
    // QualityValue is a variant, and variants are equal only when they hold the same alternative.
    // These checks therefore pin the stored type too: QualityValue(1) for cloud_volume would not
    // match 1.0.
    EXPECT_EQ(GraphicsQuality::value("ultra", "taa"), QualityValue(false));
    EXPECT_EQ(GraphicsQuality::value("eleve", "taa"), QualityValue(true));
    EXPECT_EQ(GraphicsQuality::value("moyen", "cloud_volume"), QualityValue(1));
    EXPECT_EQ(GraphicsQuality::value("bas", "cloud_volume"), QualityValue(0));
    // An unknown or empty preset name still gets usable values, here a scale of 1.0 and a pnj of
    // 45.
    EXPECT_EQ(GraphicsQuality::value("nulle_part", "scale"), QualityValue(1.0));
    EXPECT_EQ(GraphicsQuality::value("", "pnj"), QualityValue(45));
    EXPECT_EQ(GraphicsQuality::value("eleve", "ssr_steps"), QualityValue(32));
    // Values need not rise with the preset: moyen answers 64 steps where eleve answers 32, so
    // callers cannot infer an order from the names.
    EXPECT_EQ(GraphicsQuality::value("moyen", "ssr_steps"), QualityValue(64));
    EXPECT_EQ(GraphicsQuality::value("ultra", "soft_shadows"), QualityValue(std::string_view("soft_ultra")));
    EXPECT_EQ(GraphicsQuality::value("tres_bas", "aa"), QualityValue(std::string_view("fxaa")));
    // A key without a value comes back as monostate, which keeps an absent setting apart from one
    // stored as false or zero.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GraphicsQuality::value("ultra", "raytracing")));
    EXPECT_DOUBLE_EQ(GraphicsQuality::number("tres_bas", "scale"), 0.67);
    EXPECT_DOUBLE_EQ(GraphicsQuality::number("ultra", "rain_drops"), 12000.0);
    EXPECT_FALSE(GraphicsQuality::flag("ultra", "msaa"));
    // Every preset holds every key of the first group.
    for (const std::string_view preset : GraphicsQuality::PRESET_NAMES) {
        // Walking PRESET_NAMES brings a newly added preset under this check without an edit here,
        // and the failure message names the exact pair.
        for (const char* key : {"sdfgi", "ssil", "ssr", "ssao", "glow", "shadow_distance", "shadow_splits",
                                "rain_drops", "msaa", "aa", "pnj", "mesh_lod", "shadow_atlas", "light_atlas",
                                "sun_shadows", "scale", "physics_steps"}) {
            EXPECT_FALSE(std::holds_alternative<std::monostate>(GraphicsQuality::value(preset, key)))
                << preset << " " << key;
        }
    }
}

TEST_F(GraphicsQualityTest, CommandLineOrder) {
    struct Case {
        std::vector<std::string> args;
        std::string preset;
    };
    // A valid --quality beats --rendu-reference in either order. An unknown name is passed over,
    // so maximum followed by bas gives bas, and maximum with --rendu-reference gives moyen. An
    // empty name and an empty command line both give an empty string, meaning that nothing was
    // chosen.
    for (const Case& c : std::vector<Case>{{{"--rendu-reference", "--quality=ultra"}, "ultra"},
                                           {{"--quality=ultra", "--rendu-reference"}, "ultra"},
                                           {{"--quality=maximum", "--quality=bas"}, "bas"},
                                           {{"--quality=maximum", "--rendu-reference"}, "moyen"},
                                           {{"--rendu-reference"}, "moyen"},
                                           {{"--quality="}, ""},
                                           {{}, ""}}) {
        EXPECT_EQ(GraphicsQuality::from_args(engine::os::UserArgs(c.args)), c.preset);
    }
}

TEST_F(GraphicsQualityTest, DetectionByAdapter) {
    constexpr auto FORWARD = GraphicsQuality::FORWARD_METHOD;
    constexpr auto COMPAT = GraphicsQuality::COMPATIBILITY_METHOD;
    struct Case {
        AdapterKind kind;
        std::string name;
        std::string_view method;
        std::string api;
        bool phone;
        std::string preset;
    };
    // Neighbouring rows vary little, to show what decides. The Arc adapter gets moyen on the
    // forward method but bas on the compatibility one. The 780M drops to tres_bas with 1.2.198,
    // yet an empty version leaves it at moyen, so unknown does not count as old. The HD 4600 gets
    // tres_bas even when reported as discrete, while the RTX 3060 keeps moyen with 1.2.0. The
    // phone row yields mobile.
    for (const Case& c : std::vector<Case>{
             {AdapterKind::integrated, "Intel(R) Arc(TM) Graphics (MTL)", FORWARD, "1.3.280", false, "moyen"},
             {AdapterKind::integrated, "Intel(R) Arc(TM) Graphics (MTL)", COMPAT, "1.3.280", false, "bas"},
             {AdapterKind::discrete, "Intel(R) HD Graphics 4600", FORWARD, "1.3.280", false, "tres_bas"},
             {AdapterKind::integrated, "AMD Radeon 780M", FORWARD, "1.2.198", false, "tres_bas"},
             {AdapterKind::integrated, "AMD Radeon 780M", FORWARD, "", false, "moyen"},
             {AdapterKind::integrated, "AMD Radeon Vega 8", FORWARD, "1.3.250", false, "bas"},
             {AdapterKind::integrated, "AMD Radeon Vega 8", FORWARD, "1.10", false, "bas"},
             {AdapterKind::discrete, "NVIDIA GeForce RTX 3060", COMPAT, "", false, "bas"},
             {AdapterKind::discrete, "NVIDIA GeForce RTX 3060", FORWARD, "1.2.0", false, "moyen"},
             {AdapterKind::cpu, "llvmpipe (LLVM 15.0.6, 256 bits)", COMPAT, "4.5 (Core Profile) Mesa 22.3.6", false,
              "bas"},
             {AdapterKind::cpu, "llvmpipe (LLVM 15.0.6, 256 bits)", FORWARD, "1.3.230", false, "bas"},
             {AdapterKind::virtual_gpu, "virgl", FORWARD, "1.1", false, "moyen"},
             {AdapterKind::discrete, "Mali-G78", FORWARD, "1.1", true, "mobile"},
             {AdapterKind::integrated, "Mesa Intel(R) HD Graphics (HSW GT2)", COMPAT, "", false, "tres_bas"},
         }) {
        EXPECT_EQ(GraphicsQuality::detect(c.kind, c.name, c.method, c.api, c.phone), c.preset)
            << c.name << " / " << c.method << " / " << c.api;
    }
}

// The chain the game runs at start: the driver's renderer and vendor texts, the kind read from
// them, the renderer the engine started and the display, down to the detected preset.
TEST_F(GraphicsQualityTest, TheMachinesPresetFromWhatTheEngineReported) {
    using engine::render::RenderingMethod;
    // With none, no render server is installed, and the rendering method is then expected to read
    // as the forward one.
    enum class Renderer { none, forward, compatibility };
    struct Case {
        std::string renderer_text;
        std::string vendor;
        Renderer renderer;
        std::string display;
        std::string preset;
    };
    const std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const std::string weak = "Mesa Intel(R) HD Graphics 4600 (HSW GT2)";
    const std::string discrete = "NVIDIA GeForce RTX 3060/PCIe/SSE2";
    // The display can overrule the adapter: llvmpipe gives bas on offscreen but moyen on headless,
    // with nothing else changed. The headless rows all end at moyen, whichever adapter or renderer
    // they name.
    for (const Case& c : std::vector<Case>{
             {llvmpipe, "Mesa", Renderer::forward, "offscreen", "bas"},
             {llvmpipe, "Mesa", Renderer::compatibility, "offscreen", "bas"},
             {llvmpipe, "Mesa", Renderer::forward, "headless", "moyen"},
             {weak, "Intel", Renderer::forward, "x11", "tres_bas"},
             {weak, "Intel", Renderer::compatibility, "x11", "tres_bas"},
             {weak, "Intel", Renderer::forward, "headless", "moyen"},
             {discrete, "NVIDIA Corporation", Renderer::forward, "x11", "moyen"},
             {discrete, "NVIDIA Corporation", Renderer::none, "wayland", "moyen"},
             {discrete, "NVIDIA Corporation", Renderer::compatibility, "x11", "bas"},
             {discrete, "NVIDIA Corporation", Renderer::compatibility, "headless", "moyen"},
         }) {
        std::unique_ptr<engine::render::RenderServer> server;
        if (c.renderer != Renderer::none) {
            engine::render::RenderServerSettings s;
            // The null backend is enough, since this test reads back only the rendering method and
            // draws nothing.
            s.backend = engine::render::BackendChoice::null;
            s.rendering_method =
                c.renderer == Renderer::forward ? RenderingMethod::forward_plus : RenderingMethod::compatibility;
            server = std::make_unique<engine::render::RenderServer>(s);
        }
        // World3D receives a plain pointer while the unique_ptr in this loop keeps ownership. For
        // Renderer::none the pointer is null.
        engine::World3D::install(server.get(), nullptr);
        engine::os::Machine::set_display_driver(c.display);
        // The kind is worked out from the renderer and vendor texts instead of being listed in the
        // table, so a change in that parsing shows up here as a wrong preset.
        engine::os::Machine::set_adapter({c.renderer_text,
                                          engine::os::Machine::adapter_kind_from_names(c.renderer_text, c.vendor),
                                          c.vendor, "4.5 (Core Profile) Mesa 22.3.6"});
        EXPECT_EQ(GraphicsQuality::rendering_method(), c.renderer == Renderer::compatibility
                                                           ? GraphicsQuality::COMPATIBILITY_METHOD
                                                           : GraphicsQuality::FORWARD_METHOD)
            << c.renderer_text;
        EXPECT_EQ(GraphicsQuality::detect_for_this_machine(), c.preset) << c.renderer_text << " / " << c.display;
        // The server dies at the end of this iteration, so it must be uninstalled first or World3D
        // would keep a dangling pointer.
        engine::World3D::install(nullptr, nullptr);
    }
}

TEST_F(GraphicsQualityTest, NaturalOrderOfVersions) {
    EXPECT_TRUE(GraphicsQuality::natural_less("1.2.198", "1.3"));
    // Parts compare as numbers: 10 is above 3, so 1.10 is newer than 1.3, although plain text
    // order would put it first.
    EXPECT_FALSE(GraphicsQuality::natural_less("1.10", "1.3"));
    EXPECT_FALSE(GraphicsQuality::natural_less("1.3.250", "1.3"));
    // The order is strict, so equal versions are not less than each other.
    EXPECT_FALSE(GraphicsQuality::natural_less("1.3", "1.3"));
    EXPECT_TRUE(GraphicsQuality::natural_less("1.03", "1.3.1"));
    EXPECT_TRUE(GraphicsQuality::natural_less("V1.2", "v1.3"));
}

TEST_F(GraphicsQualityTest, FogShadowsAndOcclusion) {
    // On eleve the density starts at 0.012 and reaches zero when the second argument, h in the
    // loop below, is 20. A third argument of 1 halves it to 0.006, and a fourth argument of 1
    // removes it.
    EXPECT_DOUBLE_EQ(GraphicsQuality::volumetric_fog_density("eleve", 0.0, 0.0, 0.0), 0.012);
    EXPECT_DOUBLE_EQ(GraphicsQuality::volumetric_fog_density("eleve", 20.0, 0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(GraphicsQuality::volumetric_fog_density("eleve", 0.0, 0.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(GraphicsQuality::volumetric_fog_density("eleve", 0.0, 1.0, 0.0), 0.006);
    EXPECT_DOUBLE_EQ(GraphicsQuality::volumetric_fog_density("ultra", -12.0, 0.0, 0.0), 0.0);
    // This allows an absolute error of 1e-12, where EXPECT_DOUBLE_EQ would accept only four units
    // in the last place.
    EXPECT_NEAR(GraphicsQuality::volumetric_fog_density("ultra", 9.0, 0.0, 0.0), 0.006, 1e-12);
    for (const double h : {-3.0, 0.0, 4.0, 10.0}) {
        EXPECT_DOUBLE_EQ(GraphicsQuality::volumetric_fog_density("moyen", h, 0.0, 0.0), 0.0);
    }
    EXPECT_DOUBLE_EQ(GraphicsQuality::fog_scale("tres_bas"), 0.3);
    EXPECT_DOUBLE_EQ(GraphicsQuality::fog_scale("mobile"), 0.3);
    EXPECT_DOUBLE_EQ(GraphicsQuality::fog_scale("bas"), 0.36);
    EXPECT_DOUBLE_EQ(GraphicsQuality::fog_scale("ultra"), 1.0);

    EXPECT_FALSE(GraphicsQuality::sun_shadows("tres_bas"));
    EXPECT_TRUE(GraphicsQuality::sun_shadows("mobile"));
    // An unknown preset keeps sun shadows on.
    EXPECT_TRUE(GraphicsQuality::sun_shadows("inconnu"));
    // The switch overrides the preset's own answer, and lifting it brings that answer back.
    GraphicsQuality::set_sun_shadows_off(true);
    EXPECT_FALSE(GraphicsQuality::sun_shadows("ultra"));
    GraphicsQuality::set_sun_shadows_off(false);
    EXPECT_TRUE(GraphicsQuality::sun_shadows("ultra"));

    EXPECT_TRUE(GraphicsQuality::ssao("ultra"));
    EXPECT_FALSE(GraphicsQuality::ssao("bas"));
}

TEST_F(GraphicsQualityTest, WithoutAmbientOcclusionFromTheCommandLine) {
    // The argument has to be in place before the first ssao call, because that call fixes the
    // answer. The fixture's reset is what lets this test read the command line afresh after
    // another test has asked.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--sans-ssao"}));
    EXPECT_FALSE(GraphicsQuality::ssao("ultra"));
    EXPECT_FALSE(GraphicsQuality::ssao("bas"));
    // Read once: a later command line changes nothing for the run.
    engine::os::UserArgs::set_current({});
    EXPECT_FALSE(GraphicsQuality::ssao("ultra"));
}

}  // namespace
}  // namespace game
