/*
 * Turns a car's forward speed and pedal into a gear and engine revs, and names the sound layers
 * that follow from them. EngineSound is a stateless curve, while VehicleAudio keeps the smoothed
 * revs between ticks. The engine runs from driver_entered until driver_left or silence, and
 * outside that span update holds the revs at zero.
 */
#include "src/vehicles/vehicle_audio.h"

#include <algorithm>
#include <cmath>

#include "src/vehicles/vehicle_base.h"

namespace game {

int EngineSound::gear_at(double speed) {
    const double v = std::abs(speed);
    for (int g = 0; g < 5; ++g) {
        if (v < GEAR_TOP[g]) return g;
    }
    return 4;
}

double EngineSound::target_rpm(double speed, double throttle) {
    const double v = std::abs(speed);
    const int g = gear_at(v);
    const double lo = g == 0 ? 0.0 : GEAR_TOP[g - 1];
    const double share = std::clamp((v - lo) / (GEAR_TOP[g] - lo), 0.0, 1.0);
    const double from = g == 0 ? IDLE_RPM : SHIFT_RPM;
    // At 10 m/s the gear is 1, from 7 to 13 m/s, so share is 0.5 and the revs are 1300 + 4500 *
    // 0.5 = 3550.
    const double by_speed = from + (MAX_RPM - from) * share;
    // A pressed pedal lifts the revs of a slow car before it moves.
    const double by_pedal = IDLE_RPM + std::clamp(throttle, 0.0, 1.0) * 1400.0;
    return std::min(MAX_RPM, std::max(by_speed, g == 0 ? by_pedal : 0.0));
}

VehicleAudio::VehicleAudio() : Node(NODE_NAME) {}

void VehicleAudio::update(double delta, const VehicleBase& vehicle, double throttle) {
    if (!engine_on_) {
        rpm_ = 0.0;
        return;
    }
    const double speed = vehicle.forward_speed();
    gear_ = EngineSound::gear_at(speed);
    const double target = EngineSound::target_rpm(speed, std::abs(throttle));
    // Closes 8/60 of the gap per tick at 60 ticks a second; the clamp keeps a tick longer than
    // 0.125 s from overshooting the target.
    rpm_ += (target - rpm_) * std::clamp(EngineSound::FOLLOW * delta, 0.0, 1.0);
}

void VehicleAudio::driver_entered() {
    skip_next_door_open = false;
    engine_on_ = true;
    rpm_ = EngineSound::IDLE_RPM;
    gear_ = 0;
}

void VehicleAudio::driver_left() {
    engine_on_ = false;
    horn_ = false;
    rpm_ = 0.0;
}

void VehicleAudio::silence() {
    engine_on_ = false;
    horn_ = false;
    rpm_ = 0.0;
    gear_ = 0;
}

std::vector<std::string> VehicleAudio::playing_layers() const {
    std::vector<std::string> out;
    if (engine_on_) {
        out.emplace_back("engine_idle");
        if (rpm_ > EngineSound::IDLE_RPM + 50.0) out.emplace_back("engine_load");
    }
    if (horn_) out.emplace_back("horn");
    return out;
}

}  // namespace game
