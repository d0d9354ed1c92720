/*
 * Checks which settings a preset and rendering method give, and what the shared wall material then
 * holds, by reading parameters and shader code back from a null renderer's server instead of
 * looking at pixels. A preset goes through settings_for to a row, and apply or configure writes
 * that row to a material. Textures take a longer path: a worker reads them and the main-thread
 * queue hands them over, so a test has to drain both, in that order, before it can expect them.
 * The material, the program arguments and the folders are shared state that outlives a test body,
 * hence the clearing at the end of each test.
 */
#include "src/decor/wall_materials.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/image.h"
#include "engine/jobs/jobs.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "src/decor/facade_shaders.h"
#include "src/services/graphics_quality.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

class WallMaterialsTest : public NullRendererTest {
protected:
    void TearDown() override {
        // The texture reads still running would otherwise outlive the test, and the process
        // too: a worker reading while the exit tears down the folders it reads from crashes.
        engine::jobs::WorkerPool::shared().wait_idle();
        (void)engine::jobs::run_main_thread_queue();
        // Clearing comes after the queue has run, so no late handover meets a cleared material,
        // and before the base TearDown, while the fixture is still up.
        WallMaterials::clear();
        NullRendererTest::TearDown();
    }

    // Empty both when the parameter was never set and when it holds another type. T must therefore
    // be the stored type exactly: distances are doubles in WallSettings but floats on the
    // material, so param<double> would come back empty for them.
    template <class T>
    [[nodiscard]] std::optional<T> param(const engine::Material& m, std::string_view name) const {
        const engine::render::ShaderValue* value = server->material_get_param(m.id(), name);
        if (!value || !std::holds_alternative<T>(*value)) return std::nullopt;
        return std::get<T>(*value);
    }
    // Gives the code of the shader the material has at the moment of the call, so the tests ask
    // again after each apply.
    [[nodiscard]] const engine::render::ShaderCode* code(const engine::Material& m) const {
        return server->material_get_shader_code(m.id());
    }
};

TEST_F(WallMaterialsTest, SettingsByPresetAndRenderer) {
    struct Case {
        std::string preset;
        std::string_view method;
        std::string_view row;
    };
    constexpr std::string_view COMPAT = GraphicsQuality::COMPATIBILITY_METHOD;
    // The method outranks the preset: with COMPAT even "ultra" lands on "tres_bas". Preset names
    // are case-sensitive, so "Ultra" is unknown and falls back to "moyen" like an empty name, but
    // the label "Très bas" is accepted in capitals too.
    for (const Case& c : std::vector<Case>{{"ultra", "", "ultra"},
                                           {"eleve", "forward_plus", "eleve"},
                                           {"mobile", "", "mobile"},
                                           {"Très bas", "", "tres_bas"},
                                           {"TRÈS BAS", "", "tres_bas"},
                                           {"minimal", "", "tres_bas"},
                                           {"Ultra", "", "moyen"},
                                           {"inconnu", "", "moyen"},
                                           {"", "", "moyen"},
                                           {"ultra", COMPAT, "tres_bas"},
                                           {"eleve", COMPAT, "tres_bas"},
                                           {"bas", COMPAT, "tres_bas"}}) {
        EXPECT_EQ(WallMaterials::settings_for(c.preset, c.method).preset, c.row) << c.preset << " " << c.method;
    }
    struct Row {
        std::string_view preset;
        std::string_view variant;
        int size;
        // Empty and zero mean different things. The 0.0 parallax of "moyen" is a value and gets
        // written to the material, while an empty distance writes nothing and leaves the earlier
        // number standing.
        std::optional<double> material, normal, parallax;
    };
    for (const Row& r : {Row{"ultra", "complet", 2048, 220.0, 160.0, 30.0}, Row{"moyen", "complet", 1024, 120.0, 70.0, 0.0},
                         Row{"bas", "allege", 512, 60.0, std::nullopt, std::nullopt},
                         Row{"tres_bas", "minimal", 0, std::nullopt, std::nullopt, std::nullopt}}) {
        const WallSettings s = WallMaterials::settings_for(r.preset);
        EXPECT_EQ(s.variant, r.variant) << r.preset;
        EXPECT_EQ(s.texture_size, r.size) << r.preset;
        EXPECT_EQ(s.material_distance, r.material) << r.preset;
        EXPECT_EQ(s.normal_distance, r.normal) << r.preset;
        EXPECT_EQ(s.parallax_distance, r.parallax) << r.preset;
    }
}

// The shared material follows the presets: its shader, its distances, its textures cleared
// where the variant has none, and what others set on it kept through every change.
TEST_F(WallMaterialsTest, AVariantChangeKeepsTheParametersSetBefore) {
    const std::shared_ptr<engine::Material> m = WallMaterials::apply("ultra", "forward_plus");
    ASSERT_TRUE(m);
    ASSERT_TRUE(code(*m));
    EXPECT_EQ(code(*m)->fragment, FacadeShaders::complet().fragment);
    EXPECT_EQ(code(*m)->declarations, FacadeShaders::complet().declarations);
    EXPECT_EQ(param<float>(*m, "normal_distance"), 160.0F);
    EXPECT_EQ(param<float>(*m, "parallax_distance"), 30.0F);
    // These three values belong to no preset row; they stand for what other code sets on the
    // shared material.
    m->set_param("sign_light", 0.3F);
    m->set_param("wear", 0.25F);
    m->set_param("shop_light", 0.8F);

    // The same object comes back, reconfigured in place, so whoever already holds the pointer
    // follows the preset without being given a new material.
    EXPECT_EQ(WallMaterials::apply("bas", "forward_plus"), m);
    EXPECT_EQ(code(*m)->declarations, FacadeShaders::allege().declarations);
    EXPECT_EQ(param<float>(*m, "sign_light"), 0.3F);
    EXPECT_EQ(param<float>(*m, "wear"), 0.25F);
    EXPECT_EQ(param<float>(*m, "shop_light"), 0.8F);
    EXPECT_EQ(param<float>(*m, "material_distance"), 60.0F);
    EXPECT_EQ(param<float>(*m, "wall_normal_on"), 0.0F);
    // The parameter has to be present and hold an invalid id: a cleared texture, not one that was
    // never set. The assertion also guards the dereference that follows.
    ASSERT_TRUE(param<engine::render::TextureId>(*m, "wall_normal"));
    EXPECT_FALSE(param<engine::render::TextureId>(*m, "wall_normal")->is_valid());

    EXPECT_EQ(WallMaterials::apply("Très bas", "forward_plus"), m);
    EXPECT_EQ(code(*m)->declarations, FacadeShaders::minimal().declarations);
    EXPECT_EQ(param<float>(*m, "material_distance"), 60.0F);  // kept from the last row with one
    EXPECT_EQ(param<float>(*m, "wall_detail_on"), 0.0F);
    ASSERT_TRUE(param<engine::render::TextureId>(*m, "wall_detail"));
    EXPECT_FALSE(param<engine::render::TextureId>(*m, "wall_detail")->is_valid());
    EXPECT_EQ(param<float>(*m, "sign_light"), 0.3F);
    EXPECT_EQ(param<float>(*m, "wear"), 0.25F);

    // The compatibility renderer gets the minimal shader whatever the preset.
    (void)WallMaterials::apply("ultra", "forward_plus");
    // Going back up to the full shader first matters: the material still had the minimal one from
    // "Très bas", and the compatibility check below would pass without any change.
    EXPECT_EQ(code(*m)->declarations, FacadeShaders::complet().declarations);
    (void)WallMaterials::apply("ultra", GraphicsQuality::COMPATIBILITY_METHOD);
    EXPECT_EQ(code(*m)->declarations, FacadeShaders::minimal().declarations);
}

// A material drawn by some other shader takes the façade shader and keeps the values of that
// shader's parameters.
TEST_F(WallMaterialsTest, ConfigureReplacesAnotherShaderKeepingItsValues) {
    engine::render::ShaderCode other;
    other.declarations = "uniform float wear;\nuniform vec3 tint;\n";
    other.fragment = "ALBEDO = tint * wear;";
    const engine::render::ShaderId shader = server->shader_create(other);
    // A material of its own, not the shared one: configure works on whatever material it is given.
    engine::Material m(shader);
    m.set_param("wear", 0.5F);
    m.set_param("tint", glm::vec3(0.1F, 0.2F, 0.3F));
    WallMaterials::configure(m, WallMaterials::settings_for("moyen"));
    ASSERT_TRUE(code(m));
    EXPECT_EQ(code(m)->fragment, FacadeShaders::complet().fragment);
    EXPECT_EQ(param<float>(m, "wear"), 0.5F);
    EXPECT_EQ(param<glm::vec3>(m, "tint"), glm::vec3(0.1F, 0.2F, 0.3F));
    EXPECT_EQ(param<float>(m, "material_distance"), 120.0F);
    EXPECT_EQ(param<float>(m, "normal_distance"), 70.0F);
    EXPECT_EQ(param<float>(m, "parallax_distance"), 0.0F);
    // The material has moved to the façade shader by now, so nothing here draws with the replaced
    // one any more.
    server->free(shader);
}

// The textures are read off the main thread: the material draws without them until they are
// handed over, and a read finishing after the preset moved on does not reach the material.
TEST_F(WallMaterialsTest, TexturesArriveOnceReadAndOnlyForTheRowStillConfigured) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("brumaline_wall_textures_" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    // The images are tiny whatever size their file name announces; the name alone decides which
    // row asks for them, 1024 for "moyen" and 512 for "bas".
    const engine::io::Image grey{2, 2, 1, {10, 20, 30, 40}};
    const engine::io::Image normal{1, 1, 3, {128, 128, 255}};
    for (const int size : {512, 1024}) {
        const std::string n = std::to_string(size);
        ASSERT_TRUE(engine::io::write_png(data / ("assets/textures/walls/walls_detail_" + n + ".png"), grey, "Test"));
        ASSERT_TRUE(engine::io::write_png(data / ("assets/textures/walls/walls_normal_" + n + ".png"), normal, "Test"));
    }
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + data.string()}));
    engine::os::Folders::reset();
    // The order counts: a finished read queues its handover, so draining the queue before the
    // workers are idle could miss one.
    const auto settle = [] {
        engine::jobs::WorkerPool::shared().wait_idle();
        (void)engine::jobs::run_main_thread_queue();
    };

    const std::shared_ptr<engine::Material> m = WallMaterials::apply("moyen", "forward_plus");
    ASSERT_TRUE(m);
    // This holds however fast the worker is, because the handover waits for the main-thread queue,
    // which only settle runs here.
    EXPECT_EQ(param<float>(*m, "wall_detail_on"), 0.0F);
    settle();
    EXPECT_EQ(param<float>(*m, "wall_detail_on"), 1.0F);
    EXPECT_EQ(param<float>(*m, "wall_normal_on"), 1.0F);
    ASSERT_TRUE(param<engine::render::TextureId>(*m, "wall_detail"));
    EXPECT_TRUE(param<engine::render::TextureId>(*m, "wall_detail")->is_valid());

    // "bas" asks for the 512 pair; the preset drops to "tres_bas" before it is handed over.
    (void)WallMaterials::apply("bas", "forward_plus");
    (void)WallMaterials::apply("tres_bas", "forward_plus");
    settle();
    // The 512 read has completed and its handover has run, yet the material stays untextured
    // because its row is now "tres_bas".
    EXPECT_EQ(param<float>(*m, "wall_detail_on"), 0.0F);
    EXPECT_FALSE(param<engine::render::TextureId>(*m, "wall_detail")->is_valid());
    // Back to a textured row, the pair already read is given at once.
    (void)WallMaterials::apply("mobile", "forward_plus");
    // No settle before this check: apply itself must set the texture. The normal map stays off, as
    // "mobile" does not use one.
    EXPECT_EQ(param<float>(*m, "wall_detail_on"), 1.0F);
    EXPECT_EQ(param<float>(*m, "wall_normal_on"), 0.0F);

    // The arguments are process-wide, so they are put back before the folder they point to is
    // removed.
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
    std::filesystem::remove_all(data);
}

TEST_F(WallMaterialsTest, WithoutARendererThereIsNoMaterial) {
    engine::World3D::install(nullptr, nullptr);
    // With no world installed, both calls answer null instead of failing, so callers have to test
    // the pointer before using it.
    EXPECT_EQ(WallMaterials::apply("moyen"), nullptr);
    EXPECT_EQ(WallMaterials::material(), nullptr);
}

}  // namespace
}  // namespace game
