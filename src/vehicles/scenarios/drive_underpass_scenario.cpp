/*
 * Puts the test car on the floor of an underpass just before the cut and pushes it along the axis
 * by setting its velocity at each physics frame, then judges the distance, height and tilt
 * recorded on the way. Positions are handled as s, the distance in metres along the record's axis,
 * which gives the matching point, direction and floor height. Traffic is held from boarding until
 * the drive is over.
 */
#include "src/vehicles/scenarios/drive_underpass_scenario.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "src/essais/scenario_launcher.h"
#include "src/systems/underpasses.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// The result points into the list given by Underpasses::all(), and is null when no record contains
// the way.
const UnderpassRecord* find_underpass() {
    for (const UnderpassRecord& u : Underpasses::all()) {
        if (std::find(u.ways.begin(), u.ways.end(), DriveUnderpassScenario::WAY) != u.ways.end()) return &u;
    }
    return nullptr;
}

// Names the nodes the car's body is in contact with, for the trace, as in "[Sol, ?]". A body whose
// user data leads to no node shows as "?", and a car without a valid body gives "[]".
std::string touched_by(const VehicleBase& car) {
    engine::physics::PhysicsWorld* world = car.world();
    if (!world || !world->is_valid(car.body())) return "[]";
    std::string out = "[";
    for (const engine::physics::Contact& c : world->contacts(car.body())) {
        const auto* node = dynamic_cast<const engine::Node*>(engine::Object::from_id(world->user_data(c.other)));
        if (out.size() > 1) out += ", ";
        out += node ? node->name() : std::string("?");
    }
    return out + "]";
}

// What the drive along the axis measured.
struct Drive {
    double best = 0.0;           // m along the axis, farthest reached
    // Starts far below any real height so that the first sample replaces it.
    double highest = -1e9;       // m above the floor within the cut, highest
    double lowest_up = 1.0;      // vertical part of the up axis, lowest
    std::vector<std::string> trace;
};

void steer_along(VehicleBase& car, const UnderpassRecord& u, double s) {
    const glm::dvec2 d = Underpasses::dir_at(u, s + DriveUnderpassScenario::AIM_AHEAD);
    // Horizontal normal of the direction. For an axis along +z it is +x, so a car 2 m off toward
    // +x has offset 2 and gets the velocity (-3, 8.5): 8.5 m/s along the axis and 3 m/s back
    // toward it.
    const glm::dvec2 side(d.y, -d.x);
    const glm::vec3 p = car.global_position();
    const double offset = glm::dot(glm::dvec2(p.x, p.z) - Underpasses::point_at(u, s), side);
    const glm::dvec2 v = d * DriveUnderpassScenario::SPEED - side * offset * DriveUnderpassScenario::STEER_BACK;
    engine::physics::PhysicsWorld* world = car.world();
    if (!world || !world->is_valid(car.body())) return;
    // The vertical speed is kept, so gravity and the slope of the floor still decide the car's
    // height.
    const float vy = world->linear_velocity(car.body()).y;
    world->set_linear_velocity(car.body(), glm::vec3(static_cast<float>(v.x), vy, static_cast<float>(v.y)));
}

// Ends at the goal, at the time limit, after a stall, or when the car disappears. The record is
// taken by reference and must outlive the task.
engine::Task<Drive> drive_through(engine::ObjectRef<VehicleBase> car, const UnderpassRecord& u, double start, double goal) {
    Drive out;
    out.best = start;
    double stalled = 0.0;
    double next_trace = 0.0;
    for (double t = 0.0; t < DriveUnderpassScenario::TIME_LIMIT && out.best < goal && car; t += 1.0 / 60.0) {
        const glm::vec3 p = car->global_position();
        const double s = Underpasses::project(u, glm::dvec2(p.x, p.z)).first;
        steer_along(*car.get(), u, s);
        const double floor = Underpasses::profile_at(u, UnderpassProfile::floor, s);
        if (s >= u.c0 && s <= u.c1) out.highest = std::max(out.highest, p.y - floor);
        out.lowest_up = std::min(out.lowest_up, static_cast<double>(car->global_transform().basis[1].y));
        // Compared with the best before it is updated. At 8.5 m/s a frame covers about 0.14 m; one
        // that gains 0.02 m or less counts as stalled, and a single better frame resets the count.
        stalled = s <= out.best + 0.02 ? stalled + 1.0 / 60.0 : 0.0;
        out.best = std::max(out.best, s);
        if (t >= next_trace) {
            next_trace += 0.5;
            out.trace.push_back(engine::format("t=%.1f s=%.0f y=%.2f fond %.2f %s", t, s, p.y, floor, touched_by(*car.get()).c_str()));
        }
        if (stalled > DriveUnderpassScenario::STALL) break;
        co_await engine::physics_frame();
    }
    co_return out;
}

}  // namespace

engine::Task<void> DriveUnderpassScenario::run(ScenarioLauncher& r) {
    DriveScenarioSetup::traffic_off(*r.tree());
    const UnderpassRecord* u = find_underpass();
    if (!r._check(u != nullptr, "passage inférieur du quai André Morice chargé")) co_return;
    engine::ObjectRef<VehicleBase> car = co_await DriveScenarioSetup::test_car(r);
    if (!r._check(static_cast<bool>(car), "joueur et citadine")) co_return;
    const glm::dvec2 size = u->rect.max - u->rect.min;
    if (!co_await r._wait_area(u->rect.center(), glm::length(size) / 2.0 + AREA_MARGIN, "passage Delrue")) co_return;
    if (!co_await DriveScenarioSetup::board(r, car)) co_return;
    r._hold_traffic(true);
    const double total = u->cum.empty() ? 0.0 : u->cum.back();
    // Both ends are clamped to the length of the axis: a cut starting at 10 m gives a start at 0
    // rather than -5.
    const double start = std::max(u->c0 - RUN_IN, 0.0);
    const double goal = std::min(u->s1 + RUN_OUT, total);
    if (!car) {
        r._hold_traffic(false);
        co_return r._fail("joueur et citadine");
    }
    const glm::dvec2 at = Underpasses::point_at(*u, start);
    const glm::dvec2 dir = Underpasses::point_at(*u, start + 1.0) - at;
    const double lift = Underpasses::profile_at(*u, UnderpassProfile::floor, start) + START_LIFT;
    car->place_at(glm::dvec3(at.x, lift, at.y), std::atan2(dir.x, dir.y));
    // The car is put down 0.8 m above the floor, so it gets a second to drop and settle before
    // being measured.
    co_await r._wait_sim(1.0);
    const Drive d = co_await drive_through(car, *u, start, goal);
    if (car && car->world() && car->world()->is_valid(car->body())) {
        // The drive sets the velocity directly, so the car would otherwise leave with its last
        // push.
        car->world()->set_linear_velocity(car->body(), glm::vec3(0.0f));
    }
    r._hold_traffic(false);
    bool ok = r._check(d.best >= goal, engine::format("la voiture traverse le passage (%.0f m sur %.0f)", d.best - start, goal - start));
    // The check stands left of && so that it is still made and reported after an earlier failure.
    ok = r._check(d.highest < ABOVE_FLOOR, engine::format("au fond du passage, pas sur la dalle (%.2f m au-dessus du fond)", d.highest)) && ok;
    ok = r._check(d.lowest_up > UPRIGHT, engine::format("voiture droite (%.2f)", d.lowest_up)) && ok;
    if (!ok) {
        for (const std::string& line : d.trace) engine::log::report("Scenario:   " + line);
    }
}

}  // namespace game
