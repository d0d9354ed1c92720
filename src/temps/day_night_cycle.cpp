// The clock of the day and night cycle: start-up, options, the per-frame step and the calendar.

#include "src/temps/day_night_cycle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/user_args.h"
#include "src/temps/season.h"
#include "src/temps/sun_position.h"
#include "src/temps/wet_noise.h"
#include "src/temps/wind.h"

namespace game {
namespace {

// An integer at the start of the text, 0 when it begins with none.
int64_t leading_integer(std::string_view text) {
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" read as 0, while "12abc"
    // reads as 12. A number too large for 64 bits also gives 0.
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    return error == std::errc() ? v : 0;
}

// A real at the start of the text, 0 when it begins with none or is not finite.
double leading_real(std::string_view text) {
    // from_chars accepts "inf" and "nan" as numbers, hence the test for a finite value.
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    return error == std::errc() && std::isfinite(v) ? v : 0.0;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string date_text(GameDate d) { return engine::format("%04d-%02d-%02d", d.year, d.month, d.day); }

GameDate system_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return DayNightCycle::DEFAULT_DATE;
    // tm_year counts from 1900 and tm_mon from 0: June 2026 is stored as 126 and 5.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

DayNightCycle::DayNightCycle(DayNightSettings settings)
    : engine::Node(std::string(NODE_NAME)), settings_(std::move(settings)) {
    // The parameter has been moved from, so the body must read settings_.
    time_speed_ = settings_.time_speed;
    // A scene that names its weather forces that state; the default is the sequence's own clear.
    if (settings_.weather != "clear") force_weather(settings_.weather);
}

// The scene's settings come first so that the command line can override them. The light nodes are
// looked up before the first lighting update, which drives them.
void DayNightCycle::_ready() {
    add_to_group(GROUP);
    WetNoise::install();
    current_time_ = std::clamp(settings_.start_hour, 0.0, LAST_HOUR);
    date_ = settings_.start_date.empty() ? system_date() : clamp_date(parse_date_text(settings_.start_date));
    const std::vector<std::string>& args = engine::os::UserArgs::current().all();
    apply_options(args);
    init_weather(args);
    find_light_nodes();
    // A start in the rain begins with soaked streets.
    if (rain_ > RAINING) wetness_ = 1.0;
    lighting_update(true);
    set_process(true);
}

void DayNightCycle::apply_options(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        const std::string_view a = arg;
        // Options apply in order, so "--capture --time-speed=60" runs at 60 while the reverse
        // order leaves the clock stopped.
        if (a == "--capture" || starts_with(a, "--capture=")) time_speed_ = 0.0;
        if (starts_with(a, "--date=")) {
            const std::string_view value = a.substr(7);
            const GameDate given = parse_date_text(value);
            // Text without exactly two dashes arrives here as DEFAULT_DATE, already a real date,
            // and brings no warning.
            date_ = clamp_date(given);
            // A month 13 or a day 40 has no place in the calendar: the nearest real date.
            if (date_.month != given.month || date_.day != given.day)
                engine::log::warning("DayNightCycle", engine::format("date hors calendrier %s, ramenée à %s",
                                                                     std::string(value).c_str(), date_text(date_).c_str()));
        } else if (starts_with(a, "--time=")) {
            current_time_ = parse_hours(a.substr(7));
        } else if (starts_with(a, "--time-speed=")) {
            time_speed_ = leading_real(a.substr(13));
        } else if (starts_with(a, "--weather=")) {
            force_weather(a.substr(10));
        } else if (starts_with(a, "--env-set=")) {
            apply_env_set(a.substr(10));
        }
    }
}

// Wetness gets at least real time, so the streets go on wetting or drying while the clock is
// stopped. At speed 60 a frame of 0.02 s gives both 1.2 s; at speed 0 it gives 0 and 0.02. The
// wind and the lighting come after advance to use the new weather.
void DayNightCycle::step(double delta) {
    advance(delta * time_speed_, delta * std::max(time_speed_, 1.0));
    Wind::apply(cover_, rain_, day_of_year());
    lighting_update(environment_due());
}

void DayNightCycle::advance(double game_s, double wet_s) {
    current_time_ += game_s / 3600.0;
    // One subtraction covers one midnight, so a call may carry a day at most. From 23.995, 30 s
    // lead to about 0.003 on the next date. The date moves before the sequence reads the day of
    // the year.
    if (current_time_ >= 24.0) {
        current_time_ -= 24.0;
        date_ = SunPosition::add_days(date_, 1);
    }
    if (weather_auto_ && game_s > 0.0) sequence_.advance(game_s / 3600.0, day_of_year(), current_time_);
    step_weather(game_s);
    update_wetness(wet_s);
}

void DayNightCycle::fast_forward(double game_s, double step) {
    // Written as a negation so that NaN also falls back to the default step; a step of 0 would
    // never end the loop.
    if (!(step > 0.0)) step = FAST_FORWARD_STEP;
    // An infinite length would loop for ever, so it counts as 0. A negative one runs no slice.
    if (!std::isfinite(game_s)) game_s = 0.0;
    double left = game_s;
    while (left > 0.0) {
        // The last slice takes what is left: 100 s in steps of 30 run as 30, 30, 30 and 10. The
        // lighting is computed once, after them all.
        const double slice = std::min(step, left);
        advance(slice, slice);
        left -= slice;
    }
    lighting_update(true);
}

void DayNightCycle::set_time(double hour) {
    // NaN would pass through clamp, so it is replaced by 0 first. Hour 24 becomes 23.999 and the
    // date stays.
    current_time_ = std::isfinite(hour) ? std::clamp(hour, 0.0, LAST_HOUR) : 0.0;
    lighting_update(true);
}

void DayNightCycle::set_date(GameDate d) {
    date_ = clamp_date(d);
    lighting_update(true);
}

// The limit of half a game minute is reached about every half second at speed 60. The drop from
// nearly 24 to 0 at midnight also exceeds it.
bool DayNightCycle::environment_due() const {
    if (std::abs(current_time_ - env_time_) > ENV_HOURS) return true;
    if (std::abs(wetness_ - env_wetness_) > ENV_WETNESS) return true;
    const double now[4] = {cover_, rain_, mist_, dark_};
    // The four changes are taken together as one distance: two moves of 0.015 give about 0.021 and
    // pass the limit of 0.02, though neither would alone.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += (now[i] - env_weather_[i]) * (now[i] - env_weather_[i]);
    return std::sqrt(sum) > ENV_WEATHER;
}

double DayNightCycle::day_of_year() const { return Season::day_of_year(date_, current_time_); }

GameDate DayNightCycle::parse_date_text(std::string_view text) {
    const size_t first = text.find('-');
    const size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) return DEFAULT_DATE;
    // The clamp to five digits keeps the narrowing to int exact. A part that is not a number
    // becomes 0, which clamp_date later raises to 1 for a month or a day.
    const auto part = [](std::string_view t) { return static_cast<int>(std::clamp<int64_t>(leading_integer(t), -99999, 99999)); };
    return {part(text.substr(0, first)), part(text.substr(first + 1, second - first - 1)), part(text.substr(second + 1))};
}

double DayNightCycle::parse_hours(std::string_view text) { return std::clamp(WorldClock::parse_time(text), 0.0, LAST_HOUR); }

GameDate DayNightCycle::clamp_date(GameDate d) {
    // The month is clamped first because days_in_month needs a real one. 2026-02-31 becomes
    // 2026-02-28; the year is left as given.
    d.month = std::clamp(d.month, 1, 12);
    d.day = std::clamp(d.day, 1, SunPosition::days_in_month(d.year, d.month));
    return d;
}

bool DayNightCycle::is_weekend(GameDate d) {
    const int w = SunPosition::weekday(d.year, d.month, d.day);
    return w == 0 || w == 6;
}

}  // namespace game
