/*
 * Drives one boat as a phase machine laid over its TramMotion. While docked for boarding or
 * sailing, update() lets the motion advance and then reads the motion's state back to choose the
 * next phase, so the motion's dwell is the timer for both ends of a run. A finished run goes back
 * through dock_at_start(), which checks the service again and either boards or lays up. Without a
 * route, update() does nothing.
 */
#include "src/navibus/ferry_cycle.h"

#include <algorithm>
#include <cmath>

namespace game {

FerryCycle::FerryCycle() : motion(TramMotionSettings::ferry()) {
    motion.settings.acceleration = ACCELERATION;
    motion.settings.deceleration = DECELERATION;
    motion.settings.limit_deceleration = DECELERATION;
    // The lookout keeps its own gaps to swimmers and hulls.
    motion.settings.safety_gap = 0.0;
    motion.settings.terminus_dwell = true;
    motion.settings.power_speed = INF;
    // Agrees with the initial LAID_UP phase until a route is docked.
    motion.state = TramMotionState::FINISHED;
}

bool FerryCycle::held_by_args(std::span<const std::string> args) {
    return std::find(args.begin(), args.end(), HELD_FLAG) != args.end();
}

double FerryCycle::first_wait(bool held, double offset_minutes, double wait_scale) {
    // The scale stretches the offset but not the base wait: 10 minutes at scale 0.5 gives 40 + 300
    // = 340 s.
    return (held ? HELD_WAIT : FIRST_WAIT) + offset_minutes * 60.0 * wait_scale;
}

bool FerryCycle::in_service() const {
    return enabled && timetable && route_ && timetable->in_service(route_->ref, route_->stop_names(), hour, day);
}

void FerryCycle::dock_at_start(RoutePtr route, double wait) {
    if (!route) return;
    // Stored first because in_service(), length() and turnaround_dwell() below read route_; a null
    // route has already left the current run untouched.
    route_ = std::move(route);
    motion.setup(route_->line->stops, route_->length(), 0.0);
    motion.settings.cruise_speed = route_->speed_limit_at(0.0);
    if (in_service()) board(wait);
    else lay_up();
    // Emitted last, so listeners find the phase and motion already settled.
    route_changed.emit(route_);
}

void FerryCycle::board(double wait) {
    phase_ = FerryPhase::BOARDING;
    motion.state = TramMotionState::DWELLING;
    motion.speed = 0.0;
    // Zero is a real wait; a negative one asks for the turnaround.
    motion.dwell_left = wait >= 0.0 ? wait : turnaround_dwell();
}

void FerryCycle::lay_up() {
    phase_ = FerryPhase::LAID_UP;
    motion.speed = 0.0;
    motion.state = TramMotionState::FINISHED;
}

// At scale 1, a 5 minute turnaround leaves 300 - 20 = 280 s, while half a minute would leave 10 s
// and is raised to MIN_DWELL.
double FerryCycle::turnaround_dwell() const {
    const double minutes = timetable && route_
                               ? timetable->turnaround_minutes(route_->ref, route_->stop_names(), hour, day)
                               : FerryTimetable::MIN_TURNAROUND;
    // The time spent alighting at the end of the previous run counts as part of the turnaround.
    return std::max(minutes * 60.0 * wait_scale - ALIGHT_TIME, MIN_DWELL);
}

double FerryCycle::next_dwell() const {
    if (!route_) return MIN_DWELL;
    const double target = motion.target_stop;
    if (target >= route_->length() - END_MARGIN) return ALIGHT_TIME;
    // The motion knows its target as a distance, so the stop's index for the timetable is found by
    // position, within END_MARGIN.
    for (size_t i = 0; i < route_->stops.size(); ++i) {
        if (std::abs(route_->stops[i].distance - target) > END_MARGIN) continue;
        const double minutes =
            timetable ? timetable->dwell_minutes(route_->ref, route_->stop_names(), static_cast<int>(i), day) : 0.0;
        return std::max(minutes * 60.0 * wait_scale, MIN_DWELL);
    }
    return MIN_DWELL;
}

void FerryCycle::tick_laid_up() {
    if (in_service()) {
        board(relay_wait);
        // Used once: the next return to service takes the turnaround dwell again.
        relay_wait = -1.0;
    } else if (occupied) {
        // Renewed every tick: the doors stay open while anybody is aboard.
        motion.state = TramMotionState::DWELLING;
        // The motion is not updated during lay-up, so this dwell never runs down; the first tick
        // with nobody aboard sets FINISHED instead.
        motion.dwell_left = ALIGHT_TIME;
    } else {
        motion.state = TramMotionState::FINISHED;
    }
}

void FerryCycle::update(double delta, double free_ahead) {
    if (!route_) return;
    switch (phase_) {
        case FerryPhase::LAID_UP:
            tick_laid_up();
            return;
        case FerryPhase::BOARDING:
            motion.update(delta);
            if (motion.state != TramMotionState::DWELLING) phase_ = FerryPhase::UNDERWAY;
            return;
        case FerryPhase::UNDERWAY:
        case FerryPhase::ALIGHTING:
            break;
    }
    // Both settings are refreshed before the motion moves, since it may reach a stop within this
    // tick.
    motion.settings.cruise_speed = route_->speed_limit_at(motion.distance);
    motion.settings.dwell_time = next_dwell();
    motion.update(delta, free_ahead);
    if (motion.state == TramMotionState::FINISHED) {
        // With no return route the boat docks at the start of the same one.
        RoutePtr next = pair_of ? pair_of(route_) : nullptr;
        dock_at_start(next ? std::move(next) : route_);
    } else if (motion.state == TramMotionState::DWELLING) {
        // On a 1200 m route, a dwell at 1199.6 m is ALIGHTING and one at 800 m stays UNDERWAY.
        phase_ = motion.distance >= route_->length() - END_MARGIN ? FerryPhase::ALIGHTING : FerryPhase::UNDERWAY;
    }
}

const FerryStop* FerryCycle::stop_here() const {
    if (!route_ || motion.speed > 0.01 || motion.state == TramMotionState::RUNNING) return nullptr;
    return route_->stop_at(motion.distance);
}

}  // namespace game
