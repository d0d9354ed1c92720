#pragma once
// WeatherSequence: the weather's memory. A seeded random chain of seven weather states, each
// held for a drawn number of game hours; the next state is weighted by the month's odds of
// cloud and rain, the temperature of the hour and the time of day (morning mist, afternoon
// showers), and a run of wet states ends by about nine game hours. Every draw comes from the
// sequence's own generator, so one seed, one calendar and the same calls give the same weather.
// A plain object owned by the day and night cycle; its record goes into the save.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/rng.h"
#include "engine/io/json_file.h"

namespace game {

// What a state aims the weather at: cloud cover and mist 0 to 1, rain 0 to RAIN_MAX.
struct WeatherTarget {
    double cover = 0.0;
    double rain = 0.0;
    double mist = 0.0;
};

// One weighted next state.
struct WeatherChoice {
    std::string_view state;
    double weight = 0.0;
};

// The next states of a state that keep a weight, in the order of its row (at most five).
struct WeatherChoices {
    std::array<WeatherChoice, 5> items{};
    int count = 0;
};

class WeatherSequence {
public:
    static constexpr std::array<std::string_view, 7> STATES = {"clear", "veiled", "overcast", "mist",
                                                               "drizzle", "rain", "shower"};
    static constexpr double RAIN_MAX = 1.6;
    static constexpr double MAX_WET_SPELL_HOURS = 9.0;
    static constexpr double MANUAL_MIN_HOURS = 2.0;  // the least a forced state is held, hours
    static constexpr int MAX_TRANSITIONS = 64;       // per advance() call
    static constexpr double MAX_RESTORED_HOURS = 48.0;

    // Starting.
    // Seeds the generator and picks a first state for day of year t at an hour of the day.
    void start(int64_t seed, double t, double hour);
    void reseed(int64_t seed);

    // Running.
    // Forces a state ("clear" for a name that is not one), held at least min_hours.
    void set_state(std::string_view name, double min_hours = MANUAL_MIN_HOURS, double t = 315.0,
                   double hour = 12.0);
    // Moves on by game hours; t and hour are the clock's once it has moved.
    void advance(double hours, double t, double hour);

    // Queries.
    [[nodiscard]] std::string_view state() const { return STATES[state_]; }
    [[nodiscard]] double remaining() const { return remaining_; }   // hours
    [[nodiscard]] double wet_spell() const { return wet_spell_; }   // hours
    [[nodiscard]] int64_t seed_value() const { return seed_value_; }
    [[nodiscard]] bool seeded() const { return seeded_; }
    [[nodiscard]] WeatherTarget target() const { return target_of(state()); }
    [[nodiscard]] static WeatherTarget target_of(std::string_view name);
    [[nodiscard]] static bool is_wet(std::string_view name);

    // The weighted next states of `from` ("clear"'s row for a name that is not a state).
    [[nodiscard]] static WeatherChoices weights(std::string_view from, double t, double hour, double wet_spell = 0.0);
    // The next state for a uniform draw u in [0, 1].
    [[nodiscard]] static std::string_view choose_next(std::string_view from, double t, double hour, double wet_spell,
                                                      double u);

    // The save's record: "seed" and "rng_state" as decimal text, "state", "remaining", "wet_spell".
    [[nodiscard]] engine::io::Json to_dict() const;
    // Takes a record whole or not at all; false (and nothing changed) for a mistyped one.
    bool from_dict(const engine::io::Json& d);

private:
    [[nodiscard]] double draw() { return rng_.next_double(); }
    [[nodiscard]] double duration(int state, double t, double hour);

    int state_ = 0;  // index in STATES
    double remaining_ = 4.0;
    double wet_spell_ = 0.0;
    int64_t seed_value_ = 0;
    bool seeded_ = false;
    engine::Rng rng_;
};

}  // namespace game
