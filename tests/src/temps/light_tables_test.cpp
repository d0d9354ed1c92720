// The light tables by sun height and the weather, the light curve's stops, and the night tuning
// read from its file: clamps, defaults and the adjustments it gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/json_file.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/temps/light_curve.h"
#include "src/temps/light_tables.h"
#include "src/temps/night_ambiance.h"

namespace game {
namespace {

using engine::io::Json;

// The night tuning is static state shared by all tests. Loading an empty object gives each key its
// default without reading a file, and the reset afterwards keeps one test's tuning from reaching
// the next.
class LightTablesTest : public ::testing::Test {
protected:
    void SetUp() override { NightAmbiance::load_from(Json::object()); }
    void TearDown() override { NightAmbiance::reset(); }
};

TEST_F(LightTablesTest, LookupsAreLinearBetweenKeysAndHeldAtTheEnds) {
    const std::tuple<double, double> sun[] = {{-5.0, 0.0}, {0.5, 0.125}, {3.0, 0.345}, {50.0, 1.95}, {35.0, 1.95}};
    for (const auto& [h, energy] : sun) EXPECT_NEAR(LightTables::by_elevation(h, LightTables::SUN_ENERGY), energy, 1e-9) << h;
    EXPECT_NEAR(LightTables::by_elevation(-25.0, LightTables::AMBIENT_ENERGY), 0.035, 1e-12);
    // Colours per channel.
    constexpr std::array<LightColorKey, 2> keys = {{{0.0, {0.0, 1.0, 0.5}}, {10.0, {1.0, 0.0, 0.5}}}};
    // A quarter of the way from 0 to 10: red climbs to 0.25, green falls to 0.75, and blue, equal
    // at both keys, stays put.
    const glm::dvec3 c = LightTables::by_elevation(2.5, keys);
    EXPECT_NEAR(c.r, 0.25, 1e-12);
    EXPECT_NEAR(c.g, 0.75, 1e-12);
    EXPECT_NEAR(c.b, 0.5, 1e-12);
}

TEST_F(LightTablesTest, ExposurePeaksAtDuskAndSettlesForTheNight) {
    const std::tuple<double, double> cases[] = {{30.0, 2.0}, {1.0, 2.0}, {0.0, 2.105}, {-4.0, 2.39},
                                                {-6.0, 2.215}, {-18.0, 1.7}, {-40.0, 1.7}};
    for (const auto& [h, exposure] : cases) EXPECT_NEAR(LightTables::exposure_for(h), exposure, 1e-9) << h;
}

TEST_F(LightTablesTest, StreetLightsComeOnEarlierUnderACoverAndFadeIn) {
    // Rain moves the threshold only through the cover: without cover it stays at -1.5. Half of
    // each gives -1.5 + 0.5 * (2.5 + 2 * 0.5) = 0.25.
    const std::tuple<double, double, double> thresholds[] = {
        {0.0, 0.0, -1.5}, {0.0, 1.0, -1.5}, {1.0, 0.0, 1.0}, {1.0, 1.0, 3.0}, {0.5, 0.5, 0.25}};
    for (const auto& [overcast, rain_sky, threshold] : thresholds)
        EXPECT_NEAR(LightTables::lights_threshold(overcast, rain_sky), threshold, 1e-12) << overcast << " " << rain_sky;
    // The fade starts 1 degree above the threshold and lasts 4.5 degrees, here from -0.5 down to
    // -5. At the threshold itself the lamps are therefore already at 1 / 4.5.
    const std::tuple<double, double> levels[] = {{10.0, 0.0}, {-0.5, 0.0}, {-1.5, 1.0 / 4.5}, {-3.0, 2.5 / 4.5}, {-5.0, 1.0}, {-30.0, 1.0}};
    for (const auto& [h, level] : levels) EXPECT_NEAR(LightTables::lamp_level(h, -1.5), level, 1e-9) << h;
}

TEST_F(LightTablesTest, ACoveredSkyTakesItsDuskTintBetweenSunsetAndCivilNight) {
    // The weight rises between 2 and -1, holds to -4 and is gone at -7; 0.5 and -5.5 are the
    // middles of the two ramps.
    const std::tuple<double, double> cases[] = {{5.0, 0.0}, {2.0, 0.0}, {0.5, 0.5}, {-1.0, 1.0}, {-4.0, 1.0}, {-5.5, 0.5}, {-7.0, 0.0}, {-20.0, 0.0}};
    for (const auto& [h, weight] : cases) EXPECT_NEAR(LightTables::dusk_overcast(h), weight, 1e-9) << h;
}

TEST_F(LightTablesTest, CoverDimsTheSunAndRaisesTheAmbientLight) {
    // The expected value is taken from the table, so retuning the sun's energies leaves this check
    // valid; only the 0.18 left under full cover is fixed here.
    EXPECT_NEAR(LightTables::sun_energy(30.0, 1.0), LightTables::by_elevation(30.0, LightTables::SUN_ENERGY) * 0.18, 1e-12);
    EXPECT_EQ(LightTables::sun_energy(-3.0, 0.0), 0.0);
    EXPECT_NEAR(LightTables::ambient_energy(10.0, 1.0, 1.0, 0.0), 0.697, 1e-9);
    EXPECT_NEAR(LightTables::ambient_energy(0.0, 1.0, 1.0, 0.0), 0.427125, 1e-9);
    EXPECT_NEAR(LightTables::ambient_energy(0.0, 1.0, 0.0, 0.0), 0.41875, 1e-9);
    EXPECT_NEAR(LightTables::ambient_energy(-12.0, 0.0, 1.0, 1.0), 0.08, 1e-9);
}

TEST_F(LightTablesTest, TheLightCurveCountsStopsAndSamplesTheDay) {
    EXPECT_NEAR(LightCurve::il_between(1.0, 2.0), 1.0, 1e-12);
    EXPECT_NEAR(LightCurve::il_between(2.0, 1.0), -1.0, 1e-12);
    // Zero light counts as a tiny floor value, which keeps the logarithm finite.
    EXPECT_NEAR(LightCurve::il_between(0.0, 1e-6), 0.0, 1e-12);
    const std::vector<LightSample> dusk =
        LightCurve::day_curve({2026, 12, 21}, [](double h) { return LightCurve::street_index(h); }, 17.0, 18.0);
    // Both ends are included, so an hour in ten-minute steps gives seven samples.
    ASSERT_EQ(dusk.size(), 7U);
    EXPECT_DOUBLE_EQ(dusk.front().hour, 17.0);
    EXPECT_DOUBLE_EQ(dusk.back().hour, 18.0);
    // The street darkens through a winter dusk: no rise above the first sample, some step.
    EXPECT_LT(dusk.back().elevation, dusk.front().elevation);
    // Without a rise, both the stops and the hour are 0; that hour does not mean midnight.
    EXPECT_EQ(LightCurve::max_rise_above_start(dusk), std::make_pair(0.0, 0.0));
    const auto [stops, hour] = LightCurve::max_step(dusk);
    EXPECT_GT(stops, 0.0);
    EXPECT_GT(hour, 17.0);
    // The last field is the light: 1 to 4 is two stops, dated at the later sample, hour 2, and 2
    // to 8 is two stops again. The highest rise above the start is 1 to 8, three stops at hour 4.
    const std::vector<LightSample> made = {{1.0, 0.0, 1.0}, {2.0, 0.0, 4.0}, {3.0, 0.0, 2.0}, {4.0, 0.0, 8.0}};
    EXPECT_EQ(LightCurve::max_step(made), std::make_pair(2.0, 2.0));  // a later step as large does not replace it
    EXPECT_EQ(LightCurve::max_rise_above_start(made), std::make_pair(3.0, 4.0));
}

TEST_F(LightTablesTest, TheNightTuningIsClampedAndFallsBackKeyByKey) {
    // Numbers out of range go to the nearest bound, and colours are clamped per channel. A wrong
    // type, a null or an array of the wrong length gives that key's default and leaves the other
    // keys alone.
    NightAmbiance::load_from(Json::parse(R"({"ambiante_gain": 10, "tete_energie": "fort", "exposition_gain": 0.1,
        "ambiante_teinte": [0.2, 0.9, 1.4], "ciel_lueur": [1, 1], "lampes_peintes": null})"));
    EXPECT_DOUBLE_EQ(NightAmbiance::value("ambiante_gain"), 6.0);
    EXPECT_DOUBLE_EQ(NightAmbiance::value("tete_energie"), 3.0);
    EXPECT_DOUBLE_EQ(NightAmbiance::value("exposition_gain"), 0.7);
    EXPECT_DOUBLE_EQ(NightAmbiance::value("lampes_peintes"), 0.0);
    EXPECT_EQ(NightAmbiance::tint(), glm::dvec3(0.5, 0.9, 1.0));
    EXPECT_EQ(NightAmbiance::glow(), glm::dvec3(0.0));
    // A new load replaces the earlier one entirely: the short array gives the default tint, not
    // the one loaded above.
    NightAmbiance::load_from(Json::parse(R"({"ambiante_gain": 0.5, "ambiante_teinte": [1, 1]})"));
    EXPECT_DOUBLE_EQ(NightAmbiance::value("ambiante_gain"), 1.0);
    EXPECT_EQ(NightAmbiance::tint(), glm::dvec3(1.0));
}

TEST_F(LightTablesTest, WithoutTuningEveryAdjustmentLeavesItsInput) {
    const glm::dvec3 c(0.3, 0.4, 0.5);
    // The heights cover day, the start of the night share at -1.5, its middle, its end at -17.5
    // and beyond. At -9.5, 8 of the 16 degrees have passed, hence the share of 0.5.
    for (const double h : {10.0, -1.5, -9.5, -17.5, -30.0}) {
        EXPECT_DOUBLE_EQ(NightAmbiance::ambient_energy(0.2, h), 0.2);
        EXPECT_EQ(NightAmbiance::ambient_color(c, h), c);
        EXPECT_EQ(NightAmbiance::sky_color(c, h, true), c);
        EXPECT_EQ(NightAmbiance::cloud_glow(c, h, 1.0), c);
        EXPECT_DOUBLE_EQ(NightAmbiance::exposure(2.0, h), 2.0);
        EXPECT_DOUBLE_EQ(NightAmbiance::painted_level(1.0, h), 0.0);
    }
    EXPECT_DOUBLE_EQ(NightAmbiance::value("tete_energie"), 3.0);
    EXPECT_DOUBLE_EQ(NightAmbiance::dusk_light_share(-1.5), 0.05);
    EXPECT_DOUBLE_EQ(NightAmbiance::dusk_light_share(-17.5), 1.0);
    EXPECT_DOUBLE_EQ(NightAmbiance::share(-9.5), 0.5);
}

TEST_F(LightTablesTest, TheNightTuningGrowsWithTheNightShare) {
    NightAmbiance::load_from(Json::parse(R"({"plancher_ambiante": 0.2, "lampes_peintes": 2, "ambiante_gain": 3,
        "ciel_lueur": [0.1, 0.2, 0.4], "nuages_lueur_gain": 2, "ambiante_teinte": [0.5, 1, 1]})"));
    // The floor applies after the gain: 0.035 * 3 is 0.105, which is then raised to 0.2. At -1.5
    // the night share is still 0, so the gain leaves 0.3 as it is.
    EXPECT_NEAR(NightAmbiance::ambient_energy(0.035, -19.0), 0.2, 1e-12);
    EXPECT_NEAR(NightAmbiance::ambient_energy(0.3, -1.5), 0.3, 1e-12);
    // The painted lamps follow the dusk share, which starts at 0.05 instead of 0: 2 * 0.05 = 0.1.
    EXPECT_NEAR(NightAmbiance::painted_level(1.0, -1.5), 0.1, 1e-12);
    EXPECT_NEAR(NightAmbiance::painted_level(1.0, -17.5), 2.0, 1e-12);
    // The glow: 0.55 of it on the sky top, all of it at the horizon; clouds 0.7 on top.
    const glm::dvec3 black(0.0);
    EXPECT_NEAR(NightAmbiance::sky_color(black, -20.0).b, 0.2 * 0.55, 1e-12);
    EXPECT_NEAR(NightAmbiance::sky_color(black, -20.0, true).b, 0.2, 1e-12);  // clamped to the glow's bound
    EXPECT_NEAR(NightAmbiance::cloud_glow(black, -20.0, 0.5).g, 0.2 * 0.5 * 2.0 * 0.7, 1e-12);
    EXPECT_NEAR(NightAmbiance::ambient_color(glm::dvec3(1.0), -9.5).r, 0.75, 1e-12);
    // Switched off, the file's values stand aside.
    NightAmbiance::set_enabled(false);
    EXPECT_DOUBLE_EQ(NightAmbiance::value("ambiante_gain"), 1.0);
    EXPECT_EQ(NightAmbiance::ambient_color(glm::dvec3(1.0), -20.0), glm::dvec3(1.0));
}

TEST(NightAmbianceFile, IsReadOnceAndAnUnreadableFileGivesTheDefaults) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "nuit_data";
    std::filesystem::create_directories(dir / "ambiance");
    // The arguments must be set before the folders are reset, so that the data folder is worked
    // out again from the new path.
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" + dir.string()}));
    engine::os::Folders::reset();
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // value() reads it.
        std::ofstream(dir / "ambiance" / "nuit.json") << R"({"tete_energie": 12})";
    }
    NightAmbiance::reset();
    EXPECT_DOUBLE_EQ(NightAmbiance::value("tete_energie"), 12.0);
    {
        std::ofstream(dir / "ambiance" / "nuit.json") << R"({"tete_energie": 20})";
    }
    EXPECT_DOUBLE_EQ(NightAmbiance::value("tete_energie"), 12.0);  // loaded once for the run
    {
        // Cut-off JSON: the load has to end in the defaults, not in an exception or the earlier
        // 12.
        std::ofstream(dir / "ambiance" / "nuit.json") << "[1, 2";
    }
    NightAmbiance::reset();
    EXPECT_DOUBLE_EQ(NightAmbiance::value("tete_energie"), 3.0);
    // Drops the state read from the broken file, then restores the arguments and folders for the
    // tests that follow in this process.
    NightAmbiance::reset();
    engine::os::UserArgs::set_current({});
    engine::os::Folders::reset();
}

}  // namespace
}  // namespace game
