// The cycle's light: the sun and the moon on the scene's light, shadows by cover, the street
// lamps and their signal, window shares, fog distances, the world environment by day and by
// night, the "--env-set=" tuning and the underwater fog.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene3d/light3d.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/night_ambiance.h"
#include "src/temps/season.h"
#include "src/temps/sun_position.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// A winter date, because the sun over Paris never gets as low as -20 degrees on a June night.
constexpr GameDate WINTER{2026, 12, 21};

// The evening hour of a date when the sun stands at `elevation` (bisection: it sinks all evening).
double evening_hour_at(GameDate d, double elevation) {
    double lo = 13.0;
    double hi = 23.99;
    // The sun stays above `elevation` at lo and at or below it at hi, provided the target lies
    // between the two starting hours; otherwise the search just closes in on one end. Sixty
    // halvings of 11 hours reach the precision of a double.
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (SunPosition::horizontal_paris(d.year, d.month, d.day, mid).elevation > elevation) lo = mid; else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// Each test moves the hour of one cycle wired to a real light and environment, then reads back
// what the cycle wrote to them or to the global shader parameters.
class DayNightLight : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        NightAmbiance::load_from(engine::io::Json::object());
        // This state is static and outlives a cycle, so lamps left on by an earlier test would
        // hide the switch that a later one waits for.
        DayNightCycle::set_street_lights_on(false);
        cycle.set_sun(&sun);
        cycle.set_environment(&environment);
        cycle.set_date(WINTER);
        // With the clock stopped, the hour changes only where a test sets it.
        cycle.set_time_speed(0.0);
    }
    void TearDown() override {
        engine::log::clear_sink();
        NightAmbiance::reset();
        NullRendererTest::TearDown();
    }
    void at_elevation(double elevation) { cycle.set_time(evening_hour_at(WINTER, elevation)); }
    [[nodiscard]] const engine::render::LightSettings& light() const { return sun.settings(); }
    [[nodiscard]] const engine::render::EnvironmentSettings& env() const { return environment.settings(); }
    // The direction the light shines along: its -Z axis.
    [[nodiscard]] glm::vec3 shining() const { return -glm::normalize(sun.transform().basis[2]); }

    // The cycle is given pointers to the light and the environment; declared after them, it is
    // destroyed first.
    engine::Light3D sun{"Soleil", engine::render::LightType::directional};
    engine::WorldEnvironment environment;
    DayNightCycle cycle;
};

TEST_F(DayNightLight, TheMoonTakesOverFromTheSunBelowTheHorizon) {
    at_elevation(-20.0);
    const double h = cycle.sun_degrees();
    // Moonlight has reached its full energy here; it grows from 0 at -4 degrees to 0.02 at -10.
    EXPECT_NEAR(light().energy, 0.02, 1e-6);
    EXPECT_TRUE(light().visible);
    EXPECT_FALSE(light().shadows);
    // The moon stands at a fixed 35 degrees of height, opposite the sun; fmod brings the azimuth
    // back under 360, so 250 + 180 gives 70.
    const glm::dvec3 moon = SunPosition::world_direction(35.0, std::fmod(cycle.sun_azimuth() + 180.0, 360.0));
    EXPECT_NEAR(glm::dot(shining(), -glm::vec3(moon)), 1.0f, 1e-4f) << h;
    EXPECT_NEAR(light().color.b, 0.92f, 1e-6f);

    at_elevation(-5.0);
    // One degree into the six-degree ramp: 0.02 × 1 / 6 = 0.0033.
    EXPECT_NEAR(light().energy, 0.02 * (-cycle.sun_degrees() - 4.0) / 6.0, 1e-6);
    EXPECT_NEAR(light().energy, 0.0033, 1e-4);
    EXPECT_TRUE(light().visible);
    at_elevation(-4.1);
    EXPECT_NEAR(light().energy, 0.0003, 1e-4);
    // At -4.1 the energy is about 0.0003, and so faint a light is hidden altogether.
    EXPECT_FALSE(light().visible);

    // By day the sun shines from where the sun is, with its shadows.
    cycle.set_time(13.0);
    const glm::dvec3 to_sun = SunPosition::world_direction(cycle.sun_degrees(), cycle.sun_azimuth());
    EXPECT_NEAR(glm::dot(shining(), -glm::vec3(to_sun)), 1.0f, 1e-4f);
    EXPECT_GT(cycle.sun_degrees(), 10.0);
    EXPECT_TRUE(light().shadows);
    EXPECT_NEAR(light().energy, LightTables::by_elevation(cycle.sun_degrees(), LightTables::SUN_ENERGY), 1e-5);
    EXPECT_NEAR(light().specular, 1.0f, 1e-6f);
}

TEST_F(DayNightLight, CoverDimsTheSunAndFadesItsShadows) {
    cycle.set_weather("overcast");
    cycle.set_time(13.0);
    const double cover = cycle.weather_cover();
    // The shadow check below only means something under heavy cover, so the test stops here if the
    // weather gives less.
    ASSERT_GT(cover, 0.85);
    const double h = cycle.sun_degrees();
    // Full cover leaves 18 % of the sun: the factor runs from 1 with no cover to 0.18, and is
    // 0.262 at a cover of 0.9.
    EXPECT_NEAR(light().energy, LightTables::by_elevation(h, LightTables::SUN_ENERGY) * (1.0 + (0.18 - 1.0) * cover), 1e-5);
    EXPECT_NEAR(light().specular, 1.0 - cover, 1e-6);
    EXPECT_FALSE(light().shadows);
    // Half a scale on the sun, by the tuning factor.
    cycle.set_sun_scale(0.5);
    // Still the unscaled energy: the new scale reaches the light only at the next update, which
    // the set_time below brings.
    const float full = light().energy;
    cycle.set_time(13.0);
    EXPECT_NEAR(light().energy, full * 0.5f, 1e-6f);
}

TEST_F(DayNightLight, StreetLightsSwitchOnceAtTheThresholdAndThePublishedLevelsFollow) {
    std::vector<bool> switches;
    cycle.street_lights_changed().connect([&](bool on) { switches.push_back(on); });
    cycle.set_time(15.0);
    EXPECT_FALSE(DayNightCycle::street_lights_on());
    EXPECT_FLOAT_EQ(global("street_lights", -1.0f), 0.0f);
    bool seen_on_above = false;
    // Goes through the evening one minute at a time, to catch lamps that light while the sun is
    // still at or above -1.5 degrees.
    for (double hour = 15.0; hour < 23.9; hour += 1.0 / 60.0) {
        cycle.set_time(hour);
        if (DayNightCycle::street_lights_on() && cycle.sun_degrees() >= -1.5) seen_on_above = true;
    }
    EXPECT_FALSE(seen_on_above);
    // One single entry: the signal fires on the change, not at each update, and the lamps do not
    // flicker around the threshold.
    EXPECT_EQ(switches, std::vector<bool>{true});
    EXPECT_TRUE(DayNightCycle::street_lights_on());
    EXPECT_FLOAT_EQ(global("street_lights", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(global("shop_lights", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(global("night", -1.0f), 1.0f);
}

TEST_F(DayNightLight, ShopsAndWindowsLightByTheSunAndTheHour) {
    // Shops go from dark at 3 degrees to fully lit at -1.5; 0.75 lies midway and gives 0.5.
    const std::tuple<double, double> shops[] = {{10.0, 0.0}, {3.0, 0.0}, {0.75, 0.5}, {-1.5, 1.0}, {-20.0, 1.0}};
    for (const auto& [h, level] : shops) EXPECT_NEAR(DayNightCycle::shop_light_level(h), level, 1e-12) << h;
    const auto evening = DayNightCycle::window_shares(20.0);
    EXPECT_NEAR(evening.first, 0.9, 1e-9);
    EXPECT_NEAR(evening.second, 0.28333, 1e-4);
    // Passing true cuts the second share to a fifth: 0.28333 × 0.2 = 0.05667, and at noon 1.4 ×
    // 0.2 = 0.28.
    EXPECT_NEAR(DayNightCycle::window_shares(20.0, true).second, 0.05667, 1e-4);
    EXPECT_NEAR(DayNightCycle::window_shares(12.0).second, 1.4, 1e-12);
    EXPECT_NEAR(DayNightCycle::window_shares(12.0, true).second, 0.28, 1e-12);
    // Hours before midnight may come in as negative: -1 must give exactly the shares of 23.
    const auto late = DayNightCycle::window_shares(-1.0);
    EXPECT_NEAR(late.first, 0.8333, 1e-4);
    EXPECT_NEAR(late.second, 0.15, 1e-12);
    EXPECT_EQ(late, DayNightCycle::window_shares(23.0));
}

TEST(DayNightFog, DistancesFollowTheWeatherAndThePreset) {
    struct Case {
        double overcast, dry, mist, rain;
        double begin, end, curve;
    };
    // From the clear first row, overcast halves the start and straightens the curve to 1; rain on
    // top cuts that start from 60 to 15. Mist alone brings the start to a tenth and the end to a
    // fifth, but keeps the curve at 1.6.
    const Case cases[] = {
        {0.0, 1.0, 0.0, 0.0, 120.0, 3900.0, 1.6},
        {1.0, 1.0, 0.0, 0.0, 60.0, 2600.0, 1.0},
        {1.0, 0.0, 0.0, 1.0, 15.0, 782.2, 1.0},
        {0.0, 1.0, 1.0, 0.0, 12.0, 780.0, 1.6},
    };
    for (const Case& c : cases) {
        const glm::dvec3 fog = DayNightCycle::fog_distances(c.overcast, c.dry, c.mist, c.rain, 1.0, "moyen");
        EXPECT_NEAR(fog.x, c.begin, 1e-9);
        EXPECT_NEAR(fog.y, c.end, 0.5);
        EXPECT_NEAR(fog.z, c.curve, 1e-12);
    }
    // A phone-class preset sees the far end much nearer.
    EXPECT_NEAR(DayNightCycle::fog_distances(0.0, 1.0, 0.0, 0.0, 1.0, "mobile").y, 3900.0 * 0.3, 1e-9);
}

TEST_F(DayNightLight, TheEnvironmentIsBrightAndFoggedByDayAndDarkAtNight) {
    cycle.set_time(13.0);
    // Must be a copy: env() returns a reference to the live settings, which the night update below
    // overwrites.
    const engine::render::EnvironmentSettings day = env();
    cycle.set_time(22.5);
    const engine::render::EnvironmentSettings night = env();
    EXPECT_NEAR(day.exposure, 2.0f, 1e-6f);
    EXPECT_NEAR(night.exposure, 1.7f, 1e-6f);
    EXPECT_TRUE(day.fog.enabled);
    // The season's haze scales the clear-weather start of 120, so the expected value is computed
    // for this date and hour.
    EXPECT_NEAR(day.fog.begin, 120.0f * Season::haze(Season::day_of_year(WINTER, 13.0)), 1e-3f);
    EXPECT_GT(day.ambient_energy, 4.0f * night.ambient_energy);
    EXPECT_GT(day.sky.top_color.b, 5.0f * night.sky.top_color.b);
    EXPECT_GT(day.sky.horizon_color.r, 5.0f * night.sky.horizon_color.r);
    // Clouds are drawn, white by day, dusk blue by night.
    EXPECT_NE(day.sky.clouds, engine::render::CloudShader::none);
    EXPECT_NEAR(day.sky.cloud_coverage, 0.52f, 1e-6f);
    EXPECT_GT(day.sky.cloud_color.r, 0.9f);
    EXPECT_LT(night.sky.cloud_color.r, 0.05f);
    EXPECT_TRUE(day.adjustments.enabled);
    EXPECT_GT(day.adjustments.saturation, 1.0f);
    // The street reflects the sky and the sun by day, the lamps at night.
    const glm::vec3 reflect = global("street_reflect", glm::vec3(-1.0f));
    EXPECT_GT(reflect.r, 0.0f);
    EXPECT_LT(reflect.r, 0.2f);
}

TEST_F(DayNightLight, EnvSetTakesKnownNamesAndWarnsOfTheRest) {
    std::vector<std::string> out;
    std::vector<std::string> warnings;
    // Sorts lines by destination: accepted settings go to standard output, refusals do not.
    engine::log::set_sink([&](engine::log::Level level, bool to_stdout, std::string_view line) {
        (to_stdout ? out : warnings).emplace_back(line);
        (void)level;
    });
    cycle.apply_env_set("sun_scale=1.2;global.night=1");
    EXPECT_EQ(out, (std::vector<std::string>{"REGLAGE sun_scale = 1.2", "REGLAGE global.night = 1"}));
    EXPECT_DOUBLE_EQ(cycle.sun_scale(), 1.2);
    EXPECT_FLOAT_EQ(global("night", -1.0f), 1.0f);
    // The next refresh puts the cycle's own value back.
    cycle.set_time(13.0);
    EXPECT_FLOAT_EQ(global("night", -1.0f), 0.0f);

    out.clear();
    // Empty pieces and those without exactly one "=" are skipped silently. An unknown name, a word
    // given for a number and a colour given for a single value each bring a warning.
    cycle.apply_env_set("global.foo=1;;broken;a=b=c;fog_depth_end=loin;sky.cloud_coverage=Color(1,2,3)");
    EXPECT_TRUE(out.empty());
    // An unknown global is refused, not created.
    EXPECT_EQ(server->global_shader_parameter_get("foo"), nullptr);
    // `warnings` was not emptied, so this full comparison also proves that the valid settings
    // above raised none.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "--env-set : réglage inconnu global.foo",
                            "--env-set : valeur illisible fog_depth_end=loin (sans espaces : Color(1,0.9,0.8))",
                            "--env-set : valeur illisible sky.cloud_coverage=Color(1,2,3) (sans espaces : Color(1,0.9,0.8))"}));

    // Environment and sky overrides outlast every refresh.
    cycle.apply_env_set("fog_depth_end=500;sky.cloud_coverage=0.25;ambient_light_color=Color(1,0.9,0.8);global.street_reflect=Vector3(1,2,3)");
    EXPECT_EQ(out.size(), 4U);
    // Checked before the next set_time, since a refresh writes the cycle's own values over the
    // globals.
    EXPECT_EQ(global("street_reflect", glm::vec3(0.0f)), glm::vec3(1.0f, 2.0f, 3.0f));
    // One refresh by day and one by night, both of which would otherwise write other fog and sky
    // values.
    cycle.set_time(13.0);
    cycle.set_time(22.0);
    EXPECT_FLOAT_EQ(env().fog.end, 500.0f);
    EXPECT_FLOAT_EQ(env().sky.cloud_coverage, 0.25f);
    EXPECT_FLOAT_EQ(env().ambient_color.g, 0.9f);
}

TEST_F(DayNightLight, TheUnderwaterFogStandsUntilTheCameraLeavesTheWater) {
    cycle.set_time(13.0);
    // A copy, kept to compare with once the water's fog has replaced these values in the
    // environment.
    const engine::render::FogSettings own = env().fog;
    engine::render::FogSettings under;
    under.enabled = true;
    under.begin = 0.0f;
    under.end = 12.0f;
    under.light_color = {0.1f, 0.3f, 0.25f};
    EXPECT_TRUE(cycle.set_underwater_fog(&under));
    EXPECT_FLOAT_EQ(env().fog.end, 12.0f);
    cycle.set_time(13.5);  // a refresh keeps the water's fog
    EXPECT_FLOAT_EQ(env().fog.end, 12.0f);
    EXPECT_FLOAT_EQ(env().fog.light_color.g, 0.3f);
    // Null gives the cycle's own distances back at once, without waiting for a refresh.
    cycle.set_underwater_fog(nullptr);
    EXPECT_FLOAT_EQ(env().fog.end, own.end);
    EXPECT_FLOAT_EQ(env().fog.begin, own.begin);
    const int refreshes = cycle.environment_refreshes();
    // Leaving the water also asks for a refresh, which the next frame makes even though the clock
    // is stopped and the hour has not moved.
    cycle.step(0.0);
    EXPECT_EQ(cycle.environment_refreshes(), refreshes + 1);
}

TEST_F(DayNightLight, AStoppedClockAddsNoCloudDrift) {
    cycle.set_time(13.0);
    // The half-hour jump is a written hour, not time that has passed, so the clouds must not move
    // at all.
    cycle.set_time(13.5);
    EXPECT_EQ(cycle.cloud_drift(), glm::dvec2(0.0));
}

}  // namespace
}  // namespace game
