/*
 * Keeps the bus run switches and the accumulated step timings in one function-local static, which
 * the BusProfile methods reach through state() and which is therefore built on first use.
 */
#include "src/bus/bus_profile.h"

#include <optional>

#include "engine/os/user_args.h"
#include "src/bus/bus_vehicle.h"

namespace game {
namespace {

struct State {
    std::optional<bool> enabled;
    std::optional<bool> no_collision;
    BusStepCounters counters;
    int reports = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool BusProfile::enabled() {
    State& s = state();
    // An empty optional means not asked yet, so a flag found absent is stored as false and the
    // arguments are not searched again until clear().
    if (!s.enabled) s.enabled = engine::os::UserArgs::current().has_flag(BusVehicle::PROFILE_FLAG);
    return *s.enabled;
}

bool BusProfile::no_collision() {
    State& s = state();
    if (!s.no_collision) s.no_collision = engine::os::UserArgs::current().has_flag(BusVehicle::NO_COLLISION_FLAG);
    return *s.no_collision;
}

void BusProfile::add(double probe_us, double speed_us, double place_us) {
    BusStepCounters& c = state().counters;
    c.probe += probe_us;
    c.speed += speed_us;
    c.place += place_us;
    ++c.advances;
}

const BusStepCounters& BusProfile::counters() { return state().counters; }

void BusProfile::zero_counters() { state().counters = BusStepCounters{}; }

void BusProfile::report_written() { ++state().reports; }

int BusProfile::reports() { return state().reports; }

void BusProfile::clear() { state() = State{}; }

}  // namespace game
