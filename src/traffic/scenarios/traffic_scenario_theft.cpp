// TrafficScenario: the player takes a car standing at a red light; its driver gets out and runs
// off, never touching the car nor passing in front of it.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/contracts/fleeing_pedestrian.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/traffic/escape_plan.h"
#include "src/traffic/scenarios/traffic_scenario.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_impacts.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// Compares ids rather than slots, since a slot may later hold another car. The theft check relies
// on it to see that the taken car has left the traffic.
bool in_sim(const TrafficSim& sim, int id) {
    for (const int slot : sim.cars()) {
        if (sim.slot(slot).id == id) return true;
    }
    return false;
}

// Half-width in x and half-length in y (the box's z). Without a box it falls back to a car 1.8 m
// wide and 4.2 m long.
glm::vec2 half_box(const VehicleBase& car) {
    const std::optional<glm::vec3> half = car.box_half_extents();
    return half ? glm::vec2(half->x, half->z) : glm::vec2(0.9F, 2.1F);
}

// Gathered frame by frame while the driver runs and judged once at the end. The infinities let the
// first sample replace them; with no sample at all, fled stays false and its check fails.
struct DriverWatch {
    float least = std::numeric_limits<float>::infinity();
    // In m ahead of the exit point along the car's axis, negative while the driver stays behind
    // it.
    float most_forward = -std::numeric_limits<float>::infinity();
    int in_front = 0;
    bool fled = false;
};

// What stands around the taken car once it has moved: the bodies within 0.4 m of its box and
// the traffic cars within 8 m, each in the car's frame (x towards the driver's side, z ahead).
std::string around(const VehicleBase& car, const TrafficCars& traffic, const engine::Transform3D& to_car) {
    std::string out;
    const glm::vec3 v = car.linear_velocity();
    out += engine::format("vitesse (%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    engine::physics::PhysicsWorld* world = car.world();
    const auto& shapes = car.body_settings().body.shapes;
    const auto box = std::find_if(shapes.begin(), shapes.end(),
                                  [](const auto& part) { return part.shape.kind == engine::physics::ShapeKind::box; });
    if (world && box != shapes.end()) {
        const engine::physics::ShapePart& part = *box;
        const engine::Transform3D xf = car.global_transform();
        engine::physics::OverlapQuery q;
        // Only x and z grow; the height is kept so that the query reaches no deeper into the road
        // under the car.
        q.shape = engine::physics::QueryShape::box(part.shape.half_extents + glm::vec3(0.4F, 0.0F, 0.4F));
        // The box part has its own offset and rotation within the body, so both are combined with
        // the car's pose to place the query in the world.
        q.pose.position = xf.xform(part.local.position);
        q.pose.rotation = glm::quat_cast(xf.basis) * part.local.rotation;
        const std::array<engine::physics::BodyHandle, 1> self{car.body()};
        q.filter.exclude = self;
        std::array<engine::physics::OverlapHit, 8> hits;
        const size_t n = world->overlap(q, hits);
        // The count is capped at the array's size, so at most eight bodies are listed. A hit that
        // resolves to no Node3D is printed as "?" with NaN coordinates.
        for (size_t i = 0; i < std::min(n, hits.size()); ++i) {
            const auto* node = dynamic_cast<const engine::Node3D*>(engine::Object::from_id(hits[i].user_data));
            const glm::vec3 at = node ? to_car.xform(node->global_position()) : glm::vec3(NAN);
            out += engine::format(" ; corps %s en (%.2f, %.2f, %.2f)", node ? node->name().c_str() : "?", at.x, at.y, at.z);
        }
    }
    if (const TrafficSim* sim = traffic.sim()) {
        for (const int slot : sim->cars()) {
            const TrafficCar& c = sim->slot(slot);
            if (glm::distance(c.pos, car.global_position()) > 8.0F) continue;
            const glm::vec3 at = to_car.xform(c.pos);
            out += engine::format(" ; voiture %d en (%.2f, %.2f, %.2f) à %.1f m/s", c.id, at.x, at.y, at.z, c.v);
        }
    }
    return out;
}

}  // namespace

// Takes the first match in the simulation's order, not the nearest one. The pointer refers to the
// simulation's own slot, so use it before the simulation runs again.
const TrafficCar* TrafficScenario::red_light_car(const TrafficSim& sim, glm::vec3 player) {
    const RoadGraph& g = sim.graph();
    const TrafficSignals& signals = sim.signals();
    for (const int slot : sim.cars()) {
        const TrafficCar& car = sim.slot(slot);
        if (!car.pose_valid || car.v > RED_SPEED || car.on_move || car.committed || car.edge < 0) continue;
        if (glm::distance(car.pos, player) > RED_NEAR) continue;
        // Skips edges without a signal phase and cars too far back: with the stop line at 80 m, a
        // car at 77 m passes (3 m) and one at 75 m does not (5 m).
        if (signals.phase_of(car.edge) < 0 || g.e_stop_at(car.edge) - car.s > RED_LINE) continue;
        if (signals.light(car.edge, sim.time()) != TrafficSignals::Light::RED) continue;
        // The red must outlast the placing of the player and the taking of the car, or the car
        // would drive off in between.
        if (signals.time_to_change(car.edge, sim.time()) <= RED_LEFT) continue;
        return &car;
    }
    return nullptr;
}

// Runs in order: find a car, place the player at its door, take it, then watch the driver. Objects
// may disappear while the coroutine is suspended, which is why the references are tested again
// after waits.
engine::Task<void> TrafficScenario::steal_at_red_light(ScenarioLauncher& r, engine::ObjectRef<TrafficCars> traffic,
                                                       engine::ObjectRef<Player> player) {
    const TrafficCar* found = nullptr;
    for (double waited = 0.0; waited < RED_SEARCH && traffic && traffic->sim() && player; waited += 1.0) {
        found = red_light_car(*traffic->sim(), player->global_position());
        if (found) break;
        r._progress("voiture arrêtée à un feu rouge");
        co_await r._wait_sim(1.0);
    }
    if (!r._check(found != nullptr, "une voiture arrêtée à un feu rouge près du joueur")) co_return;
    TrafficSim& sim = *traffic->sim();
    // Fetched again through its slot because the search returns a const pointer. No wait lies
    // between the find and this line, so the slot still holds that car.
    TrafficCar& car = sim.slot(found->slot);
    const int id = car.id;
    const glm::vec3 door = traffic->driver_door(car);
    // Horizontal direction from the car's centre out through the door; x stands in when the two
    // coincide, as a zero vector cannot be normalized.
    glm::vec3 out = door - car.pos;
    out.y = 0.0F;
    out = glm::length(out) > 1e-4F ? glm::normalize(out) : glm::vec3(1.0F, 0.0F, 0.0F);
    const glm::vec3 stand = door + out * DOOR_BEYOND + glm::vec3(0.0F, 0.3F, 0.0F);
    player->place_at(glm::dvec3(stand), std::atan2(-out.x, -out.z));
    car.v = 0.0F;
    co_await r._wait_sim(0.4);
    if (!traffic || !player) co_return r._fail("joueur ou circulation disparus");
    // Forgets any earlier driver, so that last_driver() below tells of this theft.
    traffic->clear_last_driver();

    const CarTheft* theft = player->theft();
    const std::string hint = theft ? theft->current_hint() : std::string();
    r._check(hint == CarTheft::HINT_TAKE, engine::format("indication « %s »", hint.c_str()));
    r._press_interact();
    co_await r._wait_until([player] { return player && player->is_driving(); }, 4.0);
    if (!traffic || !player || !traffic->sim()) co_return r._fail("joueur ou circulation disparus");
    engine::ObjectRef<VehicleBase> taken(dynamic_cast<VehicleBase*>(player->current_vehicle()));
    r._check(player->is_driving() && taken, "le joueur est au volant de la voiture prise");
    r._check(!in_sim(*traffic->sim(), id), "elle a quitté la circulation");

    engine::ObjectRef<engine::Node3D> driver(traffic->last_driver());
    // Infinity when there is no driver, so the message cannot show a plausible distance.
    const float from_door = driver ? glm::distance(driver->global_position(), door) : std::numeric_limits<float>::infinity();
    r._check(driver && from_door <= DRIVER_NEAR, engine::format("le conducteur est descendu (à %.1f m de la porte)", from_door));
    co_await r._capture("traffic_vol");
    if (!driver || !taken) co_return;

    // The driver watched from a witness camera, in the taken car's frame.
    const glm::vec2 half = half_box(*taken.get());
    // Frozen before the watch: the driver's track and the car's own shift are both measured from
    // where the car stood at this moment.
    const engine::Transform3D car_xf = taken->global_transform();
    float window_z = 0.25F;
    if (const auto* marker = dynamic_cast<const engine::Node3D*>(taken->find_child("DriverWindow"))) window_z = marker->position().z;
    // Origin for the forward measure: the window's z, or 0.25 m without a marker, less the
    // set-back used by the escape plan.
    const float exit_z = window_z - TrafficEscape::EXIT_BACK;
    engine::Node* scene = r.tree() ? r.tree()->current_scene() : nullptr;
    engine::ObjectRef<engine::Camera3D> witness;
    if (scene) {
        auto* cam = scene->add(std::make_unique<engine::Camera3D>());
        cam->set_name("TemoinFuite");
        // From 6 m up and 11 m behind the car, looking at a point 3 m behind its centre, where the
        // driver should run.
        cam->set_global_transform(
            engine::Transform3D::looking_at(car_xf.xform({3.0F, 6.0F, -11.0F}), car_xf.xform({0.0F, 0.5F, -3.0F})));
        cam->make_current();
        witness = engine::ObjectRef<engine::Camera3D>(cam);
    }
    const engine::Transform3D to_car = car_xf.inverse();
    DriverWatch w;
    bool moved_told = false;
    const std::array<double, 3> shots{0.1, 1.2, 2.5};
    const std::array<const char*, 3> names{"traffic_vol_sortie", "traffic_vol_fuite", "traffic_vol_fuite2"};
    size_t next_shot = 0;
    const double step = r.tree() ? r.tree()->physics_step() : 1.0 / 60.0;
    double t = 0.0;
    while (t < DRIVER_WATCH && driver && taken) {
        co_await engine::physics_frame();
        t += step;
        if (!driver) break;
        const glm::vec3 p = to_car.xform(driver->global_position());
        // Distance from the driver's origin to the box's outline, zero inside it. With half sizes
        // 0.9 and 2.1, a driver at x 1.5, z -2.9 is 0.6 and 0.8 m outside, so 1.0 m away.
        w.least = std::min(w.least, std::hypot(std::max(std::abs(p.x) - half.x, 0.0F), std::max(std::abs(p.z) - half.y, 0.0F)));
        w.most_forward = std::max(w.most_forward, p.z - exit_z);
        // Counts frames spent ahead of the nose, with a margin: for the fallback box, z above 1.9
        // m and x within 1.25 m of the axis.
        if (p.z > half.y - 0.2F && std::abs(p.x) < half.x + 0.35F) ++w.in_front;
        if (const auto* f = dynamic_cast<FleeingPedestrian*>(driver.get())) {
            if (f->current_animation() == FleeingPedestrian::FLEE_ANIMATION) w.fled = true;
        }
        // Reported once, from 5 cm on, to show what may have pushed the car; the final check
        // tolerates up to 0.3 m.
        if (!moved_told && traffic && glm::distance(taken->global_position(), car_xf.origin) > 0.05F) {
            moved_told = true;
            engine::log::report(engine::format("Scenario: la voiture prise bouge à %.2f s : %s ; conducteur en (%.2f, %.2f, %.2f)",
                                               t, around(*taken.get(), *traffic.get(), to_car).c_str(), p.x, p.y, p.z));
        }
        if (next_shot < shots.size() && t >= shots[next_shot]) co_await r._capture(names[next_shot++]);
    }
    co_await engine::frames(2);
    // The player's camera takes over before the witness is freed, so the view is not left on a
    // camera about to go.
    if (player && player->camera()) player->camera()->make_current();
    if (witness) witness->queue_free();

    // A driver who has disappeared counts as 0 m away, which fails the distance check below.
    const float away = driver ? glm::distance(driver->global_position(), door) : 0.0F;
    r._check(w.least > 0.5F, engine::format("le conducteur ne touche pas la voiture (%.2f m au plus près)", w.least));
    r._check(w.in_front == 0, "il ne passe pas devant la voiture");
    r._check(w.most_forward < 0.3F, engine::format("il ne va pas vers l'avant de la voiture (%.2f m)", w.most_forward));
    r._check(w.fled, "il s'enfuit en courant");
    r._check(away > 6.0F, engine::format("il s'est éloigné (%.1f m en 4 s)", away));
    if (!taken) co_return;
    // The transpose undoes the car's rotation, turning the world shift into side, up and ahead: a
    // car facing world x that slid 0.2 m along x gives 0.2 ahead.
    const glm::vec3 moved = glm::transpose(car_xf.basis) * (taken->global_position() - car_xf.origin);
    r._check(glm::length(moved) < 0.3F, engine::format("la voiture prise n'a pas bougé (%.2f m : %.2f côté, %.2f haut, %.2f avant)",
                                                       glm::length(moved), moved.x, moved.y, moved.z));
}

}  // namespace game
