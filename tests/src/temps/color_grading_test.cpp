// The colour grading: the target mix by sun and cover, the "--etalonnage=" option, the tables
// read from the data folder, and the 3D table the world environment draws with, mixed a few
// tiles per frame and replaced only once whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/light3d.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/color_grading.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

namespace fs = std::filesystem;

std::string key_at(double h, double cover) { return ColorGrading::blend_pair(ColorGrading::weights(h, cover)).key(); }

TEST(ColorGradingTargets, TheTwoHeaviestLooksAndTheirStep) {
    struct Case {
        double h;
        double cover;
        const char* key;
    };
    for (const Case& c : {Case{30.0, 0.0, "jour/jour/0"}, Case{30.0, 1.0, "couvert/couvert/0"},
                          Case{-12.0, 0.0, "nuit/nuit/0"}, Case{30.0, 0.3, "jour/couvert/5"},
                          Case{30.0, 0.7, "jour/couvert/11"}, Case{30.0, 0.03, "jour/jour/0"},
                          Case{0.75, 0.0, "jour/crepuscule/8"}, Case{-8.25, 0.0, "crepuscule/nuit/8"},
                          Case{0.75, 0.5, "jour/crepuscule/11"}, Case{-1.5, 0.0, "crepuscule/crepuscule/0"}}) {
        EXPECT_EQ(key_at(c.h, c.cover), c.key) << c.h << " " << c.cover;
    }
    const ColorGrading::Weights w = ColorGrading::weights(30.0, 0.3);
    EXPECT_NEAR(w[0], 0.7, 1e-12);
    EXPECT_NEAR(w[1], 0.3, 1e-12);
    for (double h = -20.0; h <= 20.0; h += 0.37) {
        for (double cover : {-0.5, 0.0, 0.4, 1.0, 2.0}) {
            const ColorGrading::Weights v = ColorGrading::weights(h, cover);
            EXPECT_NEAR(v[0] + v[1] + v[2] + v[3], 1.0, 1e-12) << h << " " << cover;
        }
    }
}

TEST(ColorGradingTargets, TheOptionCountsOnceAndMixesRoundHalvesUp) {
    EXPECT_EQ(ColorGrading::from_args(engine::os::UserArgs({"--etalonnage=nuit", "--etalonnage=non"})), "nuit");
    EXPECT_EQ(ColorGrading::from_args(engine::os::UserArgs({"--quality=bas"})), "");

    std::vector<uint8_t> a(ColorGrading::TABLE_BYTES, 10);
    std::vector<uint8_t> b(ColorGrading::TABLE_BYTES, 18);
    b[ColorGrading::TILE_BYTES * 3] = 255;
    std::array<uint8_t, ColorGrading::TILE_BYTES> out{};
    // 10 + 8 / 16 = 10.5 rounds to 11; the tile read is the one asked for.
    ColorGrading::blend_slice(a, b, 1.0 / 16.0, 3, out);
    EXPECT_EQ(out[0], 25);  // 10 + 245 / 16 = 25.3
    EXPECT_EQ(out[1], 11);
    // A second table of another size is left out.
    ColorGrading::blend_slice(a, std::vector<uint8_t>(16, 200), 0.5, 3, out);
    EXPECT_EQ(out[1], 10);
}

// A clock with a sun and a cover the test sets.
class FakeClock : public engine::Node, public WorldClock {
public:
    FakeClock() : engine::Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] GameDate date() const override { return {2026, 6, 21}; }
    [[nodiscard]] double current_time() const override { return 12.0; }
    [[nodiscard]] double time_speed() const override { return 0.0; }
    [[nodiscard]] std::string weather() const override { return "clear"; }
    [[nodiscard]] engine::io::Json weather_save() const override { return {}; }
    [[nodiscard]] GameDate parse_date(std::string_view) const override { return {2026, 6, 21}; }
    void set_date(GameDate) override {}
    void set_time_speed(double) override {}
    void set_weather(std::string_view) override {}
    bool weather_restore(const engine::io::Json&) override { return false; }
    void set_time(double) override {}
    [[nodiscard]] std::optional<double> sun_elevation() const override { return h; }
    [[nodiscard]] double weather_cover() const override { return cover; }

    double h = 30.0;
    double cover = 0.0;
};

// Tables whose every byte of tile b is base + b (alpha included), so that a mix and its tile
// order can be read back from the texture.
void write_table(const fs::path& dir, std::string_view name, int base) {
    engine::io::Image image{ColorGrading::SIZE, ColorGrading::SIZE * ColorGrading::SIZE, 4, {}};
    image.bytes.resize(ColorGrading::TABLE_BYTES);
    for (size_t i = 0; i < image.bytes.size(); ++i) {
        image.bytes[i] = static_cast<uint8_t>(base + static_cast<int>(i / ColorGrading::TILE_BYTES));
    }
    ASSERT_TRUE(engine::io::write_png(dir / (std::string(name) + ".png"), image, "test"));
}

class ColorGradingNode : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        data = fs::temp_directory_path() / ("brumaline_grading_" + std::to_string(::getpid()));
        fs::remove_all(data);
        luts = data / ColorGrading::LUT_DIR;
        fs::create_directories(luts);
        write_table(luts, "jour", 0);
        write_table(luts, "couvert", 160);
        write_table(luts, "crepuscule", 64);
        write_table(luts, "nuit", 200);
        use_args({});
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { warnings.emplace_back(line); });
    }
    void TearDown() override {
        engine::log::clear_sink();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
        fs::remove_all(data);
        NullRendererTest::TearDown();
    }
    void use_args(std::vector<std::string> extra) {
        extra.insert(extra.begin(), "--data-dir=" + data.string());
        engine::os::UserArgs::set_current(engine::os::UserArgs(std::move(extra)));
        engine::os::Folders::reset();
    }
    // The scene: the environment, the clock, then the grading, as the main scene has them.
    ColorGrading* start() {
        main = tree.root()->emplace_child<engine::Node>("Main");
        environment = main->emplace_child<engine::WorldEnvironment>();
        clock = main->emplace_child<FakeClock>();
        clock->h = h;
        clock->cover = cover;
        return main->emplace_child<ColorGrading>();
    }
    // The byte the table on screen holds in tile b.
    [[nodiscard]] int drawn(int b) const {
        const std::span<const uint8_t> lut = server->texture_get_lut(environment->settings().adjustments.color_correction);
        return lut.empty() ? -1 : lut[static_cast<size_t>(b) * ColorGrading::TILE_BYTES + 5];
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.iteration(1.0 / 60.0);
    }

    fs::path data;
    fs::path luts;
    engine::SceneTree tree;
    engine::Node* main = nullptr;
    engine::WorldEnvironment* environment = nullptr;
    FakeClock* clock = nullptr;
    double h = 30.0;
    double cover = 0.3;
    std::vector<std::string> warnings;
};

TEST_F(ColorGradingNode, TheFirstTableIsWholeAtOnceAndANewLookTakesEightFrames) {
    ColorGrading* grading = start();
    // jour towards couvert by 5/16: b + 160 × 5 / 16 = b + 50.
    EXPECT_EQ(grading->current_key(), "jour/couvert/5");
    EXPECT_TRUE(environment->settings().adjustments.enabled);
    EXPECT_EQ(drawn(0), 50);
    EXPECT_EQ(drawn(31), 81);
    const engine::render::TextureId first = grading->texture();

    // Night falls: seen at the next poll (0.25 s), then 4 tiles a frame.
    clock->h = -12.0;
    frames(15);
    EXPECT_FALSE(grading->blending());
    frames(1);
    ASSERT_TRUE(grading->blending());
    frames(6);
    EXPECT_EQ(grading->current_key(), "jour/couvert/5");
    EXPECT_EQ(drawn(0), 50);  // the old table stays whole until the new one is
    frames(1);
    EXPECT_FALSE(grading->blending());
    EXPECT_EQ(grading->current_key(), "nuit/nuit/0");
    EXPECT_EQ(drawn(0), 200);
    EXPECT_EQ(drawn(31), 231);
    EXPECT_EQ(grading->texture(), first);  // updated in place
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ColorGradingNode, ATargetChangeRestartsAtTileZeroAndAReturnCancels) {
    ColorGrading* grading = start();
    clock->h = -12.0;
    grading->update();  // 4 tiles of nuit
    frames(2);          // 12 tiles
    clock->h = 0.75;
    clock->cover = 0.0;
    grading->update();  // jour/crepuscule/8 from tile 0
    frames(6);
    EXPECT_TRUE(grading->blending());
    EXPECT_EQ(grading->current_key(), "jour/couvert/5");
    frames(1);
    EXPECT_EQ(grading->current_key(), "jour/crepuscule/8");
    EXPECT_EQ(drawn(10), 10 + 32);  // halfway to 64 + b
    // Under way towards night, then back to the look on screen: the blend is dropped.
    clock->h = -12.0;
    grading->update();
    ASSERT_TRUE(grading->blending());
    clock->h = 0.75;
    grading->update();
    EXPECT_FALSE(grading->blending());
    EXPECT_EQ(drawn(10), 42);
}

TEST_F(ColorGradingNode, AForcedLookStaysAndNonBuildsNoTable) {
    use_args({"--etalonnage=nuit"});
    ColorGrading* grading = start();
    EXPECT_EQ(grading->current_key(), "nuit/nuit/0");
    frames(40);
    EXPECT_EQ(grading->current_key(), "nuit/nuit/0");

    (void)tree.root()->remove_child(main);
    use_args({"--etalonnage=non"});
    ColorGrading* off = start();
    EXPECT_FALSE(off->enabled());
    frames(40);
    EXPECT_FALSE(off->texture().is_valid());
    EXPECT_FALSE(environment->settings().adjustments.color_correction.is_valid());
    off->set_enabled(true);
    frames(40);
    EXPECT_TRUE(off->enabled());
    EXPECT_EQ(off->current_key(), "jour/couvert/5");
    off->set_enabled(false);
    EXPECT_FALSE(environment->settings().adjustments.color_correction.is_valid());
}

TEST_F(ColorGradingNode, ABadTableIsLeftOutWithAWarningAndItsLooksNeverShow) {
    {
        std::ofstream(luts / "couvert.png") << "pas une image";
    }
    engine::io::Image small{32, 32, 4, std::vector<uint8_t>(32 * 32 * 4, 7)};
    ASSERT_TRUE(engine::io::write_png(luts / "nuit.png", small, "test"));
    fs::remove(luts / "crepuscule.png");
    ColorGrading* grading = start();
    ASSERT_EQ(warnings.size(), 2U);
    EXPECT_EQ(warnings[0], "ColorGrading : LUT illisible " + (luts / "couvert.png").string());
    EXPECT_EQ(warnings[1], "ColorGrading : LUT illisible " + (luts / "nuit.png").string());
    // jour/couvert/5 names a missing table: nothing is built until a look of jour alone.
    EXPECT_FALSE(grading->texture().is_valid());
    clock->cover = 0.0;
    frames(16 + 7);  // the next poll, then eight frames of mixing
    EXPECT_EQ(grading->current_key(), "jour/jour/0");
    EXPECT_EQ(drawn(3), 3);
}

TEST_F(ColorGradingNode, TheLowPresetsMixOneTileAFrameAndNoTableMeansNoGrading) {
    SettingsManager settings;
    settings.graphics_quality = "bas";
    ColorGrading* grading = start();
    clock->h = -12.0;
    grading->update();
    frames(30);
    EXPECT_TRUE(grading->blending());
    frames(1);
    EXPECT_EQ(grading->current_key(), "nuit/nuit/0");

    (void)tree.root()->remove_child(main);
    fs::remove_all(luts);
    ColorGrading* none = start();
    none->set_enabled(true);
    EXPECT_FALSE(none->enabled());
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace game
