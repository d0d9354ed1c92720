#pragma once
// DayNightCycle: the one clock of the game, the node "Main/DayNightCycle" of group "day_night".
// It keeps the local date and the hour, moves them every frame at `time_speed` game seconds per
// real second and rolls the date over at midnight; it runs the weather (four smoothed values
// following the weather sequence, and the label "clear", "overcast" or "rain"), wets and dries
// the streets and blows the wind. Other areas read it through the WorldClock contract.
//
// The street lamps' state is class-level: lamps, car headlights and windows all follow the one
// answer; before the lighting first decides it, it is false.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/weather_sequence.h"

namespace game {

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
    // Street lamps: the lights-on threshold (degrees of sun) and the fade below it.
    static constexpr double LIGHTS_CLEAR = -1.5;
    static constexpr double LIGHTS_COVERED = 1.0;
    static constexpr double LIGHTS_RAIN = 3.0;
    static constexpr double LIGHTS_FADE = 4.5;

    // Weather rates, per game second.
    static constexpr double COVER_RATE = 1.0 / 2400.0;
    static constexpr double RAIN_RATE = 1.0 / 900.0;
    static constexpr double MIST_RATE = 1.0 / 1800.0;
    static constexpr double DARK_RATE = 1.0 / 1800.0;
    static constexpr double RAIN_MIN_COVER = 0.85;
    static constexpr double RAIN_MIN_DARK = 0.8;
    static constexpr double RAINING = 0.05;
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
    void set_weather_auto(bool on);
    [[nodiscard]] bool weather_auto() const { return weather_auto_; }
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
    void set_wetness(double w) override { wetness_ = w; }
    // The sun's height from the last lighting update, degrees.
    [[nodiscard]] double sun_degrees() const { return sun_elevation_; }

    // --- start-up, in the scene's order; public for the tests that drive a clock off the tree
    // The command-line options in argument order, the last one of a field winning.
    void apply_options(const std::vector<std::string>& args);
    // Whether the weather may run by itself, seeded and snapped.
    void init_weather(const std::vector<std::string>& args);
    // One frame of `delta` real seconds.
    void step(double delta);
    // How many environment refreshes ran (the first one is due on the first frame).
    [[nodiscard]] int environment_refreshes() const { return env_refreshes_; }

    // --- class-level
    [[nodiscard]] static bool street_lights_on() { return lights_on().load(std::memory_order_relaxed); }
    static void set_street_lights_on(bool on) { lights_on().store(on, std::memory_order_relaxed); }
    // How lit the street lamps are, 0 by day to 1 at night, from the last update of a cycle;
    // 0 before the first.
    [[nodiscard]] static double street_light_level() { return light_level().load(std::memory_order_relaxed); }
    static void set_street_light_level(double level) { light_level().store(level, std::memory_order_relaxed); }
    // The lamps' level for a sun `elevation` (degrees), a cloud `cover` and a rain sky share
    // (0 to 1): 0 one degree above the lights-on threshold, 1 at 3.5 degrees below it. The
    // threshold is -1.5 degrees under a clear sky, rising to 1 under a dry cover and 3 under a
    // full rain sky.
    [[nodiscard]] static double street_light_level_for(double elevation, double cover, double rain_sky);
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
    // The lighting of the hour; the environment part only when asked.
    void lighting_update(bool environment);

    static std::atomic<bool>& lights_on() {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<double>& light_level() {
        static std::atomic<double> level{0.0};
        return level;
    }

    DayNightSettings settings_;
    double time_speed_ = 60.0;
    double current_time_ = 10.0;
    GameDate date_ = DEFAULT_DATE;
    double sun_elevation_ = 0.0;  // degrees; the sun is not placed yet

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
};

}  // namespace game
