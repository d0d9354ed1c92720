/*
 * Turns a game hour and month into the mirror's look, keeping nothing between calls. state_at
 * normalises the hour, then tests the phases in the order drain, dry, fill, mist, jets; an hour
 * that none of them claims keeps the defaults of State, a full film on a wet slab. forced_state
 * starts from that result and overwrites the phase and its amounts, so the lights still follow the
 * clock.
 */
#include "src/decor/miroir_eau_cycle.h"

#include <algorithm>
#include <cmath>

namespace game {

bool MiroirEauCycle::in_season(int month) { return month >= SEASON_FIRST_MONTH && month <= SEASON_LAST_MONTH; }

// At time speed 60, a minimum of 20 real seconds gives 20 game minutes; at speed 300 it would give
// 100, cut to 50 so that a show ends before the next full hour.
double MiroirEauCycle::show_minutes(double time_speed, double min_real_s) {
    return std::clamp(std::max(SHOW_MINUTES, min_real_s * time_speed / 60.0), SHOW_MINUTES, MAX_SHOW_MINUTES);
}

MiroirEauCycle::State MiroirEauCycle::state_at(double hour, int month, double show_min) {
    if (!std::isfinite(hour)) hour = 0.0;
    hour = std::fmod(hour, 24.0);
    if (hour < 0.0) hour += 24.0;
    if (hour >= 24.0) hour = 0.0;  // a tiny negative hour rounds up to 24
    const bool season = in_season(month);
    // Rounded to the microminute, so that a clock reading of 10.2 h is 10:12 and not 10:11.99….
    const double minute = std::round((hour - std::floor(hour)) * 60.0e6) / 1.0e6;
    // A 10 minute show has mist from minute 0 to 4 and jets from 4 to 10.
    const double mist_end = MIST_SHARE * show_min;

    State s;
    if (hour >= DRAIN_START && hour < DRAIN_END) {
        s.phase = Phase::DRAINING;
        s.progress = (hour - DRAIN_START) / (DRAIN_END - DRAIN_START);
        s.film = 1.0 - s.progress;
    } else if (hour >= DRAIN_END && hour < FILL_START) {
        s.phase = Phase::DRY;
        s.progress = (hour - DRAIN_END) / (FILL_START - DRAIN_END);
        s.film = 0.0;
        // Wetness falls in a straight line over DRY_TIME: 0.5 at 5:45, 0 from 6:15 on.
        s.wet = std::clamp(1.0 - (hour - DRAIN_END) / DRY_TIME, 0.0, 1.0);
    } else if (hour >= FILL_START && hour < FILL_END) {
        s.phase = Phase::FILLING;
        s.progress = (hour - FILL_START) / (FILL_END - FILL_START);
        s.film = s.progress;
    } else if (season && hour >= SHOW_FIRST_HOUR && minute < mist_end) {
        s.phase = Phase::MIST;
        s.progress = minute / mist_end;
        s.mist = 1.0;
    } else if (season && hour >= SHOW_FIRST_HOUR && minute < show_min) {
        s.phase = Phase::JETS;
        s.progress = (minute - mist_end) / (show_min - mist_end);
        s.jets = 1.0;
    }
    s.lights = season && hour >= LIGHTS_ON && hour < LIGHTS_OFF;
    return s;
}

MiroirEauCycle::State MiroirEauCycle::forced_state(std::string_view phase_name, double hour, int month) {
    State s = state_at(hour, month);
    const auto set = [&s](Phase phase, double film, double wet, double mist, double jets) {
        s.phase = phase;
        s.film = film;
        s.wet = wet;
        s.mist = mist;
        s.jets = jets;
    };
    if (phase_name == "eau") {
        set(Phase::WATER, 1.0, 1.0, 0.0, 0.0);
    } else if (phase_name == "vidange") {
        set(Phase::DRAINING, 0.5, 1.0, 0.0, 0.0);
        s.progress = 0.5;
    } else if (phase_name == "sec") {
        set(Phase::DRY, 0.0, 0.0, 0.0, 0.0);
    } else if (phase_name == "mouille") {
        set(Phase::DRY, 0.0, 0.6, 0.0, 0.0);
    } else if (phase_name == "remplissage") {
        set(Phase::FILLING, 0.5, 1.0, 0.0, 0.0);
        s.progress = 0.5;
    } else if (phase_name == "brume") {
        set(Phase::MIST, 1.0, 1.0, 1.0, 0.0);
    } else if (phase_name == "jets") {
        set(Phase::JETS, 1.0, 1.0, 0.0, 1.0);
    }
    return s;
}

// The enum value is the index, so PHASE_NAMES must keep the order of Phase.
std::string_view MiroirEauCycle::phase_name(Phase phase) { return PHASE_NAMES[static_cast<size_t>(phase)]; }

}  // namespace game
