/*
 * Runs the weather as a countdown: start, set_state or from_dict sets a state and its remaining
 * hours, and advance spends them, drawing a successor whenever they run out. The choice goes from
 * advance to choose_next, then to weights, which scales a fixed transition table by factors for
 * season, temperature and hour. The static queries take a state by name and draw nothing, while
 * start, set_state and advance consume the shared generator. The order and number of their draws
 * therefore shape all later weather, and adding a draw changes what a given seed produces.
 */
#include "src/temps/weather_sequence.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/easing.h"
#include "src/temps/season.h"

namespace game {
namespace {

using engine::lerp;
using engine::smoothstep;

// These values index ROWS, TRANSITIONS, Factors::by_state and WeatherSequence::STATES, so all of
// them must keep this order.
enum State : int { CLEAR, VEILED, OVERCAST, MIST, DRIZZLE, RAIN, SHOWER };

struct StateRow {
    WeatherTarget target;
    double min_hours;
    double max_hours;
};

constexpr std::array<StateRow, 7> ROWS = {{
    {{0.0, 0.0, 0.0}, 2.0, 7.0},
    {{0.45, 0.0, 0.0}, 1.0, 4.0},
    {{1.0, 0.0, 0.0}, 1.5, 5.0},
    {{0.8, 0.0, 1.0}, 1.0, 3.0},
    {{1.0, 0.3, 0.0}, 1.0, 3.0},
    {{1.0, 1.0, 0.0}, 0.75, 2.5},
    {{1.0, 1.6, 0.0}, 0.25, 1.0},
}};

// One possible successor, its weight relative to the others in the row; weights need not add up to
// 1.
struct Transition {
    int to;
    double weight;
};

// The next states of each state with their base weights; the order decides the pick.
struct TransitionRow {
    // Rows shorter than five leave zeroed entries at the end, which would read as CLEAR with
    // weight 0; loops must stop at count.
    std::array<Transition, 5> items;
    int count;
};

constexpr std::array<TransitionRow, 7> TRANSITIONS = {{
    {{{{VEILED, 5.0}, {OVERCAST, 1.0}, {MIST, 3.0}, {SHOWER, 0.25}}}, 4},
    {{{{CLEAR, 3.0}, {OVERCAST, 3.0}, {DRIZZLE, 0.5}, {SHOWER, 1.0}}}, 4},
    {{{{VEILED, 3.0}, {CLEAR, 0.7}, {DRIZZLE, 1.8}, {RAIN, 1.2}, {MIST, 2.0}}}, 5},
    {{{{CLEAR, 2.0}, {VEILED, 2.0}, {OVERCAST, 2.0}}}, 3},
    {{{{OVERCAST, 3.0}, {RAIN, 1.5}, {VEILED, 1.0}}}, 3},
    {{{{DRIZZLE, 2.0}, {OVERCAST, 2.5}, {SHOWER, 1.0}, {VEILED, 1.2}}}, 4},
    {{{{VEILED, 3.0}, {OVERCAST, 1.5}, {RAIN, 0.8}, {CLEAR, 1.2}}}, 4},
}};

// The index of a state name, CLEAR for a name that is not one.
int index_of(std::string_view name) {
    // An unknown name gives CLEAR, indistinguishable from a real "clear"; callers that must tell
    // them apart ask listed first.
    const auto it = std::find(WeatherSequence::STATES.begin(), WeatherSequence::STATES.end(), name);
    return it == WeatherSequence::STATES.end() ? CLEAR : static_cast<int>(it - WeatherSequence::STATES.begin());
}

bool listed(std::string_view name) {
    return std::find(WeatherSequence::STATES.begin(), WeatherSequence::STATES.end(), name) !=
           WeatherSequence::STATES.end();
}

bool wet(int state) { return state == DRIZZLE || state == RAIN || state == SHOWER; }

// How wintry the hour is: 1 at 8 °C and below, 0 from 14 °C.
double winter(double t, double hour) { return 1.0 - smoothstep(8.0, 14.0, Season::temperature_c(t, hour)); }

// The factors each next state's base weight is multiplied by.
struct Factors {
    std::array<double, 7> by_state{};
};

Factors factors(double t, double hour) {
    const WeatherOdds odds = Season::weather_odds(t);
    // All three are 1 at the mid-April odds (0.35 and 0.25), where the base weights hold.
    const double rain = std::pow(odds.rain / 0.25, 0.8);
    // Each ratio compares today's odds with the mid-April ones: doubled rain odds give 2 to the
    // power 0.8, about 1.74.
    const double cover = odds.cover / 0.35;
    // The floor of 0.05 keeps the root real and the factor above zero even when cover and rain
    // odds add up to 1 or more.
    const double clear = std::sqrt(std::max(1.0 - odds.cover - odds.rain, 0.05) / 0.4);
    const double temperature = Season::temperature_c(t, hour);
    const double cold = 1.0 - smoothstep(8.0, 14.0, temperature);
    const double afternoon = smoothstep(11.0, 14.0, hour) * (1.0 - smoothstep(19.0, 21.0, hour));
    const double convective = smoothstep(17.0, 25.0, temperature) * afternoon;
    // Zero before 3:00 and after 10:00, so weights drops mist from the choices outside those
    // hours.
    const double morning = smoothstep(3.0, 5.0, hour) * (1.0 - smoothstep(8.0, 10.0, hour));
    const double mist = morning * (1.0 - smoothstep(9.0, 15.0, temperature));
    Factors f;
    // Listed in State order. Showers run from half the rain factor on a cool or dark hour to 3.5
    // times it on a hot afternoon.
    f.by_state = {clear, clear, cover, mist, rain * lerp(0.6, 1.1, cold), rain, rain * (0.5 + 3.0 * convective)};
    return f;
}

// Whole text as a decimal integer of that type (a sign only where the type has one).
template <class Int>
bool parse_decimal(const std::string& text, Int& out) {
    // The emptiness test must come first, since text[0] is read next. from_chars reports overflow
    // through ec, and the ptr test turns away trailing characters such as "12x".
    if (text.empty() || text[0] == '+') return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out, 10);
    return ec == std::errc() && ptr == end;
}

}  // namespace

void WeatherSequence::reseed(int64_t seed) {
    seed_value_ = seed;
    seeded_ = true;
    // The cast wraps negative seeds modulo 2^64, so distinct seeds stay distinct. The current
    // state and its hours are left alone.
    rng_.seed(static_cast<uint64_t>(seed));
}

// Makes five draws whichever branch is taken: two for the day, one for the state, one in duration
// and one for the position within the span.
void WeatherSequence::start(int64_t seed, double t, double hour) {
    reseed(seed);
    const double u = draw();
    const double v = draw();
    const std::string_view day = Season::weather_for_day(t, u, v);
    int first = CLEAR;
    if (day == "rain") {
        // Drizzle takes 70% of rainy starts at 8 °C and below, and 30% from 14 °C.
        first = draw() < 0.3 + 0.4 * winter(t, hour) ? DRIZZLE : RAIN;
    } else if (day == "overcast") {
        first = OVERCAST;
    } else {
        first = draw() < 0.6 ? CLEAR : VEILED;
    }
    state_ = first;
    wet_spell_ = 0.0;
    // The game starts somewhere inside the first state's span.
    const double span = duration(first, t, hour);
    remaining_ = span * lerp(0.3, 1.0, draw());
}

void WeatherSequence::set_state(std::string_view name, double min_hours, double t, double hour) {
    state_ = index_of(name);
    wet_spell_ = 0.0;
    // min_hours wins over the limits in duration: mist forced at noon would last half an hour, but
    // is held for 2 hours by default.
    remaining_ = std::max(duration(state_, t, hour), min_hours);
}

void WeatherSequence::advance(double hours, double t, double hour) {
    // Written as a negation so that NaN is turned away along with zero and negative hours.
    if (!(hours > 0.0)) return;
    remaining_ -= hours;
    wet_spell_ = wet(state_) ? wet_spell_ + hours : 0.0;
    // What is still owed after the last transition stays in a negative remaining_.
    for (int n = 0; n < MAX_TRANSITIONS && remaining_ <= 0.0; ++n) {
        // The successor is drawn before its duration; swapping the two would change the sequence
        // of a seed.
        const int next = index_of(choose_next(state(), t, hour, wet_spell_, draw()));
        if (!wet(next)) wet_spell_ = 0.0;
        state_ = next;
        double d = duration(next, t, hour);
        // The last wet state of a run is cut to what is left of the nine hours.
        if (wet(next)) d = std::min(d, std::max(MAX_WET_SPELL_HOURS - wet_spell_, 0.25));
        // Adding, not assigning, carries the overshoot on: with 0.5 hours left, a step of 2 leaves
        // -1.5, and a next state of 1 hour leaves -0.5, so the loop picks again.
        remaining_ += d;
    }
}

WeatherTarget WeatherSequence::target_of(std::string_view name) { return ROWS[index_of(name)].target; }

bool WeatherSequence::is_wet(std::string_view name) { return listed(name) && wet(index_of(name)); }

WeatherChoices WeatherSequence::weights(std::string_view from, double t, double hour, double wet_spell) {
    const Factors f = factors(t, hour);
    const TransitionRow& row = TRANSITIONS[index_of(from)];
    // The quarter hour matches the shortest wet state advance grants: from 8.75 wet hours on, only
    // dry successors are kept.
    const bool dry_only = wet_spell >= MAX_WET_SPELL_HOURS - 0.25;
    WeatherChoices out;
    for (int i = 0; i < row.count; ++i) {
        const Transition& tr = row.items[i];
        const double weight = dry_only && wet(tr.to) ? 0.0 : tr.weight * f.by_state[tr.to];
        if (weight > 0.0) out.items[out.count++] = WeatherChoice{STATES[tr.to], weight};
    }
    // choose_next reads the last item without a test, so the list must never be empty.
    if (out.count == 0) out.items[out.count++] = WeatherChoice{STATES[OVERCAST], 1.0};
    return out;
}

std::string_view WeatherSequence::choose_next(std::string_view from, double t, double hour, double wet_spell,
                                              double u) {
    const WeatherChoices choices = weights(from, t, hour, wet_spell);
    double total = 0.0;
    for (int i = 0; i < choices.count; ++i) total += choices.items[i].weight;
    // Walks the weights until u's share is used up. With veiled 5, overcast 1 and shower 0.125, u
    // = 0.9 gives 5.5125; veiled leaves 0.5125 and overcast takes it below zero, so overcast is
    // picked.
    double x = u * total;
    for (int i = 0; i < choices.count; ++i) {
        x -= choices.items[i].weight;
        if (x < 0.0) return choices.items[i].state;
    }
    // u = 1, or rounding: the last kept state.
    return choices.items[choices.count - 1].state;
}

double WeatherSequence::duration(int state, double t, double hour) {
    const StateRow& row = ROWS[state];
    double d = lerp(row.min_hours, row.max_hours, draw());
    // Cold weather stretches drizzle and rain by up to 1.4, so the longest rain goes from 2.5 to
    // 3.5 hours.
    if (state == DRIZZLE || state == RAIN) d *= lerp(1.0, 1.4, winter(t, hour));
    // Mist lifts by 11:00 and lasts at least half an hour.
    if (state == MIST) d = std::min(d, std::max(11.0 - hour, 0.5));
    return d;
}

engine::io::Json WeatherSequence::to_dict() const {
    engine::io::Json d = engine::io::Json::object();
    // Decimal text keeps all 64 bits; a reader holding JSON numbers as doubles is exact only up to
    // 2^53.
    d["seed"] = std::to_string(seed_value_);
    d["rng_state"] = std::to_string(rng_.position());
    d["state"] = std::string(state());
    d["remaining"] = remaining_;
    d["wet_spell"] = wet_spell_;
    return d;
}

bool WeatherSequence::from_dict(const engine::io::Json& d) {
    if (!d.is_object()) return false;
    const auto state = d.find("state");
    const auto seed = d.find("seed");
    const auto rng_state = d.find("rng_state");
    const auto remaining = d.find("remaining");
    const auto spell = d.find("wet_spell");
    if (state == d.end() || !state->is_string() || !listed(state->get_ref<const std::string&>())) return false;
    if (seed == d.end() || !seed->is_string() || rng_state == d.end() || !rng_state->is_string()) return false;
    if (remaining == d.end() || !remaining->is_number()) return false;
    if (spell != d.end() && !spell->is_number()) return false;
    int64_t seed_number = 0;
    uint64_t position = 0;
    if (!parse_decimal(seed->get_ref<const std::string&>(), seed_number)) return false;
    if (!parse_decimal(rng_state->get_ref<const std::string&>(), position)) return false;
    // Changes begin only here, after the last check that can fail, which is what leaves the object
    // untouched on a refusal. The position follows the seed so that seeding cannot overwrite it.
    reseed(seed_number);
    rng_.set_position(position);
    state_ = index_of(state->get_ref<const std::string&>());
    // Hours still owed are saved as a negative number and come back as 0, so the next advance with
    // positive hours picks a new state.
    remaining_ = std::clamp(remaining->get<double>(), 0.0, MAX_RESTORED_HOURS);
    wet_spell_ = spell == d.end() ? 0.0 : std::clamp(spell->get<double>(), 0.0, MAX_WET_SPELL_HOURS);
    return true;
}

}  // namespace game
