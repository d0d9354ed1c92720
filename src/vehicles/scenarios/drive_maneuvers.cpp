/*
 * Drives the bench car through standard handling tests and returns named measurements without
 * judging them. Each manoeuvre spawns a car, usually brings it to speed with reach, then passes
 * bench.run a step function that steers, samples and returns true to stop early. Inputs set before
 * a run stay applied during it, while a held speed needs bench.drive again at each step. The step
 * functions fetch the car from the bench anew, since it may disappear between steps. A time of -1
 * means the threshold was not met.
 */
#include "src/vehicles/scenarios/drive_maneuvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/vehicles/car_math.h"
#include "src/vehicles/scenarios/drive_bench.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double KMH = DriveProbe::KMH;
constexpr double PI = 3.14159265358979323846;
// Cars travel towards +z, so starting far back leaves room for long runs at speed.
const glm::vec3 FAR_START{0.0f, 0.0f, -2800.0f};

// A missing car reads as 0 km/h, so final speeds can be taken without a test of their own.
double kmh(const VehicleBase* car) { return car ? DriveProbe::speed(*car) * KMH : 0.0; }
double deg(double rad) { return car_math::rad_to_deg(rad); }

}  // namespace

DriveManeuvers::Result DriveManeuvers::acceleration(DriveBench& bench) {
    co_await bench.spawn(FAR_START);
    double t50 = -1, t100 = -1, nose_up = 0;
    bench.drive(1.0);
    co_await bench.run(20.0, [&](double t) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        const double v = kmh(c);
        if (t50 < 0 && v >= 50) t50 = t;
        if (t100 < 0 && v >= 100) t100 = t;
        // Pitch is positive nose down, as braking uses it, so the sign is turned to measure the
        // nose rising; starting from 0 keeps the result from going negative.
        nose_up = std::max(nose_up, -DriveProbe::pitch_deg(*c));
        return false;
    });
    bench.release();
    co_return DriveMeasures{{"t_0_50", t50}, {"t_0_100", t100}, {"cabrage", nose_up}, {"v_20s", kmh(bench.car())}};
}

DriveManeuvers::Result DriveManeuvers::braking(DriveBench& bench, double speed_kmh) {
    co_await bench.spawn(FAR_START);
    co_await bench.reach(speed_kmh / KMH);
    VehicleBase* car = bench.car();
    if (!car) co_return DriveMeasures{};
    const glm::vec3 from = bench.car_position();
    const double heading0 = DriveProbe::heading(*car);
    double dive = 0;
    const double stop = co_await bench.run(15.0, [&](double) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        const double v = DriveProbe::speed(*c);
        // Above 1.5 m/s (5.4 km/h) the brake pedal does the work. Below that the handbrake takes
        // over, because the same pedal drives the car backwards from a standstill, as reversing
        // shows.
        if (v > 1.5) {
            bench.drive(0.0, 1.0);
        } else {
            bench.drive(0.0, 0.0, 0.0, true);
        }
        dive = std::max(dive, DriveProbe::pitch_deg(*c));
        return v < 0.3;
    });
    bench.release();
    const glm::vec3 to = bench.car_position();
    const double turned = bench.car() ? deg(DriveProbe::angle_diff(DriveProbe::heading(*bench.car()), heading0)) : 0.0;
    co_return DriveMeasures{{"temps", stop},
                            {"distance", std::hypot(to.x - from.x, to.z - from.z)},
                            {"plongee", dive},
                            {"ecart_cap", turned}};
}

DriveManeuvers::Result DriveManeuvers::coasting(DriveBench& bench, double speed_kmh) {
    co_await bench.spawn(FAR_START);
    co_await bench.reach(speed_kmh / KMH);
    bench.release();
    double v3 = -1;
    co_await bench.run(6.0, [&](double t) {
        // The first step at or after 3 s is kept; later steps leave it alone.
        if (v3 < 0 && t >= 3.0) v3 = kmh(bench.car());
        return false;
    });
    co_return DriveMeasures{{"v_3s", v3}, {"v_6s", kmh(bench.car())}};
}

DriveManeuvers::Result DriveManeuvers::reversing(DriveBench& bench) {
    co_await bench.spawn();
    double t15 = -1;
    bench.drive(0.0, 1.0);
    co_await bench.run(5.0, [&](double t) {
        const VehicleBase* c = bench.car();
        if (c && t15 < 0 && -DriveProbe::forward_speed(*c) * KMH >= 15) t15 = t;
        return false;
    });
    // Read before the controls are released; forward speed is negative in reverse, hence the sign
    // change.
    const double back = bench.car() ? -DriveProbe::forward_speed(*bench.car()) * KMH : 0.0;
    bench.release();
    co_return DriveMeasures{{"t_15", t15}, {"v_5s", back}};
}

DriveManeuvers::Result DriveManeuvers::circle(DriveBench& bench, double speed_kmh, double steer) {
    co_await bench.spawn();
    const double target = speed_kmh / KMH;
    co_await bench.reach(target);
    double sum_v = 0, sum_yaw = 0, sum_slip = 0, sum_roll = 0;
    int n = 0;
    co_await bench.run(8.0, [&](double t) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        bench.drive(bench.hold(target), 0.0, steer);
        // The first 5 s let the car settle into the turn, so the averages cover about the last 3
        // s.
        if (t >= 5.0) {
            sum_v += DriveProbe::speed(*c);
            sum_yaw += std::abs(DriveProbe::yaw_rate(*c));
            sum_slip += DriveProbe::slip_deg(*c);
            sum_roll += DriveProbe::roll_deg(*c);
            ++n;
        }
        return false;
    });
    bench.release();
    // With no samples the factor is 0 and the averages come out as 0 instead of dividing by zero.
    const double k = n > 0 ? 1.0 / n : 0.0;
    const double v = sum_v * k, yaw = sum_yaw * k;
    const bool flipped = bench.car() && bench.car()->is_flipped();
    // Radius is speed over yaw rate and lateral acceleration is their product: 10 m/s at 0.5 rad/s
    // gives 20 m and about 0.51 g. The floor on the yaw rate avoids a division by zero when the
    // car runs straight.
    co_return DriveMeasures{{"vitesse", v * KMH},        {"rayon", v / std::max(yaw, 0.001)},
                            {"g_lateral", v * yaw / 9.81}, {"derive", sum_slip * k},
                            {"roulis", sum_roll * k},      {"renversee", flipped}};
}

DriveManeuvers::Result DriveManeuvers::step_steer(DriveBench& bench, double speed_kmh, double steer) {
    co_await bench.spawn();
    const double target = speed_kmh / KMH;
    co_await bench.reach(target);
    std::vector<double> rates;
    co_await bench.run(3.0, [&](double) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        bench.drive(bench.hold(target), 0.0, steer);
        rates.push_back(deg(DriveProbe::yaw_rate(*c)));
        return false;
    });
    bench.release();
    double mean = 0;
    // The steady yaw rate is the mean of the last 60 samples, or of all of them if there are
    // fewer, which also keeps the unsigned start index from wrapping below zero.
    const size_t last = std::min<size_t>(60, rates.size());
    for (size_t i = rates.size() - last; i < rates.size(); ++i) mean += rates[i];
    mean = last > 0 ? mean / static_cast<double>(last) : 0.0;
    double t63 = -1, peak = 0;
    for (size_t i = 0; i < rates.size(); ++i) {
        // Time to reach 63 % of the steady rate, the usual measure of a first-order response. For
        // a steady 20 deg/s the threshold is 12.6; if sample 15 is the first to reach it and dt is
        // 0.01 s, the result is 0.15 s.
        if (t63 < 0 && std::abs(rates[i]) >= 0.63 * std::abs(mean)) t63 = static_cast<double>(i) * bench.dt();
        peak = std::max(peak, std::abs(rates[i]));
    }
    // The overshoot is a ratio: a peak of 25 over a steady 20 deg/s gives 1.25, and 1.0 means no
    // overshoot.
    co_return DriveMeasures{{"lacet", mean}, {"t_63", t63}, {"depassement", peak / std::max(std::abs(mean), 0.0001)}};
}

// A sine of 1.5 m amplitude and 36 m wavelength: x is +1.5 at d = 9 and -1.5 at d = 27. The 144 m
// hold four full waves, so the line meets the straight at x = 0 at both ends.
double DriveManeuvers::slalom_x(double d) { return d > 0 && d < 144.0 ? 1.5 * std::sin(PI * d / 18.0) : 0.0; }

DriveManeuvers::Result DriveManeuvers::slalom(DriveBench& bench, double speed_kmh) {
    co_await bench.spawn({0.0f, 0.0f, -400.0f});
    const double target = speed_kmh / KMH;
    co_await bench.reach(target);
    // The weave starts 10 m beyond where the car reached its speed, giving the steering a short
    // lead-in.
    const double z0 = bench.car_position().z + 10.0;
    double worst = 0, slip = 0, v_min = 1e9;
    bool flipped = false;
    co_await bench.run(60.0, [&](double) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        const glm::vec3 p = bench.car_position();
        const double speed = DriveProbe::speed(*c);
        // The aim point moves out with speed: 7.5 m at 60 km/h. Below about 48 km/h the 6 m floor
        // holds, as a very near point would make the steering twitch.
        const double ahead = std::max(6.0, 0.45 * speed);
        const double aim_z = p.z + ahead;
        const double aim_x = slalom_x(aim_z - z0);
        // Heading 0 lies along +z and grows towards +x, hence x before z in atan2.
        const double wanted = std::atan2(aim_x - p.x, ahead);
        const double error = DriveProbe::angle_diff(wanted, DriveProbe::heading(*c));
        // A heading error of 0.25 rad (about 14 degrees) already gives full lock.
        bench.drive(bench.hold(target), 0.0, std::clamp(4.0 * error, -1.0, 1.0));
        if (p.z > z0) {
            worst = std::max(worst, std::abs(p.x - slalom_x(p.z - z0)));
            slip = std::max(slip, DriveProbe::slip_deg(*c));
            v_min = std::min(v_min, speed * KMH);
        }
        flipped = c->is_flipped();
        return p.z > z0 + 144.0 || flipped;
    });
    bench.release();
    // If the car never got past z0, v_min still holds its huge starting value and is reported as
    // -1.
    co_return DriveMeasures{{"ecart", worst}, {"derive", slip}, {"v_min", v_min > 1e8 ? -1.0 : v_min}, {"renversee", flipped}};
}

DriveManeuvers::Result DriveManeuvers::handbrake_turn(DriveBench& bench, double speed_kmh) {
    co_await bench.spawn();
    co_await bench.reach(speed_kmh / KMH);
    VehicleBase* car = bench.car();
    if (!car) co_return DriveMeasures{};
    const double heading0 = DriveProbe::heading(*car);
    double slip = 0;
    bench.drive(0.0, 0.0, 1.0, true);
    co_await bench.run(1.2, [&](double) {
        if (const VehicleBase* c = bench.car()) slip = std::max(slip, DriveProbe::slip_deg(*c));
        return false;
    });
    const double turned = bench.car() ? deg(DriveProbe::angle_diff(DriveProbe::heading(*bench.car()), heading0)) : 0.0;
    // Taken before the accelerator goes down, so v_fin is the speed at the end of the handbrake
    // phase, not of the whole manoeuvre.
    const double v_end = kmh(bench.car());
    double back = -1;
    bench.drive(1.0);
    co_await bench.run(3.0, [&](double t) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        const double s = DriveProbe::slip_deg(*c);
        slip = std::max(slip, s);
        // Counted from the moment the accelerator is pressed: the first time the slip falls below
        // 8 degrees. The slip may grow again later without changing it.
        if (back < 0 && s < 8.0) back = t;
        return false;
    });
    bench.release();
    const bool flipped = bench.car() && bench.car()->is_flipped();
    co_return DriveMeasures{{"derive", slip}, {"cap", turned}, {"v_fin", v_end}, {"retour", back}, {"renversee", flipped}};
}

DriveManeuvers::Result DriveManeuvers::lift_off(DriveBench& bench, double speed_kmh) {
    co_await bench.spawn();
    const double target = speed_kmh / KMH;
    co_await bench.reach(target);
    co_await bench.run(5.0, [&](double) {
        bench.drive(bench.hold(target), 0.0, 0.6);
        return false;
    });
    const double before = bench.car() ? DriveProbe::slip_deg(*bench.car()) : 0.0;
    double after = 0;
    // Steer stays at 0.6 and only the accelerator is lifted, so a rise from derive_avant to
    // derive_apres comes from lifting off. The first is a single reading, the second a peak over 2
    // s.
    bench.drive(0.0, 0.0, 0.6);
    co_await bench.run(2.0, [&](double) {
        if (const VehicleBase* c = bench.car()) after = std::max(after, DriveProbe::slip_deg(*c));
        return false;
    });
    bench.release();
    co_return DriveMeasures{{"derive_avant", before}, {"derive_apres", after}};
}

DriveManeuvers::Result DriveManeuvers::cross_slope(DriveBench& bench, double percent) {
    // A slope in percent is rise over run, so 10 % becomes atan(0.1), about 5.7 degrees.
    const float tilt = static_cast<float>(std::atan(percent / 100.0));
    co_await bench.spawn({}, 0.0f, tilt);
    VehicleBase* car = bench.car();
    if (!car) co_return DriveMeasures{};
    const glm::vec3 from = bench.car_position();
    const double heading0 = DriveProbe::heading(*car);
    // No steering is given, so the sideways drift and heading change come from the slope; ecart
    // keeps its sign to show which way the car went.
    bench.drive(1.0);
    co_await bench.run(6.0, [](double) { return false; });
    bench.release();
    const glm::vec3 to = bench.car_position();
    const double turned = bench.car() ? deg(DriveProbe::angle_diff(DriveProbe::heading(*bench.car()), heading0)) : 0.0;
    co_return DriveMeasures{{"ecart", to.x - from.x}, {"distance", to.z - from.z}, {"cap", turned}};
}

}  // namespace game

