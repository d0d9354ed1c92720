/*
 * Advances a vehicle's head along its line step by step and switches between running, braking,
 * dwelling and finished. setup() comes before the first update(), as it gives the stops, the end
 * and the first target. Each moving step takes the nearest of the next stop, the end and the
 * obstacle's gap as its limit, then changes the speed or hands over to arrive_or_hold(). update()
 * never leaves FINISHED by itself.
 */
#include "src/tram/tram_motion.h"

#include <algorithm>

namespace game {

// Above 10 m/s the acceleration fades: at 12.5 m/s it is 1.1 * 10 / 12.5 = 0.88 m/s².
TramMotionSettings TramMotionSettings::tram() {
    TramMotionSettings s;
    s.acceleration = 1.1;
    s.deceleration = 1.2;
    s.power_speed = 10.0;
    s.limit_deceleration = 1.3;
    s.dwell_time = 20.0;
    s.safety_gap = 6.0;
    s.terminus_dwell = true;
    return s;
}

// Fields left out keep the struct's defaults, so a lower cruise speed applies at once and the end
// of the line finishes the run without a dwell.
TramMotionSettings TramMotionSettings::bus() {
    TramMotionSettings s;
    s.acceleration = 1.1;
    s.deceleration = 1.4;
    s.dwell_time = 14.0;
    s.safety_gap = 4.0;
    return s;
}

TramMotionSettings TramMotionSettings::passenger_train() {
    TramMotionSettings s;
    s.cruise_speed = 16.7;
    s.acceleration = 0.5;
    s.deceleration = 0.6;
    s.dwell_time = 60.0;
    s.safety_gap = 20.0;
    s.terminus_dwell = true;
    return s;
}

TramMotionSettings TramMotionSettings::freight_train() {
    // Dwell, gap and braking come from the passenger train, so a change there reaches this kind
    // too.
    TramMotionSettings s = passenger_train();
    s.cruise_speed = 13.9;
    s.acceleration = 0.3;
    s.terminus_dwell = false;
    return s;
}

TramMotionSettings TramMotionSettings::ferry() {
    TramMotionSettings s;
    s.cruise_speed = 5.2;
    s.acceleration = 0.35;
    s.deceleration = 0.4;
    s.limit_deceleration = 0.4;
    s.dwell_time = 20.0;
    s.safety_gap = 0.0;
    s.terminus_dwell = true;
    return s;
}

void TramMotion::setup(std::span<const TramStop> stops, double end_of_line, double start_distance) {
    stops_ = stops;
    end_distance = end_of_line;
    distance = start_distance;
    speed = 0.0;
    state = State::RUNNING;
    at_end_ = false;
    pick_next_stop();
}

void TramMotion::pick_next_stop() {
    // Standing at 300 m, a stop at 300.4 is passed over and one at 300.6 is taken. The first match
    // is the nearest only because the stops are sorted.
    const auto next = std::find_if(stops_.begin(), stops_.end(),
                                   [&](const TramStop& s) { return s.distance > distance + STOP_MARGIN; });
    target_stop = next == stops_.end() ? INF : next->distance;
}

void TramMotion::update(double delta, double obstacle_ahead) {
    if (state == State::FINISHED) {
        speed = 0.0;
        return;
    }
    if (state == State::DWELLING) {
        speed = 0.0;
        dwell_left -= delta;
        if (dwell_left <= 0.0) {
            state = at_end_ ? State::FINISHED : State::RUNNING;
            pick_next_stop();
        }
        return;
    }
    const double stop_point = std::min(target_stop, end_distance);
    // At 100 m with 30 m free and a 6 m gap, the limit is 124 m. An infinite free distance leaves
    // the stop or the end as the limit.
    const double limit = std::min(stop_point, distance + obstacle_ahead - settings.safety_gap);
    const double remaining = limit - distance;
    const double braking = braking_distance();
    // `remaining` is negative when an obstacle is already inside the gap, which also ends here.
    if (remaining <= ARRIVE_MARGIN || (remaining <= braking + ARRIVE_MARGIN && speed < CREEP_SPEED)) {
        arrive_or_hold(stop_point, limit);
        return;
    }
    // One step of travel is added so that braking starts before the distance gets too short: 8.5
    // m/s at 1.2 m/s² needs about 30.1 m.
    if (remaining <= braking + speed * delta) {
        // Whatever it takes to stand at the limit, even beyond the nominal deceleration.
        state = State::BRAKING;
        // speed² / (2 * remaining) is the deceleration that ends exactly at the limit: 6 m/s with
        // 10 m left needs 1.8 m/s². The 0.01 avoids a division by zero.
        speed = std::max(0.0, speed - delta * speed * speed / (2.0 * std::max(remaining, 0.01)));
    } else {
        state = State::RUNNING;
        const double cruise = settings.cruise_speed;
        if (speed > cruise) {
            // An infinite limit deceleration drops the speed at once (and never multiplies a zero step).
            const double fall = delta > 0.0 ? settings.limit_deceleration * delta : 0.0;
            speed = std::max(cruise, speed - fall);
        } else {
            // The floor of 0.1 avoids a division by zero at rest; an infinite power_speed gives a
            // factor of 1.
            const double power = std::min(1.0, settings.power_speed / std::max(speed, 0.1));
            speed = std::min(cruise, speed + settings.acceleration * power * delta);
        }
    }
    // A long step cannot carry the head past the limit.
    distance = std::min(distance + speed * delta, limit);
}

void TramMotion::arrive_or_hold(double stop_point, double limit) {
    speed = 0.0;
    // An obstacle limit up to 0.5 m short still counts as arrival: with the stop at 300 and the
    // limit at 299.7, the head is set to 300.
    if (limit < stop_point - STOP_MARGIN) {
        // Held short of the target by an obstacle: standing, braking.
        state = State::BRAKING;
        return;
    }
    distance = stop_point;
    // A last stop within 0.5 m of the end counts as the end itself.
    const bool at_end = end_distance - stop_point <= STOP_MARGIN;
    if (at_end && !settings.terminus_dwell) {
        state = State::FINISHED;
        return;
    }
    at_end_ = at_end;
    state = State::DWELLING;
    dwell_left = settings.dwell_time;
}

}  // namespace game
