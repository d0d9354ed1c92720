#pragma once
// Season: what changes in the city with the day of the year. The day t is 1.0 at 00:00 of
// 1 January plus the fraction of the day, read cyclically over a year of 365.25 days. The
// curves give when each tree species comes into leaf and loses it, spring freshness, blossom,
// autumn colour and fallen leaves, the grass tint, the Loire's colours, the Christmas lights,
// the sky's blue, saturation and haze, the monthly odds of cloud and rain, the temperature of
// any hour, the pedestrians' clothing and the share of café terrace seats taken.
//
// update() and apply() push a new season into the global shader parameters "grass_color",
// "loire_color", "loire_deep_color" and "christmas", and announce it on changed() for the tree
// and grass materials of the street dressing. Class-level state, main thread only.

#include <span>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "src/socle/contracts/game_date.h"

namespace game {

// A key of a season curve: the day of the year and the value there.
struct SeasonKey {
    double day = 1.0;
    double value = 0.0;
};

// A key of a colour curve (r, g, b).
struct SeasonColorKey {
    double day = 1.0;
    glm::dvec3 color{1.0};
};

// The day's odds of a covered sky and of rain, 0 to 1.
struct WeatherOdds {
    double cover = 0.0;
    double rain = 0.0;
};

// Mix of the pedestrians' clothing, each 0 to 1.
struct ClothingWeights {
    double hiver = 0.0;
    double mi_saison = 0.0;
    double ete = 0.0;
};

// The Loire at the surface and in the depth.
struct LoireColors {
    glm::dvec3 surface{0.0};
    glm::dvec3 deep{0.0};
};

// What a new season hands to the tree and grass materials.
struct SeasonChange {
    double day = 1.0;        // day of the year applied
    double turn = 0.0;       // autumn colour of every tree, 0 green to 1
    double bare = 0.0;       // bareness of the common tree, 0 in leaf to 1
    glm::dvec3 grass_tint{1.0};  // multiplier of GRASS_BASE
};

class Season {
public:
    static constexpr double YEAR = 365.25;         // days
    static constexpr double UPDATE_STEP = 0.05;    // days between two pushes at least
    static constexpr double MID_YEAR = 200.0;      // leaves: spring before it, autumn from it
    static constexpr glm::dvec3 GRASS_BASE{0.35, 0.45, 0.25};

    // Calendar.
    // t of a date at an hour (clamped to 0..24): days of the months before + day + hour / 24.
    [[nodiscard]] static double day_of_year(GameDate date, double hour = 12.0);
    // The day last applied, -1 before the first.
    [[nodiscard]] static double current_day();
    // "printemps", "ete", "automne" or "hiver".
    [[nodiscard]] static std::string_view name_of(double t);
    // The value of a keyed curve at t, eased in and out of every key.
    [[nodiscard]] static double curve(double t, std::span<const SeasonKey> keys);
    [[nodiscard]] static glm::dvec3 curve(double t, std::span<const SeasonColorKey> keys);

    // Trees (species as in tree_kinds.h).
    [[nodiscard]] static double leaf_bare(int species, double t);  // 0 in leaf, 1 bare
    [[nodiscard]] static double leaf_turn(double t);               // 0 green, 1 autumn colour
    [[nodiscard]] static double leaf_fresh(double t);              // spring freshness, 0 to 1
    [[nodiscard]] static double blossom(int species, double t);    // 0 to 1
    [[nodiscard]] static glm::dvec3 blossom_color(int species);
    [[nodiscard]] static double litter(double t);                  // fallen leaves, 0 to 1

    // Ground, river and sky.
    [[nodiscard]] static glm::dvec3 grass_tint(double t);
    [[nodiscard]] static LoireColors loire_colors(double t);
    [[nodiscard]] static double christmas(double t);
    [[nodiscard]] static double sky_blue(double t);
    [[nodiscard]] static double saturation(double t);
    [[nodiscard]] static double haze(double t);

    // Weather and people.
    [[nodiscard]] static WeatherOdds weather_odds(double t);
    // "rain", "overcast" or "clear" for two uniform draws in [0, 1].
    [[nodiscard]] static std::string_view weather_for_day(double t, double u, double v);
    // Air temperature, °C, of day t at an hour of the day.
    [[nodiscard]] static double temperature_c(double t, double hour);
    [[nodiscard]] static ClothingWeights clothing_weights(double t, double hour);
    // Share of café terrace seats taken, 0 to 1, in a weather label ("clear", "overcast", "rain").
    [[nodiscard]] static double terrace_share(double t, double hour, std::string_view weather);

    // Applying the season.
    // Applies the season of that date and hour; nothing while held, unless forced.
    static void update(GameDate date, double hour, bool force = false);
    // Applies the season of day t; nothing when t is within UPDATE_STEP of the last day applied,
    // unless forced.
    static void apply(double t, bool force = false);
    // While held, update() does nothing unless forced (a performance toggle holds the season).
    static void set_hold(bool on);
    [[nodiscard]] static bool hold();
    // Announced at each push, for the tree and grass materials.
    [[nodiscard]] static engine::Signal<const SeasonChange&>& changed();
    // Forgets the last day applied and the hold (tests); listeners stay connected.
    static void clear();
};

}  // namespace game
