#pragma once
// DayNightCycle: the one clock of the game, the node "Main/DayNightCycle" of group "day_night".
// It keeps the local date and the hour, moves them every frame at `time_speed` game seconds per
// real second and rolls the date over at midnight; it runs the weather (four smoothed values
// following the weather sequence, and the label "clear", "overcast" or "rain"), wets and dries
// the streets and blows the wind. Other areas read it through the WorldClock contract.
//
// Its lighting update turns the clock and the weather into light: it places and colours the
// sun (the moon by night) with its shadows, colours the sky, the clouds and the fog, sets the
// ambient light, the saturation and the exposure of the world environment, decides when the
// street lamps are on and publishes the light values materials read ("street_lights",
// "shop_lights", "night", "wetness", "home_windows", "office_windows", "street_reflect").
//
// The street lamps' state is class-level: lamps, car headlights and windows all follow the one
// answer; before the lighting first decides it, it is false.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/core/object.h"
#include "engine/render/environment_settings.h"
#include "engine/scene3d/light3d.h"
#include "src/temps/environment_names.h"
#include "src/temps/light_tables.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/weather_sequence.h"

namespace game {

class Rain;

// What the scene may set on its clock before it starts.
struct DayNightSettings {
    double time_speed = 60.0;    // game seconds per real second (a game day lasts 24 real minutes)
    double start_hour = 10.0;
    std::string start_date;      // "2026-06-21"; empty: the system's local date
    std::string weather = "clear";
    bool random_weather = false; // the weather runs by itself from the start
};

class DayNightCycle : public engine::Node, public WorldClock {
public:
    static constexpr std::string_view NODE_NAME = "DayNightCycle";
    static constexpr GameDate DEFAULT_DATE{2026, 6, 21};
    static constexpr double LAST_HOUR = 23.999;
    static constexpr double MAX_TIME_SPEED = 3600.0;
    static constexpr double FAST_FORWARD_STEP = 30.0;  // game seconds

    // Light.
    static constexpr std::array<LightColorKey, 5> SUN_COLOR = {{
        {-2.0, {1.0, 0.42, 0.18}}, {2.0, {1.0, 0.52, 0.26}}, {8.0, {1.0, 0.72, 0.48}}, {18.0, {1.0, 0.88, 0.74}},
        {35.0, {1.0, 0.96, 0.9}},
    }};
    static constexpr std::array<LightColorKey, 7> SKY_TOP = {{
        {-18.0, {0.008, 0.014, 0.04}}, {-8.0, {0.008, 0.026, 0.09}}, {-6.0, {0.01, 0.1, 0.22}},
        {-3.0, {0.12, 0.31, 0.56}}, {2.0, {0.2, 0.3, 0.55}}, {12.0, {0.13, 0.34, 0.72}}, {30.0, {0.12, 0.33, 0.73}},
    }};
    static constexpr std::array<LightColorKey, 9> SKY_HORIZON = {{
        {-18.0, {0.05, 0.045, 0.055}}, {-8.0, {0.04, 0.05, 0.1}}, {-6.0, {0.05, 0.2, 0.37}},
        {-3.0, {0.38, 0.48, 0.62}}, {-1.0, {0.6, 0.45, 0.42}}, {1.0, {0.95, 0.56, 0.34}},
        {6.0, {0.92, 0.72, 0.55}}, {15.0, {0.54, 0.68, 0.84}}, {30.0, {0.52, 0.67, 0.84}},
    }};
    static constexpr std::array<LightColorKey, 5> AMBIENT_COLOR = {{
        {-12.0, {0.55, 0.5, 0.47}}, {-3.0, {0.45, 0.48, 0.65}}, {3.0, {0.74, 0.66, 0.62}},
        {15.0, {0.64, 0.67, 0.74}}, {30.0, {0.63, 0.67, 0.75}},
    }};
    // Shares of lit windows by hour of the day; offices above 1 are brighter.
    static constexpr std::array<LightValueKey, 16> HOME_WINDOWS = {{
        {0.0, 0.5}, {1.0, 0.25}, {3.0, 0.08}, {5.0, 0.08}, {6.0, 0.3}, {7.0, 0.6}, {8.0, 0.35}, {9.0, 0.1},
        {16.0, 0.1}, {17.0, 0.2}, {18.0, 0.32}, {19.0, 0.6}, {20.0, 0.9}, {21.0, 1.0}, {22.5, 1.0}, {24.0, 0.5},
    }};
    static constexpr std::array<LightValueKey, 8> OFFICE_WINDOWS = {{
        {0.0, 0.15}, {7.0, 0.3}, {8.0, 1.4}, {17.5, 1.4}, {18.5, 0.8}, {19.5, 0.35}, {21.0, 0.15}, {24.0, 0.15},
    }};
    static constexpr double MOON_ENERGY = 0.02;
    static constexpr glm::dvec3 MOON_COLOR{0.7, 0.76, 0.92};
    static constexpr double MOON_ELEVATION = 35.0;
    static constexpr double OVERCAST_SUN_SPECULAR = 0.0;
    static constexpr double SHOP_LIGHTS_FROM = 3.0;
    static constexpr double SHOP_LIGHTS_FULL = -1.5;
    static constexpr glm::dvec3 DUSK_CLOUD{0.015, 0.045, 0.11};
    static constexpr glm::dvec3 DUSK_OVERCAST_TINT{0.88, 1.0, 1.12};
    static constexpr glm::dvec3 OVERCAST_SKY{0.74, 0.8, 0.87};
    static constexpr glm::dvec3 OVERCAST_AMBIENT{0.63, 0.66, 0.69};
    static constexpr double CLOUD_COVERAGE = 0.52;
    static constexpr double SATURATION = 1.15;
    static constexpr double OVERCAST_SATURATION = 0.78;
    static constexpr double MIST_BEGIN = 0.1;
    static constexpr double MIST_END = 0.2;
    static constexpr double WEEKEND_OFFICES = 0.2;
    static constexpr double CLOUD_TILE = 9000.0;  // metres of one tile of the cloud pattern

    // Weather rates, per game second.
    static constexpr double COVER_RATE = 1.0 / 2400.0;
    static constexpr double RAIN_RATE = 1.0 / 900.0;
    static constexpr double MIST_RATE = 1.0 / 1800.0;
    static constexpr double DARK_RATE = 1.0 / 1800.0;
    static constexpr double RAIN_MIN_COVER = 0.85;
    static constexpr double RAIN_MIN_DARK = 0.8;
    static constexpr double RAINING = 0.05;
    static constexpr double RAIN_SHOWN = 0.01;  // rain above which the rain effect falls
    static constexpr double WET_RATE = 1.0 / 120.0;
    static constexpr double DRY_RATE = 1.0 / 5400.0;

    // The environment refreshes when the hour, the wetness or the weather moved this much.
    static constexpr double ENV_HOURS = 0.5 / 60.0;
    static constexpr double ENV_WETNESS = 0.02;
    static constexpr double ENV_WEATHER = 0.02;

    explicit DayNightCycle(DayNightSettings settings = {});

    // --- the clock (WorldClock)
    [[nodiscard]] GameDate date() const override { return date_; }
    [[nodiscard]] double current_time() const override { return current_time_; }
    [[nodiscard]] double time_speed() const override { return time_speed_; }
    [[nodiscard]] GameDate parse_date(std::string_view text) const override { return parse_date_text(text); }
    void set_date(GameDate d) override;
    void set_time_speed(double speed) override { time_speed_ = speed; }
    void set_time(double hour) override;
    // Runs the clock, the weather and the wetness ahead in slices of at most `step` game seconds.
    void fast_forward(double game_s) override { fast_forward(game_s, FAST_FORWARD_STEP); }
    void fast_forward(double game_s, double step);
    // Moves the hour without a lighting update; the next frame catches up.
    void set_current_time(double hour) { current_time_ = hour; }
    [[nodiscard]] std::string get_time_string() const { return time_string(current_time_); }

    // --- the weather (WorldClock)
    [[nodiscard]] std::string weather() const override { return weather_; }
    void set_weather(std::string_view kind) override { set_weather(kind, true); }
    // Forces a weather state; with `wet_now` the streets are soaked if it rains, else dry.
    void set_weather(std::string_view kind, bool wet_now);
    void set_weather_auto(bool on) override;
    [[nodiscard]] bool weather_auto() const override { return weather_auto_; }
    [[nodiscard]] engine::io::Json weather_save() const override;
    bool weather_restore(const engine::io::Json& d) override;
    bool weather_restore(const engine::io::Json& d, const std::vector<std::string>& args);
    void set_weather_target(std::string_view state, double min_hours) override;
    [[nodiscard]] double weather_rain() const override { return rain_; }
    [[nodiscard]] double weather_cover() const override { return cover_; }
    [[nodiscard]] double weather_mist() const { return mist_; }
    [[nodiscard]] double weather_dark() const { return dark_; }
    [[nodiscard]] const WeatherSequence& weather_sequence() const { return sequence_; }
    [[nodiscard]] double wetness() const override { return wetness_; }
    // The rain effect, its child "Rain" from the first environment refresh on.
    [[nodiscard]] Rain* rain() const;
    void set_wetness(double w) override { wetness_ = w; }
    // The sun's height and bearing from the last lighting update, degrees.
    [[nodiscard]] double sun_degrees() const { return sun_elevation_; }
    [[nodiscard]] std::optional<double> sun_elevation() const override { return sun_elevation_; }
    [[nodiscard]] double sun_azimuth() const { return sun_azimuth_; }

    // --- the light
    // The sun light and the world environment the cycle drives; either may be missing.
    void set_sun(engine::Light3D* sun) { sun_ = engine::ObjectRef<engine::Light3D>(sun); }
    void set_environment(engine::WorldEnvironment* environment) {
        environment_ = engine::ObjectRef<engine::WorldEnvironment>(environment);
    }
    [[nodiscard]] engine::Light3D* sun() const { return sun_.get(); }
    // Tuning factors of the sun and the ambient light.
    [[nodiscard]] double sun_scale() const { return sun_scale_; }
    [[nodiscard]] double ambient_scale() const { return ambient_scale_; }
    void set_sun_scale(double k) { sun_scale_ = k; }
    void set_ambient_scale(double k) { ambient_scale_ = k; }
    // The water view's fog while the camera is under water; nullptr gives the cycle's back.
    bool set_underwater_fog(const engine::render::FogSettings* fog) override;
    // "--env-set=": name=value items separated by ";"; each one taken prints "REGLAGE name = value".
    void apply_env_set(std::string_view list);
    // Emitted when the street lights switch on (true) or off.
    engine::Signal<bool>& street_lights_changed() { return street_lights_changed_; }
    // The cloud drift so far, metres.
    [[nodiscard]] glm::dvec2 cloud_drift() const { return cloud_drift_; }
    // Cloud drift with no published wind: direction and metres per real second.
    glm::dvec2 cloud_wind_dir{0.93, -0.37};
    double cloud_wind_speed = 9.0;

    // --- start-up, in the scene's order; public for the tests that drive a clock off the tree
    // The command-line options in argument order, the last one of a field winning.
    void apply_options(const std::vector<std::string>& args);
    // Whether the weather may run by itself, seeded and snapped.
    void init_weather(const std::vector<std::string>& args);
    // One frame of `delta` real seconds.
    void step(double delta);
    // How many environment refreshes ran (the first one is due on the first frame).
    [[nodiscard]] int environment_refreshes() const { return env_refreshes_; }
    // The lighting of the hour; the environment part only when asked.
    void lighting_update(bool environment);

    // --- class-level
    [[nodiscard]] static bool street_lights_on() { return lights_on().load(std::memory_order_relaxed); }
    static void set_street_lights_on(bool on) { lights_on().store(on, std::memory_order_relaxed); }
    // How lit the street lamps are, 0 by day to 1 at night, from the last update of a cycle;
    // 0 before the first.
    [[nodiscard]] static double street_light_level() { return light_level().load(std::memory_order_relaxed); }
    static void set_street_light_level(double level) { light_level().store(level, std::memory_order_relaxed); }
    // The lamps' level for a sun `elevation` (degrees), a cloud `cover` and a rain sky share.
    [[nodiscard]] static double street_light_level_for(double elevation, double cover, double rain_sky);
    // The weather cover at the last lighting update.
    [[nodiscard]] static double diffuse_light() { return diffuse().load(std::memory_order_relaxed); }
    // How lit shop windows are: 0 from 3 degrees of sun up, 1 from -1.5 down.
    [[nodiscard]] static double shop_light_level(double elevation);
    // (home, office) shares of lit windows at an hour of the day (taken modulo 24).
    [[nodiscard]] static std::pair<double, double> window_shares(double hour, bool weekend = false);
    [[nodiscard]] static double exposure_for(double h) { return LightTables::exposure_for(h); }
    [[nodiscard]] static double dusk_overcast(double h) { return LightTables::dusk_overcast(h); }
    // How dark the clouds turn at dusk: 1 from the sun's setting at 0 degrees to -4.5 below.
    [[nodiscard]] static double dusk_cloud_dark(double h);
    // A colour's saturation scaled by k around its luminance, never below 0.
    [[nodiscard]] static glm::dvec3 saturate(const glm::dvec3& colour, double k);
    // Depth fog by the weather, the season's haze and the quality preset's `fog_scale`:
    // (begin, end, curve).
    [[nodiscard]] static glm::dvec3 fog_distances(double overcast, double dry, double mist, double rain, double haze,
                                                  std::string_view preset);
    // "year-month-day", three parts read as integers without a range test; else 2026-06-21.
    [[nodiscard]] static GameDate parse_date_text(std::string_view text);
    // Hours or hours:minutes, clamped to [0, 23.999]; text that is not a number reads as 0.
    [[nodiscard]] static double parse_hours(std::string_view text);
    // The month clamped to 1..12, the day to the month's length.
    [[nodiscard]] static GameDate clamp_date(GameDate d);
    [[nodiscard]] static bool is_weekend(GameDate d);
    // Whether an argument forces the weather or is an automated run's.
    [[nodiscard]] static bool weather_forced(const std::vector<std::string>& args);
    // 0 without rain, 1 from drizzle strength up.
    [[nodiscard]] static double rain_sky_share(double rain);
    // The day's weather kind of the 15th of that month (clamped to 1..12) for draws u and v.
    [[nodiscard]] static std::string_view weather_for_month(int month, double u, double v);

protected:
    void _ready() override;
    void _process(double delta) override { step(delta); }
    // One advance of the clock and the weather by `game_s`, of the wetness by `wet_s`.
    virtual void advance(double game_s, double wet_s);

private:
    [[nodiscard]] double day_of_year() const;
    void force_weather(std::string_view kind);
    void snap_to_target();
    void relabel();
    void step_weather(double game_s);
    void update_wetness(double s);
    [[nodiscard]] bool environment_due() const;
    void place_sun(engine::Light3D& sun, double h, double azimuth, double overcast);
    void refresh_environment(double h, double night, double overcast, double dry);
    // Creates the rain the first time, then gives it the rain, its being on and the daylight.
    void feed_rain(double h);
    void apply_overrides(engine::render::EnvironmentSettings& env) const;
    void find_light_nodes();

    static std::atomic<bool>& lights_on() {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<double>& light_level() {
        static std::atomic<double> level{0.0};
        return level;
    }
    static std::atomic<double>& diffuse() {
        static std::atomic<double> cover{0.0};
        return cover;
    }

    DayNightSettings settings_;
    double time_speed_ = 60.0;
    double current_time_ = 10.0;
    GameDate date_ = DEFAULT_DATE;
    double sun_elevation_ = 0.0;  // degrees; the sun is not placed yet
    double sun_azimuth_ = 180.0;
    double sun_scale_ = 1.0;
    double ambient_scale_ = 1.0;
    // Held by reference: a light or an environment freed later is simply missing.
    engine::ObjectRef<engine::Light3D> sun_;
    engine::ObjectRef<engine::WorldEnvironment> environment_;
    // The sun light as last set, for the reflected light of the streets.
    glm::dvec3 sun_light_{0.0};
    engine::Signal<bool> street_lights_changed_;
    glm::dvec2 cloud_drift_{0.0};
    int64_t cloud_ms_ = -1;
    // "--env-set=" values for environment properties and sky parameters ("sky." names).
    std::vector<std::pair<std::string, EnvValue>> env_overrides_;
    // The water view's fog, and the cycle's own while it is in place.
    std::optional<engine::render::FogSettings> underwater_fog_;
    std::optional<engine::render::FogSettings> underwater_saved_;

    std::string weather_ = "clear";
    bool weather_auto_ = false;
    WeatherSequence sequence_;
    double cover_ = 0.0;
    double rain_ = 0.0;
    double mist_ = 0.0;
    double dark_ = 0.0;
    double wetness_ = 0.0;

    double env_time_ = -1.0;
    double env_wetness_ = -1.0;
    double env_weather_[4] = {-1.0, -1.0, -1.0, -1.0};
    int env_refreshes_ = 0;
    engine::ObjectRef<Rain> rain_node_;
    bool rain_made_ = false;
};

}  // namespace game
