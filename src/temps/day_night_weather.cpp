// The weather of the day and night cycle: the four values that follow the weather sequence, the
// label, the wetness of the streets and the weather record of the save.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>

#include "engine/core/easing.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/user_args.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/season.h"

using engine::io::Json;

namespace game {
namespace {

// Lands exactly on `to` instead of passing it: from 0.9 to 1.0 with a step of 0.25 gives 1.0. The
// step must not be negative, or the value would move away from its target.
double move_toward(double from, double to, double step) {
    if (from < to) return std::min(from + step, to);
    return std::max(from - step, to);
}

// A finite number of the record, or none.
const Json* number_at(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_number() && std::isfinite(it->get<double>()) ? &*it : nullptr;
}

uint32_t random_seed() {
    std::random_device device;
    return device();
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// Saturates early: rain of 0.15 gives a share of 0.5, and 0.3 or more gives 1.
double DayNightCycle::rain_sky_share(double rain) { return engine::smoothstep(0.0, 0.3, rain); }

std::string_view DayNightCycle::weather_for_month(int month, double u, double v) {
    // Noon on the 15th stands for the whole month. The clamp turns month 0 into January and 13
    // into December.
    const GameDate fifteenth{2026, std::clamp(month, 1, 12), 15};
    return Season::weather_for_day(Season::day_of_year(fifteenth, 12.0), u, v);
}

// The equals sign in "--weather=" matters: without it "--weather-seed=" would match too, and
// init_weather would return before reading the seed.
bool DayNightCycle::weather_forced(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return starts_with(a, "--weather=") || starts_with(a, "--capture") || starts_with(a, "--scenario") ||
               starts_with(a, "--perf");
    });
}

// The sequence must change first, because snap_to_target copies whatever target it then holds.
void DayNightCycle::force_weather(std::string_view kind) {
    sequence_.set_state(kind, WeatherSequence::MANUAL_MIN_HOURS, day_of_year(), current_time_);
    snap_to_target();
}

// Jumps over the gradual approach of step_weather. Wetness is left as it is.
void DayNightCycle::snap_to_target() {
    const WeatherTarget t = sequence_.target();
    cover_ = t.cover;
    rain_ = t.rain;
    mist_ = t.mist;
    dark_ = rain_sky_share(t.rain);
    relabel();
}

// The label follows the current values, not the sequence's state, so it lags while the sky is
// still changing. Rain is tested first: rain 0.2 under cover 0.9 is "rain".
void DayNightCycle::relabel() {
    if (rain_ > 0.1) weather_ = "rain";
    else if (cover_ > 0.6) weather_ = "overcast";
    else weather_ = "clear";
}

void DayNightCycle::set_weather(std::string_view kind, bool wet_now) {
    force_weather(kind);
    // Reads rain_ after force_weather has snapped it. Without wet_now the streets keep their
    // wetness and update_wetness moves it over time.
    if (wet_now) wetness_ = rain_ > RAINING ? 1.0 : 0.0;
    lighting_update(true);
}

void DayNightCycle::set_weather_auto(bool on) {
    weather_auto_ = on;
    // A sequence that already has a seed keeps it, so switching off and on again does not draw a
    // new one.
    if (on && !sequence_.seeded()) sequence_.reseed(random_seed());
}

// Unlike force_weather this does not snap: step_weather brings the values to the new target at
// their own rates.
void DayNightCycle::set_weather_target(std::string_view state, double min_hours) {
    sequence_.set_state(state, min_hours, day_of_year(), current_time_);
}

void DayNightCycle::init_weather(const std::vector<std::string>& args) {
    weather_auto_ = settings_.random_weather && !weather_forced(args);
    if (!weather_auto_) return;
    int64_t seed = random_seed();
    for (const std::string& a : args) {
        if (!starts_with(a, "--weather-seed=")) continue;
        int64_t v = 0;
        // 15 is the length of "--weather-seed=". An unreadable or empty number gives seed 0 rather
        // than a random one, and with several such options the last wins.
        const auto [end, error] = std::from_chars(a.data() + 15, a.data() + a.size(), v);
        seed = error == std::errc() ? v : 0;
    }
    sequence_.start(seed, day_of_year(), current_time_);
    snap_to_target();
    engine::log::report(engine::format("DayNightCycle: météo %s (graine %lld), évolue avec le temps du jeu",
                                       std::string(sequence_.state()).c_str(), static_cast<long long>(seed)));
}

void DayNightCycle::step_weather(double game_s) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(game_s > 0.0)) return;
    const WeatherTarget t = sequence_.target();
    const bool raining = rain_ > RAINING;
    // The sky does not clear under rain, and rain waits for a covered, dark sky.
    const double cover_target = raining ? std::max(t.cover, cover_) : t.cover;
    const double rain_target = cover_ >= RAIN_MIN_COVER && dark_ >= RAIN_MIN_DARK ? t.rain : 0.0;
    cover_ = move_toward(cover_, cover_target, game_s * COVER_RATE);
    rain_ = move_toward(rain_, rain_target, game_s * RAIN_RATE);
    mist_ = move_toward(mist_, t.mist, game_s * MIST_RATE);
    // Darkness follows the target's rain, not rain_: rain waits for a dark sky, so taking it from
    // rain_ could leave the two waiting for each other.
    const double share = rain_sky_share(t.rain);
    const double dark_target = rain_ > RAINING ? std::max(share, dark_) : share;
    dark_ = move_toward(dark_, dark_target, game_s * DARK_RATE);
    relabel();
}

void DayNightCycle::update_wetness(double s) {
    if (!(s > 0.0)) return;
    if (rain_ > RAINING) {
        // The lower clamp keeps light rain wetting at a quarter of the full rate.
        wetness_ = move_toward(wetness_, 1.0, s * WET_RATE * std::clamp(rain_, 0.25, 1.0));
        return;
    }
    // Reaches full night when the sun is at -6 or lower; -3 gives 0.5.
    const double night = std::clamp(-sun_elevation_ / 6.0, 0.0, 1.0);
    // Clouds and night slow the drying: a clear day dries at 1.5 times DRY_RATE, a fully covered
    // night at 0.6 × 0.5 = 0.3 times.
    const double rate = DRY_RATE * engine::lerp(1.5, 0.6, cover_) * engine::lerp(1.0, 0.5, night);
    wetness_ = move_toward(wetness_, 0.0, s * rate);
}

// The keys must match those weather_restore looks up; there, a missing "sequence" refuses the
// whole record.
Json DayNightCycle::weather_save() const {
    return Json{{"sequence", sequence_.to_dict()}, {"cover", cover_}, {"rain", rain_},   {"mist", mist_},
                {"dark", dark_},                   {"wetness", wetness_}, {"auto", weather_auto_}};
}

bool DayNightCycle::weather_restore(const Json& d) { return weather_restore(d, engine::os::UserArgs::current().all()); }

bool DayNightCycle::weather_restore(const Json& d, const std::vector<std::string>& args) {
    if (!d.is_object()) return false;
    const auto sequence = d.find("sequence");
    if (sequence == d.end() || !sequence->is_object() || !sequence_.from_dict(*sequence)) return false;
    // Read after from_dict, so that values absent from the record fall back to the restored
    // state's target.
    const WeatherTarget t = sequence_.target();
    const auto value = [&d](const char* key, double fallback, double high) {
        const Json* v = number_at(d, key);
        return v ? std::clamp(v->get<double>(), 0.0, high) : fallback;
    };
    cover_ = value("cover", t.cover, 1.0);
    rain_ = value("rain", t.rain, WeatherSequence::RAIN_MAX);
    mist_ = value("mist", t.mist, 1.0);
    // Needs rain_ restored just above, since a record without "dark" derives it from the rain.
    dark_ = value("dark", rain_sky_share(rain_), 1.0);
    wetness_ = value("wetness", wetness_, 1.0);
    const auto automatic = d.find("auto");
    // A missing or non-boolean "auto" means off, and options that force the weather win over the
    // save.
    weather_auto_ = automatic != d.end() && automatic->is_boolean() && automatic->get<bool>() && !weather_forced(args);
    relabel();
    lighting_update(true);
    return true;
}

}  // namespace game
