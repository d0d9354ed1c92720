/*
 * Runs crash trials as coroutines and returns named measures. Each scenario spawns the car 80 m
 * before z = 0, three of them place an obstacle near the origin, and hit() then holds the speed,
 * times the contact and collects the results. The scenario adds its own entries once hit() has
 * returned. The car is looked up again on each tick, so a run copes with a car that disappears.
 */
#include "src/vehicles/drive_impacts.h"

#include <algorithm>
#include <cmath>

#include "engine/scene3d/static_body3d.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/car_jolts.h"
#include "src/vehicles/car_math.h"
#include "src/vehicles/drive_bench.h"
#include "src/vehicles/drive_track.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

constexpr double KMH = DriveProbe::KMH;
const glm::vec3 IMPACT_START{0.0f, 0.0f, -80.0f};

// Whether the car touches any body other than the ground.
bool touches_something(const VehicleBase& car, const DriveTrack* track) {
    // With no track or no ground node the handle keeps its default value, and the loop below then
    // has no ground body to leave out.
    engine::physics::BodyHandle ground;
    if (track) {
        if (const auto* sol = dynamic_cast<const engine::StaticBody3D*>(track->find_child(DriveTrack::GROUND))) {
            ground = sol->body();
        }
    }
    for (const engine::physics::Contact& c : car.world()->contacts(car.body())) {
        if (!(c.other == ground)) return true;
    }
    return false;
}

int jolt_count(const VehicleBase* car) {
    const CarHandling* h = car ? car->handling() : nullptr;
    // A car without handling or a jolt record counts as 0, so callers can subtract two readings
    // without checking first.
    return h && h->jolts() ? h->jolts()->count() : 0;
}

}  // namespace

// The probe is taken by value, so the coroutine frame keeps it alive across suspensions; the bench
// is a reference and must outlive the run.
DriveImpacts::Result DriveImpacts::hit(DriveBench& bench, double kmh, double after, std::function<void()> probe) {
    const double target = kmh / KMH;
    VehicleBase* car = bench.car();
    if (!car) co_return DriveMeasures{};
    const double heading0 = DriveProbe::heading(*car);
    const int jolts0 = jolt_count(car);
    bool touched = false;
    // A contact_at of -1 means no contact yet. v_min starts at the requested speed, so the result
    // never exceeds it.
    double contact_at = -1, v_min = kmh, roll = 0;
    const double total = co_await bench.run(30.0, [&](double t) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        bench.drive(bench.hold(target));
        if (probe) probe();
        if (!touched && touches_something(*c, bench.track())) touched = true;
        // Passing z = 0 counts as contact too, so a run that touches nothing still starts its
        // timer. With after = 2 and contact at 6.5 s, the callback returns true from 8.5 s on.
        if (contact_at < 0 && (touched || bench.car_position().z >= 0)) contact_at = t;
        // Speeds during the run-up stop here; otherwise the standing start would become the
        // minimum.
        if (contact_at < 0) return false;
        v_min = std::min(v_min, DriveProbe::speed(*c) * KMH);
        roll = std::max(roll, DriveProbe::roll_deg(*c));
        return t - contact_at >= after;
    });
    (void)total;
    bench.release();
    const VehicleBase* c = bench.car();
    DriveMeasures m{{"touche", touched}, {"v_min", v_min}, {"roulis", roll}};
    // The key is left out when the car records no jolts, and jolts from before the run are
    // subtracted.
    if (c && c->handling() && c->handling()->jolts()) m["secousses"] = static_cast<double>(jolt_count(c) - jolts0);
    m["v_fin"] = c ? DriveProbe::speed(*c) * KMH : 0.0;
    m["cap"] = c ? car_math::rad_to_deg(DriveProbe::angle_diff(DriveProbe::heading(*c), heading0)) : 0.0;
    m["renversee"] = c && c->is_flipped();
    co_return m;
}

DriveImpacts::Result DriveImpacts::wall(DriveBench& bench, double kmh, double angle_deg) {
    co_await bench.spawn(IMPACT_START);
    const double a = car_math::deg_to_rad(angle_deg);
    if (DriveTrack* t = bench.track()) {
        // The centre moves down the road as the wall turns: 90 degrees gives z = 0.5 and no yaw,
        // 30 degrees gives about z = 13.5 and a yaw of 60 degrees.
        t->add_wall({0.0f, 0.0f, static_cast<float>(0.5 + 15.0 * std::abs(std::cos(a)))},
                    static_cast<float>(car_math::deg_to_rad(90.0 - angle_deg)));
    }
    co_return co_await hit(bench, kmh, 2.0, {});
}

DriveImpacts::Result DriveImpacts::kerb(DriveBench& bench, double kmh, double angle_deg) {
    co_await bench.spawn(IMPACT_START);
    const float yaw = static_cast<float>(car_math::deg_to_rad(90.0 - angle_deg));
    const glm::vec3 at{0.0f, 0.0f, 3.0f};
    if (DriveTrack* t = bench.track()) t->add_kerb(at, yaw);
    const glm::vec3 start = bench.car_position();
    DriveMeasures m = co_await hit(bench, kmh, 4.0, {});
    // Which side of the kerb's long axis (its local x) the car stands on, start and end.
    const glm::vec3 across = engine::Transform3D::yaw_basis(yaw)[2];
    const auto side = [&](glm::vec3 p) { return glm::dot(p - at, across) > 0; };
    // The start position was read before the run, so differing signs mean the car ended across the
    // kerb's axis.
    m["montee"] = side(start) != side(bench.car_position());
    co_return m;
}

DriveImpacts::Result DriveImpacts::parked_car(DriveBench& bench, double kmh) {
    co_await bench.spawn(IMPACT_START);
    std::unique_ptr<VehicleBase> made = VehicleFactory::create_parked("citadine", {0.5f, 0.5f, 0.5f}, Glass::CLOSED);
    made->set_position({0.5f, 0.5f, 4.0f});
    // The track takes ownership of the parked car; the reference is tested at each use because the
    // car may be gone by then.
    engine::ObjectRef<VehicleBase> other(bench.track() ? bench.track()->add(std::move(made)) : nullptr);
    double other_max = 0;
    // The probe runs on every tick with a car, before contact as well, so the maximum also covers
    // any movement while the parked car settles from its 0.5 m height.
    DriveMeasures m = co_await hit(bench, kmh, 2.0, [&] {
        if (const VehicleBase* o = other.get()) other_max = std::max(other_max, DriveProbe::speed(*o) * KMH);
    });
    m["autre_v_max"] = other_max;
    m["autre_renversee"] = other.get() && other.get()->is_flipped();
    co_return m;
}

DriveImpacts::Result DriveImpacts::parked_static(DriveBench& bench, double kmh) {
    // The parked-car layer is not in this world: the run goes on a fresh strip against
    // nothing, and what it would have shoved is reported as not measured.
    static int lane = 0;
    // The counter lasts for the whole process: the first run uses x = 40, the second x = 80, so no
    // two runs share a strip.
    ++lane;
    const float x = 40.0f * static_cast<float>(lane);
    co_await bench.spawn({x, 0.0f, -80.0f});
    DriveMeasures m = co_await hit(bench, kmh, 3.0, {});
    m["autre_v_max"] = -1.0;
    m["autre_pousse"] = -1.0;
    co_return m;
}

}  // namespace game
