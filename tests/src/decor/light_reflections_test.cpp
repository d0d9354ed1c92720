// The wet-street reflections: the presets' reach and shader, when the streaks show, the lamps
// they are drawn for (heights, colours through the night tuning, refreshes every 6 m), and the
// streak's model (the highlight and the outline between the lamp and the eye).

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/decor/lamp_models.h"
#include "src/decor/light_reflections.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/night_ambiance.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

using R = LightReflections;

// Two questions are kept apart here: how far and how many, which depend on the preset alone, and
// which shader, which also depends on the rendering method. Screen needs both a preset of "moyen"
// or better and "forward_plus"; failing either gives plane.
TEST(LightReflectionsModel, ThePresetsReachAndShader) {
    struct Case {
        const char* preset;
        const char* method;
        float range;
        int most;
        ReflectionShader shader;
    };
    // The two "ultra" rows differ only by method, so they isolate its effect on the shader.
    // "inconnu" is no preset and must land on the same row as "moyen", 110 m and 64 lamps.
    for (const Case& c : {Case{"mobile", "forward_plus", 80.0F, 48, ReflectionShader::plane},
                          Case{"tres_bas", "forward_plus", 60.0F, 48, ReflectionShader::plane},
                          Case{"bas", "forward_plus", 100.0F, 48, ReflectionShader::plane},
                          Case{"moyen", "forward_plus", 110.0F, 64, ReflectionShader::screen},
                          Case{"ultra", "forward_plus", 180.0F, 160, ReflectionShader::screen},
                          Case{"ultra", "gl_compatibility", 180.0F, 160, ReflectionShader::plane},
                          Case{"inconnu", "forward_plus", 110.0F, 64, ReflectionShader::screen}}) {
        EXPECT_EQ(R::reach_for(c.preset).range, c.range) << c.preset;
        EXPECT_EQ(R::reach_for(c.preset).most, c.most) << c.preset;
        EXPECT_EQ(R::shader_for(c.preset, c.method), c.shader) << c.preset << " " << c.method;
    }
    // Both limits are exclusive: wetness must pass 0.05 and the street light level must pass 0.02.
    // A full value on one side does not make up for the other sitting at its limit.
    EXPECT_FALSE(R::wanted(0.05, 1.0));
    EXPECT_TRUE(R::wanted(0.06, 0.03));
    EXPECT_FALSE(R::wanted(1.0, 0.02));
    // The tuning is global state, so the test loads an empty one before reading the dusk curve and
    // resets it afterwards; otherwise values would leak between tests.
    NightAmbiance::load_from(engine::io::Json::object());
    EXPECT_NEAR(R::dusk_level(-1.5), 0.05, 1e-9);
    EXPECT_NEAR(R::dusk_level(-17.5), 1.0, 1e-9);
    NightAmbiance::reset();
}

// The eye and mirror directions are symmetrical about the road's normal, so their half vector is
// the normal itself and the highlight peaks. The zeros are compared exactly because a lamp at the
// horizon or an eye under the road must be cut off, not merely faint. With the lamp turned aside
// to (2, 1, -3), the half vector leans about 44° from the normal.
TEST(LightReflectionsModel, TheHighlightNeedsTheLampAndTheEyeAboveTheRoad) {
    const glm::dvec3 up(0, 1, 0);
    const glm::dvec3 v = glm::normalize(glm::dvec3(0, 1, 3));
    const glm::dvec3 mirror = glm::normalize(glm::dvec3(0, 1, -3));
    EXPECT_GT(R::streak_ggx(up, v, mirror, 0.2), 1.0);
    EXPECT_EQ(R::streak_ggx(up, v, glm::dvec3(0, 0, -1), 0.2), 0.0);
    EXPECT_EQ(R::streak_ggx(up, glm::dvec3(0, -0.1, 1), mirror, 0.2), 0.0);
    // Beyond the streak's cover the half vector lights nothing; a rougher road is dimmer head-on.
    EXPECT_EQ(R::streak_ggx(up, v, glm::normalize(glm::dvec3(2, 1, -3)), 0.2), 0.0);
    EXPECT_LT(R::streak_ggx(up, v, mirror, 0.6), R::streak_ggx(up, v, mirror, 0.2));
    // At the mirror point of a lamp the highlight shows, dimmer for a farther lamp on the same line.
    const double near = R::streak_at({0, 0, 0}, up, {0, 1.7, 6}, {0, 6, -6.0 * 6.0 / 1.7}, 0.2);
    // Ten times the height and ten times the distance keep the lamp on the same ray, with slope
    // 1.7/6, so the angles are identical and only the distance can dim the result.
    const double far = R::streak_at({0, 0, 0}, up, {0, 1.7, 6}, {0, 60, -60.0 * 6.0 / 1.7}, 0.2);
    EXPECT_GT(near, 0.0);
    EXPECT_LT(far, near);
}

// Abscissas run from the lamp's foot towards the eye; the arguments are the distance between them,
// the lamp's height and the eye's height. With equal heights the span is symmetrical about the
// middle, hence a + b = 10. Both pairs of ends fall where the half vector leans from the normal by
// a slope of about 0.18.
TEST(LightReflectionsModel, TheStreakRunsFromNearTheLampToNearTheEye) {
    const auto [a, b] = R::streak_span(10.0, 6.0, 6.0);
    EXPECT_NEAR(a, 3.19, 0.01);
    EXPECT_NEAR(b, 6.81, 0.01);
    EXPECT_NEAR(a + b, 10.0, 1e-3);
    const auto [start, end] = R::streak_span(20.0, 6.0, 1.7);
    EXPECT_NEAR(start, 10.2, 0.05);
    EXPECT_NEAR(end, 17.9, 0.05);
    // A last argument of 0 asks for the mirror point, which divides the distance in proportion to
    // the heights: 20 × 6 / (6 + 1.7) ≈ 15.6.
    EXPECT_NEAR(R::streak_abscissa(20.0, 6.0, 1.7, 0.0), 15.6, 0.05);
    EXPECT_NEAR(R::streak_half_width(20.0, 6.0, 1.7, start), 0.88, 0.01);
    EXPECT_NEAR(R::streak_half_width(20.0, 6.0, 1.7, end), 0.54, 0.01);
    // The last two arguments are the abscissa and the sideways offset. The outline narrows from
    // 0.88 to 0.54 towards the eye, so at 15.6 an offset of 0.6 is still inside and 0.9 is not;
    // 9.9 and 18.0 lie just past either end.
    EXPECT_TRUE(R::streak_covers(20.0, 6.0, 1.7, 15.6, 0.0));
    EXPECT_TRUE(R::streak_covers(20.0, 6.0, 1.7, 15.6, 0.6));
    EXPECT_FALSE(R::streak_covers(20.0, 6.0, 1.7, 15.6, 0.9));
    EXPECT_FALSE(R::streak_covers(20.0, 6.0, 1.7, 9.9, 0.0));
    EXPECT_FALSE(R::streak_covers(20.0, 6.0, 1.7, 18.0, 0.0));
}

// A clock with the wetness and the sun the test sets.
class WetClock : public engine::Node, public WorldClock {
public:
    // The tests never hand this clock to the reflections; it can be reached only through the tree,
    // by its name or the group joined here.
    WetClock() : engine::Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] GameDate date() const override { return {2026, 12, 21}; }
    [[nodiscard]] double current_time() const override { return 22.0; }
    [[nodiscard]] double time_speed() const override { return 0.0; }
    [[nodiscard]] std::string weather() const override { return "rain"; }
    [[nodiscard]] engine::io::Json weather_save() const override { return {}; }
    [[nodiscard]] GameDate parse_date(std::string_view) const override { return date(); }
    void set_date(GameDate) override {}
    void set_time_speed(double) override {}
    void set_weather(std::string_view) override {}
    bool weather_restore(const engine::io::Json&) override { return false; }
    void set_time(double) override {}
    [[nodiscard]] double wetness() const override { return wet; }
    // Below the -17.5° where the dusk level reaches 1, so the night share is full and the tests
    // can expect a level of exactly 1.
    [[nodiscard]] std::optional<double> sun_elevation() const override { return -20.0; }

    double wet = 0.0;
};

class LightReflectionsNode : public NullRendererTest {
protected:
    // Lamps, tuning and street light level are static and outlive a test, so they are set afresh
    // here and put back in TearDown. The reflections come last, when the clock, the current camera
    // and the lamps are already in the tree.
    void SetUp() override {
        NullRendererTest::SetUp();
        StreetLights::clear();
        NightAmbiance::load_from(engine::io::Json::object());
        DayNightCycle::set_street_light_level(1.0);
        clock = tree.root()->emplace_child<WetClock>();
        camera = tree.root()->emplace_child<engine::Camera3D>();
        camera->make_current();
        camera->set_global_position({0.0F, 1.7F, 0.0F});
        lamps = tree.root()->emplace_child<engine::Node3D>("Lampadaires");
        // Heads over flat ground at 0: a street lamp, a bollard and a mast too high, a sodium lamp.
        StreetLights::register_lamps(lamps, {{5, 6, 0}, {7, 0.9F, 0}, {9, 25, 0}, {-12, 8, 3}},
                                     {LampModels::LED, LampModels::LED, LampModels::LED, LampModels::SODIUM});
        reflections = tree.root()->emplace_child<LightReflections>();
    }
    void TearDown() override {
        StreetLights::clear();
        NightAmbiance::reset();
        DayNightCycle::set_street_light_level(0.0);
        NullRendererTest::TearDown();
    }
    // The reflections' triangles in the frame the camera sees.
    [[nodiscard]] uint64_t drawn_triangles() {
        // The order matters: the iteration lets the nodes react to what the test has just changed,
        // the draw then fills the statistics, and only after that are they read. Nothing else in
        // the scene has a mesh, so the count is the streaks' own.
        tree.iteration(1.0 / 60.0);
        server->draw();
        return server->viewport_get_stats(server->main_viewport()).visible.primitives;
    }

    engine::SceneTree tree;
    WetClock* clock = nullptr;
    engine::Camera3D* camera = nullptr;
    engine::Node3D* lamps = nullptr;
    LightReflections* reflections = nullptr;
};

TEST_F(LightReflectionsNode, WetStreetsAtNightShowAStreakPerStreetLamp) {
    clock->wet = 0.05;
    EXPECT_EQ(drawn_triangles(), 0U);
    EXPECT_FALSE(reflections->is_visible());
    clock->wet = 0.06;
    // Both values sit just above their limits. They only open the gate: the colours and the
    // "level" parameter checked below are still at full strength.
    DayNightCycle::set_street_light_level(0.03);
    // Two lamps of the right height, eight triangles each.
    EXPECT_EQ(drawn_triangles(), 16U);
    EXPECT_EQ(reflections->drawn(), 2);
    const engine::render::MultimeshId mm = reflections->multimesh();
    // The instance stands at the lamp's foot, not its head; the head's height travels in the
    // fourth component of the custom data, after the colour. Instances are packed, so the sodium
    // lamp, registered fourth, takes index 1.
    EXPECT_EQ(server->multimesh_instance_get_transform(mm, 0)[3], glm::vec4(5, 0, 0, 1));
    EXPECT_EQ(server->multimesh_instance_get_custom_data(mm, 0), glm::vec4(LampModels::light_color(LampModels::LED), 6.0F));
    EXPECT_EQ(server->multimesh_instance_get_custom_data(mm, 1), glm::vec4(LampModels::light_color(LampModels::SODIUM), 8.0F));
    const auto* level = server->material_get_param(reflections->material(), "level");
    ASSERT_NE(level, nullptr);
    EXPECT_NEAR(std::get<float>(*level), 1.0F, 1e-6F);  // −20°: the whole night share
    // No preset is chosen in this test, and the reach is the 110 m an unknown preset gets.
    EXPECT_EQ(std::get<float>(*server->material_get_param(reflections->material(), "max_distance")), 110.0F);
    // The streets dry: hidden.
    clock->wet = 0.0;
    EXPECT_EQ(drawn_triangles(), 0U);
}

TEST_F(LightReflectionsNode, ARefreshEverySixMetresAndTheTuningsGainOnTheColour) {
    clock->wet = 1.0;
    (void)drawn_triangles();
    EXPECT_EQ(reflections->refreshes(), 1);
    // Loading a new tuning does not itself cause a refresh; the doubled gain reaches the colours
    // only with the next one.
    NightAmbiance::load_from(engine::io::Json{{"lampadaire_energie_gain", 2.0}});
    camera->set_global_position({5.9F, 1.7F, 0.0F});
    (void)drawn_triangles();
    EXPECT_EQ(reflections->refreshes(), 1);
    // The distance counts from the place of the last refresh, not from the previous frame: this
    // step is only 0.1 m, but it brings the total to 6.0, and the limit is inclusive.
    camera->set_global_position({6.0F, 1.7F, 0.0F});
    (void)drawn_triangles();
    EXPECT_EQ(reflections->refreshes(), 2);
    const glm::vec4 led = server->multimesh_instance_get_custom_data(reflections->multimesh(), 0);
    EXPECT_NEAR(led.x, 2.0F * LampModels::light_color(LampModels::LED).x, 1e-5F);
    EXPECT_NEAR(led.z, 2.0F * LampModels::light_color(LampModels::LED).z, 1e-5F);
    // Hidden and shown again: a refresh at once, where the camera stands.
    clock->wet = 0.0;
    (void)drawn_triangles();
    clock->wet = 1.0;
    (void)drawn_triangles();
    EXPECT_EQ(reflections->refreshes(), 3);
}

TEST_F(LightReflectionsNode, TheLowPresetsReachLessAndDrawFewer) {
    (void)tree.root()->remove_child(reflections);
    SettingsManager settings;
    // The preset must be set before the node is created: reach and shader are checked below before
    // any frame has run.
    settings.graphics_quality = "mobile";
    auto* low = tree.root()->emplace_child<LightReflections>();
    EXPECT_EQ(low->reach().range, 80.0F);
    EXPECT_EQ(low->reach().most, 48);
    EXPECT_EQ(low->shader(), ReflectionShader::plane);
    // A lamp 90 m away is out of reach.
    StreetLights::register_lamps(camera, {{90, 6, 0}}, {});
    clock->wet = 1.0;
    tree.iteration(1.0 / 60.0);
    // The two lamps are the fixture's own. The added one, at 90 m, would be within the default 110
    // m but not within 80.
    EXPECT_EQ(low->drawn(), 2);
}

}  // namespace
}  // namespace game
