/*
 * Drives the static ground settings against a null renderer and checks the shader globals they
 * leave behind. A preset and a rendering method are resolved to a settings row, applied, and read
 * back through `global<T>(name, fallback)`. Textures are read on workers and bound only once the
 * main thread queue has run, so the tests look at the globals both before and after that
 * hand-over. The texture tests write tiny images into a temporary data folder, which decides what
 * a read can find.
 */
#include "src/decor/ground_materials.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/image.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "src/services/graphics_quality.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// The settings, the record of globals and the loaded textures belong to no object, so what one
// test sets would reach the next without the clearing at both ends.
class GroundMaterialsTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        GroundMaterials::clear();
    }
    void TearDown() override {
        // A texture read still running would outlive the renderer and the test's folders.
        engine::jobs::WorkerPool::shared().wait_idle();
        (void)engine::jobs::run_main_thread_queue();
        // Comes after the queue has run, so that no late hand-over fills the state again, and
        // before the base class takes its renderer down.
        GroundMaterials::clear();
        NullRendererTest::TearDown();
    }
};

// The preset is matched exactly: "ultra" finds its row, while "Ultra" and the empty string fall
// back to "moyen". "Très bas" and "minimal" lead to the same row. The compatibility method
// outranks the preset, so even "ultra" ends on "tres_bas".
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

// No texture has been handed over here. The fallback of -1 is a value none of these globals should
// hold, so one that was never set fails the test instead of passing as 0.
TEST_F(GroundMaterialsTest, BeforeTheTexturesArriveNothingIsLiveButTheRelief) {
    GroundMaterials::apply("eleve");
    // The settings count as current as soon as they are asked for, whatever has been bound.
    EXPECT_EQ(GroundMaterials::current(), GroundMaterials::settings_for("eleve"));
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F, 0.0F, 1.0F));
    EXPECT_FLOAT_EQ(global<float>("leaf_look", -1.0F), 0.0F);
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 0.0F);
    // "bas" has no relief either, so its whole range is zero even when switched on.
    GroundMaterials::configure(GroundMaterials::settings_for("bas"), true);
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F));
}

TEST_F(GroundMaterialsTest, GlobalsSetThroughItAreRecorded) {
    // The second write replaces the first: the renderer and the record both end at 0, under a
    // single entry.
    GroundMaterials::set_global("car_finish", 1.0F);
    GroundMaterials::set_global("car_finish", 0.0F);
    EXPECT_FLOAT_EQ(global<float>("car_finish", -1.0F), 0.0F);
    ASSERT_EQ(GroundMaterials::globals().count("car_finish"), 1U);
    EXPECT_EQ(GroundMaterials::globals().at("car_finish"), engine::render::ShaderValue(0.0F));
}

// A data folder holding the ground textures that `files` names (relative paths), each a tiny
// image, for the length of a test.
class GroundTextureFolder {
public:
    // The process id in the path keeps test processes running side by side out of each other's
    // files. Anything left there under the same id is removed first, so the folder holds just the
    // listed files.
    explicit GroundTextureFolder(const std::vector<std::string>& files)
        : dir_(std::filesystem::temp_directory_path() / ("brumaline_ground_textures_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(dir_);
        for (const std::string& f : files) {
            const bool grey = f.find("usure") != std::string::npos;
            // The bytes must fill width × height × channels: 2 × 2 × 1 = 4 for the grey wear map,
            // 1 × 8 × 3 = 24 for the colour images.
            const engine::io::Image image = grey ? engine::io::Image{2, 2, 1, {128, 100, 128, 90}}
                                                 : engine::io::Image{1, 8, 3, std::vector<uint8_t>(24, 120)};
            EXPECT_TRUE(engine::io::write_png(dir_ / f, image, "Test"));
        }
        // The argument is set before the reset, so that folders looked up afterwards come from the
        // new data directory.
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + dir_.string()}));
        engine::os::Folders::reset();
    }
    // Runs when the test's body ends, before the fixture's TearDown.
    ~GroundTextureFolder() {
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        std::filesystem::remove_all(dir_);
    }
    // A copy would delete the directory and reset the arguments while the other object still
    // relies on them.
    GroundTextureFolder(const GroundTextureFolder&) = delete;
    GroundTextureFolder& operator=(const GroundTextureFolder&) = delete;

    // Lets the reads finish and hands them over.
    static void settle() {
        // The order matters: a worker may post its result up to the moment it goes idle, and a
        // queue run earlier would miss it.
        engine::jobs::WorkerPool::shared().wait_idle();
        (void)engine::jobs::run_main_thread_queue();
    }

private:
    std::filesystem::path dir_;
};

const std::vector<std::string> ALL_TEXTURES = {
    "assets/textures/ground/ground_detail_1024.png", "assets/textures/ground/ground_normal_1024.png",
    "assets/textures/ground/ground_detail_512.png",  "assets/textures/ground/ground_normal_512.png",
    "assets/textures/ground/feuilles_sol.png",       "assets/textures/ground/usure_sol.png"};

// The textures come off the main thread: until they are handed over everything that needs them
// stays off, then the settings last asked for are set again with them.
TEST_F(GroundMaterialsTest, TexturesBindAsTheyArriveAndStayBound) {
    const GroundTextureFolder folder(ALL_TEXTURES);
    using engine::render::TextureId;
    GroundMaterials::apply("eleve");
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F, 0.0F, 1.0F));
    EXPECT_FLOAT_EQ(global<float>("leaf_look", -1.0F), 0.0F);
    GroundTextureFolder::settle();
    // The range holds the detail distance, the normal distance and the relief. For "eleve" it goes
    // from (0, 0, 1) to (120, 60, 1) with no second call to apply.
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(120.0F, 60.0F, 1.0F));
    const TextureId detail_1024 = global<TextureId>("ground_pbr", {});
    const TextureId normal_1024 = global<TextureId>("ground_pbr_normal", {});
    EXPECT_TRUE(detail_1024.is_valid());
    EXPECT_TRUE(normal_1024.is_valid());
    EXPECT_TRUE(global<TextureId>("leaf_tiles", {}).is_valid());
    EXPECT_FLOAT_EQ(global<float>("leaf_look", -1.0F), 1.0F);
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 1.0F);
    const TextureId wear_map = global<TextureId>("road_wear_map", {});
    EXPECT_TRUE(wear_map.is_valid());
    // The wear map is bound, yet it does not appear among the recorded globals.
    EXPECT_EQ(GroundMaterials::globals().count("road_wear_map"), 0U);

    // "bas": its own 512 detail, no normal distance, and the 1024 normal left bound.
    GroundMaterials::apply("bas");
    GroundTextureFolder::settle();
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(35.0F, 0.0F, 0.0F));
    EXPECT_TRUE(global<TextureId>("ground_pbr", {}).is_valid());
    EXPECT_NE(global<TextureId>("ground_pbr", {}), detail_1024);
    EXPECT_EQ(global<TextureId>("ground_pbr_normal", {}), normal_1024);
    EXPECT_FLOAT_EQ(global<float>("leaf_look", -1.0F), 0.0F);
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 0.5F);

    // Switched off, the range drops to its relief and the textures stay bound.
    GroundMaterials::configure(GroundMaterials::settings_for("eleve"), false);
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F, 0.0F, 1.0F));
    EXPECT_EQ(global<TextureId>("ground_pbr", {}), detail_1024);
    // Only the strength changes; the map keeps its id.
    GroundMaterials::set_wear(0.0);
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 0.0F);
    EXPECT_EQ(global<TextureId>("road_wear_map", {}), wear_map);
}

TEST_F(GroundMaterialsTest, AMissingFileLeavesWhatNeedsItOff) {
    // No normal map and no leaf tiles in this data folder.
    const GroundTextureFolder folder({"assets/textures/ground/ground_detail_1024.png", "assets/textures/ground/usure_sol.png"});
    GroundMaterials::apply("ultra");
    GroundTextureFolder::settle();
    // Each distance depends on its own texture: the detail keeps its 160 m while the absent normal
    // map brings the second value to 0.
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(160.0F, 0.0F, 1.0F));
    EXPECT_FALSE(global<engine::render::TextureId>("ground_pbr_normal", {}).is_valid());
    EXPECT_FLOAT_EQ(global<float>("leaf_look", -1.0F), 0.0F);
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 1.0F);
    // The compatibility renderer: no detail, no leaves, no wear.
    GroundMaterials::apply("ultra", GraphicsQuality::COMPATIBILITY_METHOD);
    // The detail texture is loaded by now, so it is the method alone that turns the range off,
    // relief included.
    EXPECT_EQ(global<glm::vec3>("ground_pbr_range", glm::vec3(-1.0F)), glm::vec3(0.0F));
    EXPECT_FLOAT_EQ(global<float>("road_wear", -1.0F), 0.0F);
}

TEST_F(GroundMaterialsTest, OneMaterialForTheGroundLayersOnly) {
    const std::shared_ptr<engine::Material> roads = GroundMaterials::material("Roads");
    // Checked first, since two null pointers would compare equal below.
    ASSERT_TRUE(roads);
    EXPECT_EQ(GroundMaterials::material("Pedestrians"), roads);
    EXPECT_EQ(GroundMaterials::material("GrassAreas"), roads);
    EXPECT_EQ(GroundMaterials::material("Buildings"), nullptr);
    EXPECT_EQ(GroundMaterials::material("Water"), nullptr);
}

}  // namespace
}  // namespace game
