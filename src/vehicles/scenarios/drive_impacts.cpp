#include "src/vehicles/scenarios/drive_impacts.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/static_body3d.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/parked_push.h"
#include "src/vehicles/car_handling.h"
#include "src/vehicles/car_jolts.h"
#include "src/vehicles/car_math.h"
#include "src/vehicles/scenarios/drive_bench.h"
#include "src/vehicles/scenarios/drive_track.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

constexpr double KMH = DriveProbe::KMH;
const glm::vec3 IMPACT_START{0.0f, 0.0f, -80.0f};
// A walking-pace approach starts nearer, so as to meet the obstacle well within the run.
constexpr double SLOW_KMH = 15.0;
constexpr float SLOW_START_Z = -12.0f;

glm::vec3 impact_start(double kmh, float x = 0.0f) {
    return {x, 0.0f, kmh <= SLOW_KMH ? SLOW_START_Z : IMPACT_START.z};
}
constexpr float LOOSE_REACH = 60.0f;  // m around the slot where a shoved car may be parked again
constexpr double STILL_SPEED = 0.3;   // m/s: below it a car stands still

// Whether the car touches any body other than the ground.
bool touches_something(const VehicleBase& car, const DriveTrack* track) {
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
    return h && h->jolts() ? h->jolts()->count() : 0;
}

// The record test's one parked car: model 0, grey, windows closed, upright at `slot`, turned
// by `yaw` (rad).
void give_record(ParkedCars& cars, glm::vec3 slot, float yaw) {
    ParkedCar record;
    record.xform = glm::rotate(glm::translate(glm::mat4(1.0f), slot), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    record.model = 0;
    record.color = {0.5f, 0.5f, 0.5f, 1.0f};
    cars.set_tile(DriveImpacts::TILE, {record});
}

// How far the record was moved (m): the farthest shoved car, which is freed, or a shoved car
// that came to rest early and is already back in the layer as a loose record. The layer
// forgets the test's records.
double take_back(ParkedPush* push, ParkedCars* cars, glm::vec3 slot) {
    double moved = 0;
    if (push) {
        for (const ParkedPush::Pushed& e : push->pushed()) {
            if (VehicleBase* v = e.vehicle.get()) {
                moved = std::max(moved, static_cast<double>(glm::distance(v->global_position(), slot)));
                v->queue_free();
            }
        }
        push->clear();
    }
    if (cars) {
        for (const ParkedCar& c : cars->cars_near(slot, LOOSE_REACH)) {
            moved = std::max(moved, static_cast<double>(glm::distance(glm::vec3(c.xform[3]), slot)));
        }
        cars->remove_tile(DriveImpacts::TILE);
        cars->remove_tile(ParkedCars::LOOSE_OWNER);
    }
    return moved;
}

}  // namespace

DriveImpacts::Result DriveImpacts::hit(DriveBench& bench, double kmh, double after, std::function<void()> probe) {
    const double target = kmh / KMH;
    VehicleBase* car = bench.car();
    if (!car) co_return DriveMeasures{};
    const double heading0 = DriveProbe::heading(*car);
    const int jolts0 = jolt_count(car);
    bool touched = false;
    double contact_at = -1, v_min = kmh, roll = 0;
    // The longest stand still with the accelerator pressed.
    double last_t = 0, still = 0, still_max = 0;
    bool moving = false;
    const double total = co_await bench.run(30.0, [&](double t) {
        const VehicleBase* c = bench.car();
        if (!c) return true;
        const double pedal = bench.hold(target);
        bench.drive(pedal);
        // Standing at the start is no stop: only once the car has moved.
        moving = moving || DriveProbe::speed(*c) >= STILL_SPEED;
        still = moving && pedal > 0 && DriveProbe::speed(*c) < STILL_SPEED ? still + (t - last_t) : 0.0;
        still_max = std::max(still_max, still);
        last_t = t;
        if (probe) probe();
        if (!touched && touches_something(*c, bench.track())) touched = true;
        if (contact_at < 0 && (touched || bench.car_position().z >= 0)) contact_at = t;
        if (contact_at < 0) return false;
        v_min = std::min(v_min, DriveProbe::speed(*c) * KMH);
        roll = std::max(roll, DriveProbe::roll_deg(*c));
        return t - contact_at >= after;
    });
    (void)total;
    bench.release();
    const VehicleBase* c = bench.car();
    DriveMeasures m{{"touche", touched}, {"v_min", v_min}, {"roulis", roll}, {"immobile_gaz", still_max}};
    if (c && c->handling() && c->handling()->jolts()) m["secousses"] = static_cast<double>(jolt_count(c) - jolts0);
    m["v_fin"] = c ? DriveProbe::speed(*c) * KMH : 0.0;
    m["cap"] = c ? car_math::rad_to_deg(DriveProbe::angle_diff(DriveProbe::heading(*c), heading0)) : 0.0;
    m["renversee"] = c && c->is_flipped();
    co_return m;
}

DriveImpacts::Result DriveImpacts::wall(DriveBench& bench, double kmh, double angle_deg) {
    co_await bench.spawn(impact_start(kmh));
    const double a = car_math::deg_to_rad(angle_deg);
    if (DriveTrack* t = bench.track()) {
        t->add_wall({0.0f, 0.0f, static_cast<float>(0.5 + 15.0 * std::abs(std::cos(a)))},
                    static_cast<float>(car_math::deg_to_rad(90.0 - angle_deg)));
    }
    co_return co_await hit(bench, kmh, 2.0, {});
}

DriveImpacts::Result DriveImpacts::kerb(DriveBench& bench, double kmh, double angle_deg) {
    co_await bench.spawn(impact_start(kmh));
    const float yaw = static_cast<float>(car_math::deg_to_rad(90.0 - angle_deg));
    const glm::vec3 at{0.0f, 0.0f, 3.0f};
    if (DriveTrack* t = bench.track()) t->add_kerb(at, yaw);
    const glm::vec3 start = bench.car_position();
    DriveMeasures m = co_await hit(bench, kmh, 4.0, {});
    // Which side of the kerb's long axis (its local x) the car stands on, start and end.
    const glm::vec3 across = engine::Transform3D::yaw_basis(yaw)[2];
    const auto side = [&](glm::vec3 p) { return glm::dot(p - at, across) > 0; };
    m["montee"] = side(start) != side(bench.car_position());
    co_return m;
}

DriveImpacts::Result DriveImpacts::parked_car(DriveBench& bench, double kmh) {
    co_await bench.spawn(impact_start(kmh));
    std::unique_ptr<VehicleBase> made = VehicleFactory::create_parked("citadine", {0.5f, 0.5f, 0.5f}, Glass::CLOSED);
    made->set_position({0.5f, 0.5f, 4.0f});
    engine::ObjectRef<VehicleBase> other(bench.track() ? bench.track()->add(std::move(made)) : nullptr);
    double other_max = 0;
    DriveMeasures m = co_await hit(bench, kmh, 2.0, [&] {
        if (const VehicleBase* o = other.get()) other_max = std::max(other_max, DriveProbe::speed(*o) * KMH);
    });
    m["autre_v_max"] = other_max;
    m["autre_renversee"] = other.get() && other.get()->is_flipped();
    co_return m;
}

DriveImpacts::Result DriveImpacts::parked_static(DriveBench& bench, double kmh, double angle_deg, double lateral) {
    // Each call on a strip of its own, 40 m further along x, with its own record.
    static int lane = 0;
    ++lane;
    const float x = 40.0f * static_cast<float>(lane);
    co_await bench.spawn(impact_start(kmh, x));
    engine::SceneTree* tree = bench.tree();
    if (!tree) co_return DriveMeasures{};
    const engine::ObjectRef<ParkedCars> layer(&ParkedCars::get_instance(*tree));
    // A layer made here joins the scene at the end of the frame.
    co_await engine::next_frame();
    ParkedCars* cars = layer.get();
    if (!cars || !cars->is_inside_tree()) co_return DriveMeasures{};
    const glm::vec3 base = bench.global_position();
    const glm::vec3 slot = base + glm::vec3(x + static_cast<float>(lateral), 0.0f, 4.0f);
    give_record(*cars, slot, -static_cast<float>(car_math::deg_to_rad(angle_deg)));
    cars->refresh(base + glm::vec3(x, 0.0f, 0.0f));
    const engine::ObjectRef<ParkedPush> push(&ParkedPush::attach(*cars));
    double other_max = 0;
    DriveMeasures m = co_await hit(bench, kmh, 3.0, [&] {
        const ParkedPush* p = push.get();
        if (!p) return;
        for (const ParkedPush::Pushed& e : p->pushed()) {
            if (const VehicleBase* v = e.vehicle.get()) other_max = std::max(other_max, DriveProbe::speed(*v) * KMH);
        }
    });
    m["autre_v_max"] = other_max;
    m["autre_pousse"] = take_back(push.get(), layer.get(), slot);
    co_return m;
}

}  // namespace game
