// The day and night cycle's weather: forcing a state, the couplings of rain and sky, the
// wetness of the streets, the automatic weather and its record.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "src/temps/day_night_cycle.h"

using engine::io::Json;

namespace game {
namespace {

// Expected values in the order of the brace lists below: cover, rain, mist, dark. So {1, 1.6, 0,
// 1} is rain 1.6 under a full, dark cover.
struct Values {
    double cover, rain, mist, dark;
};

void expect_values(const DayNightCycle& c, Values v, const char* what) {
    EXPECT_NEAR(c.weather_cover(), v.cover, 1e-9) << what;
    EXPECT_NEAR(c.weather_rain(), v.rain, 1e-9) << what;
    EXPECT_NEAR(c.weather_mist(), v.mist, 1e-9) << what;
    EXPECT_NEAR(c.weather_dark(), v.dark, 1e-9) << what;
}

TEST(DayNightWeather, ForcingAStateSnapsItsValuesAndTheStreets) {
    DayNightCycle c;
    c.set_weather("rain");
    expect_values(c, {1, 1, 0, 1}, "rain");
    EXPECT_EQ(c.weather(), "rain");
    EXPECT_DOUBLE_EQ(c.wetness(), 1.0);
    c.set_weather("clear");
    expect_values(c, {0, 0, 0, 0}, "clear");
    EXPECT_EQ(c.weather(), "clear");
    EXPECT_DOUBLE_EQ(c.wetness(), 0.0);
    c.set_wetness(0.4);
    // The false argument keeps the streets as they are: 0.4 stays, where the plain call above gave
    // 1.0.
    c.set_weather("rain", false);
    EXPECT_DOUBLE_EQ(c.wetness(), 0.4);

    // weather() folds the states into three labels, so a state cannot be read back from its label:
    // mist reports overcast, and "neige" reports clear.
    const std::pair<const char*, const char*> labels[] = {
        {"veiled", "clear"}, {"mist", "overcast"}, {"drizzle", "rain"}, {"overcast", "overcast"}, {"neige", "clear"}};
    for (const auto& [state, label] : labels) {
        c.set_weather(state);
        EXPECT_EQ(c.weather(), label) << state;
    }
    c.set_weather("mist");
    EXPECT_DOUBLE_EQ(c.weather_mist(), 1.0);
}

TEST(DayNightWeather, RainWaitsForADarkSkyAndTheSkyForTheRainToStop) {
    DayNightCycle c;
    c.set_weather("overcast");
    c.set_weather_target("rain", 2.0);
    // Darkness climbs by 1/1800 a second, so it stands at 0.783 here and would reach 0.85 after
    // the next 120 s. The rain's threshold lies between the two.
    c.fast_forward(1410.0);
    EXPECT_DOUBLE_EQ(c.weather_rain(), 0.0) << "dark " << c.weather_dark();
    EXPECT_NEAR(c.weather_dark(), 1410.0 / 1800.0, 1e-9);
    c.fast_forward(120.0);
    EXPECT_GT(c.weather_rain(), 0.0);

    // Rain at 0.5 under a state turned clear: cover and darkness hold until it is down to 0.05.
    DayNightCycle wet;
    wet.set_weather("clear");
    // set_weather snaps the values at once, so a half-faded rain under a clear state is reached by
    // editing a saved record and restoring it.
    Json record = wet.weather_save();
    record["cover"] = 1.0;
    record["rain"] = 0.5;
    record["dark"] = 1.0;
    ASSERT_TRUE(wet.weather_restore(record, {}));
    // The rain has 0.45 to lose before it is down to 0.05. That takes more than 390 s and less
    // than 510 s, so the first checks see the hold and the later ones its release.
    wet.fast_forward(390.0);
    EXPECT_DOUBLE_EQ(wet.weather_cover(), 1.0);
    EXPECT_DOUBLE_EQ(wet.weather_dark(), 1.0);
    wet.fast_forward(120.0);
    EXPECT_LT(wet.weather_cover(), 1.0);
    EXPECT_LT(wet.weather_dark(), 1.0);
}

// A stopped clock under a record's weather: only the wetness moves, at real-time rate.
void frozen_under(DayNightCycle& c, double rain, double cover, double wetness) {
    c.set_weather(rain > 0.0 ? "rain" : "clear");
    // The saved record supplies the valid sequence without which weather_restore refuses. The
    // three fields set below then replace the state's own values.
    Json record = c.weather_save();
    record["rain"] = rain;
    record["cover"] = cover;
    record["wetness"] = wetness;
    ASSERT_TRUE(c.weather_restore(record, {}));
    c.set_time_speed(0.0);
}

TEST(DayNightWeather, StreetsWetByTheRainAndDryByTheSky) {
    struct Case {
        double rain, cover, from, to, seconds;
    };
    // The wetting rate follows the rain between 0.25 and 1: 120 s / 0.25 gives the drizzle's 480
    // s, and 1.6 counts as 1. Full cover makes drying 2.5 times slower.
    const Case cases[] = {
        {1.0, 1.0, 0.0, 1.0, 120.0},   // full rain: two minutes
        {0.1, 1.0, 0.0, 1.0, 480.0},   // drizzle below 0.25 wets at the rate of 0.25
        {1.6, 1.0, 0.0, 1.0, 120.0},   // a shower no faster than rain
        {0.0, 0.0, 1.0, 0.0, 3600.0},  // clear day sky: one hour
        {0.0, 1.0, 1.0, 0.0, 9000.0},  // covered day sky: two and a half hours
    };
    for (const Case& k : cases) {
        DayNightCycle c;
        frozen_under(c, k.rain, k.cover, k.from);
        // One second short of the end must still leave a gap. The slowest case leaves 1/9000,
        // about 1.1e-4, well over the 1e-6 asked for.
        c.step(k.seconds - 1.0);
        EXPECT_GT(std::abs(c.wetness() - k.to), 1e-6) << k.rain << " " << k.cover;
        c.step(1.0);
        EXPECT_NEAR(c.wetness(), k.to, 1e-9) << k.rain << " " << k.cover;
        EXPECT_DOUBLE_EQ(c.current_time(), 10.0);
        EXPECT_DOUBLE_EQ(c.weather_rain(), k.rain);
    }
}

DayNightSettings random_weather() {
    DayNightSettings s;
    s.random_weather = true;
    return s;
}

TEST(DayNightWeather, AutomaticWeatherIsSeededAndRepeatsItself) {
    std::vector<std::string> lines;
    // The clock's own lines: the sun of its hour may read the place (and warn of a missing
    // data folder) too.
    engine::log::set_sink([&lines](engine::log::Level, bool, std::string_view line) {
        if (line.starts_with("DayNightCycle")) lines.emplace_back(line);
    });
    const auto states = [](const std::vector<std::string>& args) {
        DayNightCycle c(random_weather());
        c.init_weather(args);
        // The first entry holds the automatic flag, so the 72 hourly states start at index 1. The
        // count of changes below skips it for that reason.
        std::vector<std::string> seen{c.weather_auto() ? "auto" : "off"};
        for (int hour = 0; hour < 72; ++hour) {
            c.fast_forward(3600.0);
            seen.emplace_back(c.weather_sequence().state());
        }
        return seen;
    };
    const std::vector<std::string> first = states({"--weather-seed=7"});
    // Of two seeds on the command line the last one counts, so this run must equal the one with 7
    // alone.
    const std::vector<std::string> again = states({"--weather-seed=3", "--weather-seed=7"});
    // The sink writes into the local list, so it is removed before the first ASSERT, which could
    // leave the test early and destroy the list under it.
    engine::log::clear_sink();
    EXPECT_EQ(first.front(), "auto");
    EXPECT_EQ(first, again);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("DayNightCycle: météo "), std::string::npos);
    EXPECT_NE(lines[0].find(" (graine 7), évolue avec le temps du jeu"), std::string::npos) << lines[0];
    // Over three days the weather moved by itself.
    EXPECT_GT(std::count_if(first.begin() + 1, first.end(), [&](const std::string& s) { return s != first[1]; }), 0);

    for (const std::vector<std::string>& forced : {std::vector<std::string>{"--weather=rain"},
                                                    {"--scenario=pluie_vues"}, {"--capture"}, {"--perf"}}) {
        // The settings ask for random weather in each of these runs, yet a forced weather, a
        // scenario, a capture or a perf run keeps it off.
        DayNightCycle c(random_weather());
        c.apply_options(forced);
        c.init_weather(forced);
        EXPECT_FALSE(c.weather_auto()) << forced[0];
    }
    DayNightCycle off;
    off.init_weather({"--weather-seed=7"});
    EXPECT_FALSE(off.weather_auto());
    off.set_weather_auto(true);
    EXPECT_TRUE(off.weather_auto());
    EXPECT_TRUE(off.weather_sequence().seeded());
}

TEST(DayNightWeather, TheRecordRoundTripsAndIsCheckedOnTheWayBack) {
    DayNightCycle saved;
    saved.set_weather("drizzle");
    saved.fast_forward(700.0);
    saved.set_weather_auto(true);
    const Json record = saved.weather_save();
    DayNightCycle restored;
    ASSERT_TRUE(restored.weather_restore(record, {}));
    EXPECT_EQ(restored.weather_save(), record);
    EXPECT_EQ(restored.weather(), saved.weather());
    EXPECT_TRUE(restored.weather_auto());

    struct Case {
        const char* key;
        Json value;
        Values expected;
    };
    // A "rain" state record: targets 1 / 1 / 0, share 1.
    DayNightCycle rainy;
    rainy.set_weather("rain");
    const Json base = rainy.weather_save();
    // Numbers out of range are clamped: cover to 1, rain to 1.6 and not to 1, mist to 0. A value
    // that is not a number falls back to what the state gives, which is why "beaucoup" still ends
    // as cover 1.
    const Case cases[] = {
        {"cover", 2.0, {1, 1, 0, 1}},   {"rain", 2.0, {1, 1.6, 0, 1}}, {"mist", -3.0, {1, 1, 0, 1}},
        {"cover", "beaucoup", {1, 1, 0, 1}}, {"dark", nullptr, {1, 1, 0, 1}},
    };
    for (const Case& k : cases) {
        Json r = base;
        r[k.key] = k.value;
        DayNightCycle c;
        ASSERT_TRUE(c.weather_restore(r, {})) << k.key;
        expect_values(c, k.expected, k.key);
    }
    // A record without darkness takes it from its rain through rain_sky_share: 0.15 is half of
    // 0.3, so the sky is half dark.
    Json no_dark = base;
    no_dark.erase("dark");
    no_dark["rain"] = 0.15;
    DayNightCycle c;
    ASSERT_TRUE(c.weather_restore(no_dark, {}));
    EXPECT_NEAR(c.weather_dark(), 0.5, 1e-9);

    // "auto" only when it is true and no automated run or forced weather says otherwise.
    for (const auto& [value, args, on] : {std::tuple<Json, std::vector<std::string>, bool>{true, {}, true},
                                          {true, {"--scenario=bus"}, false},
                                          {"true", {}, false},
                                          {1, {}, false}}) {
        // The flag must be a JSON boolean: the text "true" and the number 1 both leave the weather
        // off, without the record being refused.
        Json r = base;
        r["auto"] = value;
        DayNightCycle a;
        ASSERT_TRUE(a.weather_restore(r, args));
        EXPECT_EQ(a.weather_auto(), on) << value.dump();
    }

    // No valid sequence: refused whole, nothing changed.
    for (const Json& bad : {Json::array(), Json{{"cover", 1.0}}, Json{{"sequence", 3}},
                            Json{{"sequence", Json{{"state", 5}}}, {"cover", 1.0}}}) {
        // The wetness of 0.3 is a marker that a partial restore would disturb. Two of the records
        // carry a valid cover of 1.0, which must not get in either when the sequence is bad.
        DayNightCycle d;
        d.set_wetness(0.3);
        EXPECT_FALSE(d.weather_restore(bad, {})) << bad.dump();
        expect_values(d, {0, 0, 0, 0}, "refused");
        EXPECT_DOUBLE_EQ(d.wetness(), 0.3);
    }
}

TEST(DayNightWeather, MonthsOutOfTheYearReadAsItsEnds) {
    // Months are clamped, not wrapped: 14 reads as December and not as February. Three draws
    // across the range make it unlikely that two different months agree by chance.
    for (double u : {0.05, 0.5, 0.95}) {
        EXPECT_EQ(DayNightCycle::weather_for_month(0, u, 0.5), DayNightCycle::weather_for_month(1, u, 0.5));
        EXPECT_EQ(DayNightCycle::weather_for_month(14, u, 0.5), DayNightCycle::weather_for_month(12, u, 0.5));
    }
    EXPECT_DOUBLE_EQ(DayNightCycle::rain_sky_share(0.0), 0.0);
    EXPECT_DOUBLE_EQ(DayNightCycle::rain_sky_share(0.15), 0.5);
    EXPECT_DOUBLE_EQ(DayNightCycle::rain_sky_share(0.3), 1.0);
}

}  // namespace
}  // namespace game
