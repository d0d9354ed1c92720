/*
 * Turns a day of the year into the look and habits of the city by reading constant tables of dated
 * keys. The keyed curves share one path: cyclic() folds the day into a single year, segment()
 * finds the two keys around it, and curve() blends their values. These lookups keep nothing, so
 * they can be made for any day in any order. The applied day, the hold and the listeners are the
 * shared state, held in state(): update() checks the hold and passes on to apply(), which records
 * the day, pushes the shader globals and then tells the listeners.
 */
#include "src/temps/season.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/easing.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/temps/sun_position.h"
#include "src/temps/tree_kinds.h"

namespace game {
namespace {

using engine::lerp;
using engine::smoothstep;
namespace sp = tree_species;

// Bareness falls from 1 to 0 between the two days of leaf-out, rises between those of the fall.
struct LeafYear {
    int species;
    double out_from, out_to;
    double fall_from, fall_to;
};

constexpr LeafYear COMMON_LEAVES{sp::COMMON, 90, 120, 305, 345};
// Each row must end its leaf-out before MID_YEAR (day 200) and begin its fall after it, because
// leaf_bare() reads one pair of days on each side of that date.
constexpr std::array<LeafYear, 8> LEAVES = {{
    {sp::HORSE_CHESTNUT, 80, 108, 278, 322},
    {sp::MAPLE, 84, 112, 288, 330},
    {sp::LIME, 90, 118, 292, 336},
    {sp::OAK, 92, 120, 294, 340},
    {sp::BROADLEAF, 90, 120, 294, 340},
    {sp::PLANE, 100, 130, 293, 338},
    {sp::LIQUIDAMBAR, 102, 132, 305, 345},
    {sp::GINKGO, 98, 126, 318, 336},
}};

// In these tables the days must rise from key to key. Two neighbours with the same value hold it
// between them, and the last key leads back to the first across New Year.
constexpr std::array<SeasonKey, 5> FRESH = {{{1, 0}, {78, 0}, {108, 1}, {140, 0.8}, {178, 0}}};
constexpr std::array<SeasonKey, 5> BLOSSOM_HORSE_CHESTNUT = {{{1, 0}, {108, 0}, {118, 1}, {134, 1}, {146, 0}}};
constexpr std::array<SeasonKey, 5> BLOSSOM_MAGNOLIA = {{{1, 0}, {152, 0}, {165, 0.5}, {205, 0.5}, {228, 0}}};
constexpr std::array<SeasonKey, 5> BLOSSOM_LIME = {{{1, 0}, {158, 0}, {167, 0.6}, {180, 0.6}, {190, 0}}};
constexpr std::array<SeasonKey, 6> SATURATION = {
    {{15, 0.95}, {105, 1.0}, {200, 1.04}, {280, 1.0}, {315, 1.0}, {350, 0.96}}};
constexpr std::array<SeasonKey, 6> SKY_BLUE = {
    {{15, 0.8}, {105, 1.0}, {200, 1.12}, {280, 1.0}, {316, 1.0}, {350, 0.86}}};
constexpr std::array<SeasonKey, 6> HAZE = {{{15, 0.8}, {105, 1.1}, {200, 0.95}, {280, 1.0}, {315, 1.0}, {350, 0.85}}};
// The lights go out between days 7 and 8 and return between 334 and 335.
constexpr std::array<SeasonKey, 5> CHRISTMAS = {{{1, 1}, {7, 1}, {8, 0}, {334, 0}, {335, 1}}};

// Multipliers of GRASS_BASE: day 315 shows the base colour unchanged, day 210 gives (0.448, 0.477,
// 0.195).
constexpr std::array<SeasonColorKey, 9> GRASS = {{
    {15, {0.9, 0.9, 0.92}},
    {74, {0.95, 1.02, 0.9}},
    {118, {0.92, 1.14, 0.78}},
    {160, {1.0, 1.1, 0.82}},
    {210, {1.28, 1.06, 0.78}},
    {235, {1.34, 1.05, 0.76}},
    {275, {1.06, 1.03, 0.9}},
    {315, {1.0, 1.0, 1.0}},
    {350, {0.93, 0.92, 0.93}},
}};

struct LoireKey {
    double day;
    glm::dvec3 surface, deep;
};
// The first and last keys hold the same colours, so the river stays unchanged from day 305 over
// New Year to day 15.
constexpr std::array<LoireKey, 6> LOIRE = {{
    {15, {0.33, 0.27, 0.18}, {0.17, 0.14, 0.09}},
    {60, {0.32, 0.27, 0.19}, {0.16, 0.14, 0.1}},
    {120, {0.27, 0.29, 0.23}, {0.13, 0.15, 0.12}},
    {205, {0.31, 0.3, 0.22}, {0.16, 0.155, 0.11}},
    {265, {0.3, 0.29, 0.22}, {0.15, 0.15, 0.11}},
    {305, {0.33, 0.27, 0.18}, {0.17, 0.14, 0.09}},
}};

// The 15th of each month, counted in 2026.
constexpr std::array<double, 12> MID_MONTH = {15, 46, 74, 105, 135, 166, 196, 227, 258, 288, 319, 349};
using Monthly = std::array<double, 12>;
constexpr Monthly COVER_ODDS = {0.5, 0.45, 0.4, 0.35, 0.3, 0.25, 0.2, 0.22, 0.3, 0.42, 0.5, 0.5};
constexpr Monthly RAIN_ODDS = {0.35, 0.3, 0.28, 0.25, 0.22, 0.18, 0.15, 0.15, 0.2, 0.3, 0.33, 0.35};
constexpr Monthly T_MIN = {3.4, 3.0, 4.9, 6.6, 9.8, 12.7, 14.3, 14.2, 11.8, 9.5, 5.9, 3.7};
constexpr Monthly T_MAX = {9.3, 10.5, 13.5, 16.2, 19.6, 23.0, 25.1, 25.4, 22.4, 17.6, 12.9, 9.8};

constexpr std::array<SeasonKey, 12> monthly(const Monthly& values) {
    std::array<SeasonKey, 12> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = SeasonKey{MID_MONTH[i], values[i]};
    return keys;
}
constexpr auto COVER_CURVE = monthly(COVER_ODDS);
constexpr auto RAIN_CURVE = monthly(RAIN_ODDS);
constexpr auto T_MIN_CURVE = monthly(T_MIN);
constexpr auto T_MAX_CURVE = monthly(T_MAX);

// The day of the year as the curves read it: 1 to 366.25.
double cyclic(double t) {
    // fmod keeps the sign of its first argument, so a day before 1 comes out negative and needs a
    // year added: t = 0 gives -1, then 364.25, and reads as 365.25. Past the end, t = 366.5 reads
    // as 1.25.
    double r = std::fmod(t - 1.0, Season::YEAR);
    if (r < 0.0) r += Season::YEAR;
    return r + 1.0;
}

// The segment of a keyed curve holding d, with its easing factor, for any key type with a day.
template <class Key>
struct Segment {
    // Both point into the caller's key array, which must outlive the segment.
    const Key* from;
    const Key* to;
    double k;
};

// Needs at least one key. The last segment runs from the last key to the first one a year later,
// and a day before its start is moved a year on to fall inside it. With SATURATION, day 5 becomes
// 370.25 and lies between 350 and 15 + 365.25 = 380.25; in the other segments 370.25 is past the
// end, so they do not match.
template <class Key>
Segment<Key> segment(double t, std::span<const Key> keys) {
    const double d = cyclic(t);
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        const Key& next = keys[last ? 0 : i + 1];
        const double from = keys[i].day;
        const double to = next.day + (last ? Season::YEAR : 0.0);
        const double x = d < from ? d + Season::YEAR : d;
        if (x >= from && x < to) return {&keys[i], &next, smoothstep(from, to, x)};
    }
    // Reached when no segment matches, as for a NaN day, whose comparisons all fail; the first
    // key's value is then used unblended.
    return {&keys[0], &keys[0], 0.0};
}

glm::dvec3 lerp3(const glm::dvec3& a, const glm::dvec3& b, double k) { return a + (b - a) * k; }

const LeafYear& leaves_of(int species) {
    for (const LeafYear& row : LEAVES) {
        if (row.species == species) return row;
    }
    return COMMON_LEAVES;
}

// An empty span marks a species without blossom. The spans stay valid because the tables have
// static storage.
std::span<const SeasonKey> blossom_curve(int species) {
    switch (species) {
        case sp::HORSE_CHESTNUT: return BLOSSOM_HORSE_CHESTNUT;
        case sp::MAGNOLIA: return BLOSSOM_MAGNOLIA;
        case sp::LIME: return BLOSSOM_LIME;
        default: return {};
    }
}

struct State {
    double current = -1.0;
    bool hold = false;
    engine::Signal<const SeasonChange&> changed;
};

State& state() {
    static State s;
    return s;
}

void push_globals(double t) {
    engine::render::RenderServer* server = engine::World3D::current().render;
    // Without a render server only the shader globals are skipped; apply() still announces the
    // change.
    if (server == nullptr) return;
    const glm::dvec3 grass = Season::GRASS_BASE * Season::grass_tint(t);
    const LoireColors loire = Season::loire_colors(t);
    server->global_shader_parameter_set("grass_color", glm::vec4(glm::vec3(grass), 1.0F));
    server->global_shader_parameter_set("loire_color", glm::vec3(loire.surface));
    server->global_shader_parameter_set("loire_deep_color", glm::vec3(loire.deep));
    server->global_shader_parameter_set("christmas", static_cast<float>(Season::christmas(t)));
}

}  // namespace

// 15 March 2026 at noon gives 31 + 28 + 15 + 0.5 = 74.5. Hour 24 equals hour 0 of the next day.
double Season::day_of_year(GameDate date, double hour) {
    int before = 0;
    for (int m = 1; m < date.month && m <= 12; ++m) before += SunPosition::days_in_month(date.year, m);
    return before + date.day + std::clamp(hour, 0.0, 24.0) / 24.0;
}

double Season::current_day() { return state().current; }

std::string_view Season::name_of(double t) {
    const double d = cyclic(t);
    if (d >= 79.0 && d < 172.0) return "printemps";
    if (d >= 172.0 && d < 265.0) return "ete";
    if (d >= 265.0 && d < 355.0) return "automne";
    // Winter is what remains on both sides of New Year: from day 355 on and before day 79.
    return "hiver";
}

double Season::curve(double t, std::span<const SeasonKey> keys) {
    if (keys.empty()) return 0.0;
    const Segment<SeasonKey> s = segment(t, keys);
    return lerp(s.from->value, s.to->value, s.k);
}

glm::dvec3 Season::curve(double t, std::span<const SeasonColorKey> keys) {
    if (keys.empty()) return glm::dvec3(0.0);
    const Segment<SeasonColorKey> s = segment(t, keys);
    return lerp3(s.from->color, s.to->color, s.k);
}

// Both branches give 0 at MID_YEAR and 1 at New Year, so the curve has no jump at either seam. A
// common tree is half bare at day 105 and again at day 325.
double Season::leaf_bare(int species, double t) {
    if (sp::evergreen(species)) return 0.0;
    const LeafYear& row = leaves_of(species);
    const double d = cyclic(t);
    if (d < MID_YEAR) return 1.0 - smoothstep(row.out_from, row.out_to, d);
    return smoothstep(row.fall_from, row.fall_to, d);
}

// The autumn colour is kept through winter and fades from day 60 to 82, about when the earliest
// species, at day 80, starts to open its leaves.
double Season::leaf_turn(double t) {
    const double d = cyclic(t);
    if (d < MID_YEAR) return 1.0 - smoothstep(60.0, 82.0, d);
    return smoothstep(255.0, 315.0, d);
}

double Season::leaf_fresh(double t) { return curve(t, FRESH); }

double Season::blossom(int species, double t) {
    const std::span<const SeasonKey> keys = blossom_curve(species);
    return keys.empty() ? 0.0 : curve(t, keys);
}

glm::dvec3 Season::blossom_color(int species) {
    switch (species) {
        case sp::HORSE_CHESTNUT: return {0.93, 0.9, 0.82};
        case sp::MAGNOLIA: return {0.94, 0.93, 0.86};
        case sp::LIME: return {0.82, 0.8, 0.5};
        default: return {0.9, 0.9, 0.85};
    }
}

double Season::litter(double t) {
    const double d = cyclic(t);
    // The plane's fall drives the litter, and the factor 1.2 brings it to full before the last
    // leaves are down. The turning colour alone gives at most 0.4.
    const double autumn = std::clamp(std::max(1.2 * leaf_bare(sp::PLANE, d), 0.4 * leaf_turn(d)), 0.0, 1.0);
    // Days of the new year are counted on past 365.25, so that the clearing from 345 to 385 runs
    // unbroken over New Year and ends at day 19.75. At day 365 half of the litter is left.
    const double u = d >= MID_YEAR ? d : d + YEAR;
    return autumn * (1.0 - smoothstep(345.0, 385.0, u));
}

glm::dvec3 Season::grass_tint(double t) { return curve(t, GRASS); }

LoireColors Season::loire_colors(double t) {
    // The explicit span is needed because template deduction does not convert a std::array. One
    // lookup serves both colours, as they share their days.
    const Segment<LoireKey> s = segment(t, std::span<const LoireKey>(LOIRE));
    return {lerp3(s.from->surface, s.to->surface, s.k), lerp3(s.from->deep, s.to->deep, s.k)};
}

double Season::christmas(double t) { return curve(t, CHRISTMAS); }
double Season::sky_blue(double t) { return curve(t, SKY_BLUE); }
double Season::saturation(double t) { return curve(t, SATURATION); }
double Season::haze(double t) { return curve(t, HAZE); }

WeatherOdds Season::weather_odds(double t) { return {curve(t, COVER_CURVE), curve(t, RAIN_CURVE)}; }

// On day 15 the odds are 0.35 for rain and 0.5 for cover, so a dry day is overcast when v < 0.5 /
// 0.65 = 0.77. Over all days that makes 35% rain, 50% overcast and 15% clear.
std::string_view Season::weather_for_day(double t, double u, double v) {
    const WeatherOdds odds = weather_odds(t);
    if (u < odds.rain) return "rain";
    // The cover odds count among all days; over the dry share they are a dry day's chance.
    if (v < odds.cover / std::max(1.0 - odds.rain, 0.01)) return "overcast";
    return "clear";
}

double Season::temperature_c(double t, double hour) {
    const double low = curve(t, T_MIN_CURVE);
    const double high = curve(t, T_MAX_CURVE);
    // Warmest at 15:00, coldest at 03:00.
    return (low + high) / 2.0 + (high - low) * 0.25 * std::cos(2.0 * std::numbers::pi * (hour - 15.0) / 24.0);
}

// The two temperature bands do not overlap, so the three weights add up to 1: at 9 °C winter and
// mid-season get 0.5 each, and from 14 to 16 °C mid-season has everything.
ClothingWeights Season::clothing_weights(double t, double hour) {
    const double temperature = temperature_c(t, hour);
    const double winter = 1.0 - smoothstep(4.0, 14.0, temperature);
    const double summer = smoothstep(16.0, 23.0, temperature);
    return {winter, std::max(1.0 - winter - summer, 0.0), summer};
}

// The factors multiply: 14 °C gives 0.575, rain brings it to 0.0575, and a late hour to 0.00575. A
// label other than the two tested here counts as clear.
double Season::terrace_share(double t, double hour, std::string_view weather) {
    double share = lerp(0.15, 1.0, smoothstep(8.0, 20.0, temperature_c(t, hour)));
    if (weather == "rain") share *= 0.1;
    if (weather == "overcast") share *= 0.75;
    if (hour < 8.0 || hour >= 23.5) share *= 0.1;
    return share;
}

void Season::update(GameDate date, double hour, bool force) {
    if (state().hold && !force) return;
    apply(day_of_year(date, hour), force);
}

// The hold is not checked here, so a direct call applies the day even while update() is held.
void Season::apply(double t, bool force) {
    State& s = state();
    if (!force && s.current >= 0.0 && std::abs(t - s.current) < UPDATE_STEP) return;
    // Recorded before the signal goes out, so a listener that reads current_day() gets the new
    // day, and one that calls apply() again with the same day returns at once.
    s.current = t;
    push_globals(t);
    s.changed.emit(SeasonChange{t, leaf_turn(t), leaf_bare(sp::COMMON, t), grass_tint(t)});
}

void Season::set_hold(bool on) { state().hold = on; }
bool Season::hold() { return state().hold; }
engine::Signal<const SeasonChange&>& Season::changed() { return state().changed; }

void Season::clear() {
    // The fields are reset one by one because replacing the whole State would also drop the
    // listeners in its signal.
    state().current = -1.0;
    state().hold = false;
}

}  // namespace game
