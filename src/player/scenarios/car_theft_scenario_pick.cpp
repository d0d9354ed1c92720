// The scenario "steal_car": which parked car to take, and how a car's state reads in a label.

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_body.h"
#include "src/player/scenarios/car_theft_scenario.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_sim.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// Height is ignored, so a car on a slope is ranked by its distance on the map.
float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Another record in the strip ahead of the car or beside its driver's door.
bool hemmed_in(const ParkedCar& car, const engine::Transform3D& frame, std::span<const ParkedCar> cars) {
    const engine::Transform3D to_local = frame.inverse();
    for (const ParkedCar& other : cars) {
        // Records are told apart by id, since the car itself is in the list too.
        if (other.id == car.id) continue;
        const glm::vec3 p = to_local.xform(glm::vec3(other.xform[3]));
        const bool ahead = p.z >= 0.0f && p.z <= CarTheftScenario::FRONT_LENGTH && std::abs(p.x) < CarTheftScenario::FRONT_HALF;
        const bool beside = p.x >= 0.0f && p.x <= CarTheftScenario::SIDE_WIDTH && std::abs(p.z) < CarTheftScenario::SIDE_HALF;
        if (ahead || beside) return true;
    }
    return false;
}

void append(std::string& list, const std::string& item) {
    if (!list.empty()) list += ", ";
    list += item;
}

// Within `radius` of the car: the other vehicles and the traffic's posed cars.
std::string neighbours(const VehicleBase& car, float radius) {
    std::string out;
    const glm::vec3 at = car.global_position();
    if (engine::SceneTree* tree = car.tree()) {
        tree->for_each_in_group<VehicleBase>(DrivableCar::GROUP, [&](VehicleBase& other) {
            if (&other == &car) return;
            const float d = glm::distance(other.global_position(), at);
            if (d <= radius) append(out, engine::format("%s à %.1f m", other.name().c_str(), d));
        });
    }
    if (const TrafficCars* traffic = TrafficCars::instance(); traffic && traffic->sim()) {
        const TrafficSim& sim = *traffic->sim();
        for (const int slot : sim.cars()) {
            const TrafficCar& c = sim.slot(slot);
            // Slots without a valid pose are skipped, as their position cannot be relied on.
            if (!c.pose_valid) continue;
            const float d = glm::distance(c.pos, at);
            if (d <= radius) append(out, engine::format("circulation %d à %.1f m (%.1f m/s)", c.id, d, c.v));
        }
    }
    return out.empty() ? "rien" : out;
}

}  // namespace

// Keeps the forward axis, removes from the up axis whatever leans along it, and rebuilds the side
// axis from the two, which drops scale and shear. Columns (0, 2, 0) and (0, 0, 2) give up (0, 1,
// 0), forward (0, 0, 1) and side (1, 0, 0). An axis too short to normalize is replaced by a
// default one.
engine::Transform3D CarTheftScenario::frame_of(const ParkedCar& car) {
    const glm::mat3 b(car.xform);
    const glm::vec3 z = glm::length(b[2]) > 1e-6f ? glm::normalize(b[2]) : glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec3 y = b[1] - glm::dot(b[1], z) * z;
    y = glm::length(y) > 1e-6f ? glm::normalize(y) : glm::vec3(0.0f, 1.0f, 0.0f);
    return {glm::mat3(glm::cross(y, z), y, z), glm::vec3(car.xform[3])};
}

std::optional<ParkedCar> CarTheftScenario::choose(std::span<const ParkedCar> cars, glm::vec3 player, const RayFree& free) {
    std::vector<const ParkedCar*> order;
    for (const ParkedCar& c : cars) {
        // The pointers refer into the caller's span, which must stay unchanged during the call.
        // Cars beyond SEARCH are no candidates but still count as obstacles, because hemmed_in
        // receives the full span.
        if (ground_distance(glm::vec3(c.xform[3]), player) <= SEARCH) order.push_back(&c);
    }
    // The stable sort leaves cars at equal distance in their given order, so the same input gives
    // the same choice.
    std::stable_sort(order.begin(), order.end(), [player](const ParkedCar* a, const ParkedCar* b) {
        return ground_distance(glm::vec3(a->xform[3]), player) < ground_distance(glm::vec3(b->xform[3]), player);
    });
    for (const ParkedCar* c : order) {
        const engine::Transform3D f = frame_of(*c);
        if (hemmed_in(*c, f, cars)) continue;
        // One ray along the centre line, 0.8 m up, from 2.6 m to 12 m ahead. An empty `free` skips
        // both ray tests.
        if (free && !free(f.xform({0.0f, 0.8f, 2.6f}), f.xform({0.0f, 0.8f, CLEAR_AHEAD}))) continue;
        // Runs from 1.0 m to 2.6 m out on the driver's side, across the spot 1.8 m out where the
        // player is later placed.
        if (free && !free(f.xform({1.0f, 1.0f, 0.3f}), f.xform({2.6f, 1.0f, 0.3f}))) continue;
        return *c;
    }
    return std::nullopt;
}

double CarTheftScenario::slope_percent(const VehicleBase& car) {
    // This is the sine of the slope, not its tangent: a forward y of -0.05 gives 5, and a nose 30
    // degrees down gives 50.
    return -100.0 * glm::normalize(car.global_transform().basis[2]).y;
}

std::string CarTheftScenario::contacts_text(const VehicleBase& car) {
    engine::physics::PhysicsWorld* world = car.world();
    // A missing or invalid body reads the same as a car touching nothing.
    if (!world || !world->is_valid(car.body())) return "[]";
    std::string out;
    for (const engine::physics::Contact& c : world->contacts(car.body())) {
        // The other body's user data is taken as an object id and looked up. When that yields no
        // node, the name becomes "?".
        const auto* node = dynamic_cast<const engine::Node*>(engine::Object::from_id(world->user_data(c.other)));
        append(out, node ? node->name() : std::string("?"));
    }
    return "[" + out + "]";
}

// The brake shown is the strongest among the wheels, while the engine force is their sum. Without
// a vehicle body both stay at 0, as does the number of wheels on the ground.
std::string CarTheftScenario::state_text(const VehicleBase& car) {
    float brake = 0.0f;
    float engine_force = 0.0f;
    int on_ground = 0;
    if (const engine::physics::VehicleBody* body = car.vehicle()) {
        for (int w = 0; w < body->wheel_count(); ++w) {
            brake = std::max(brake, body->brake(w));
            engine_force += body->engine_force(w);
            if (body->wheel_state(w).in_contact) ++on_ground;
        }
    }
    const glm::vec3 v = car.linear_velocity();
    return engine::format(
        "%.2f m/s, %.2f vers l'avant, vertical %.2f, rotation %.2f rad/s, frein %.0f, moteur %.0f, %d roues au sol, "
        "pente %.1f %%, contacts %s, alentour : %s",
        car.speed(), car.forward_speed(), v.y, glm::length(car.angular_velocity()), brake, engine_force, on_ground,
        slope_percent(car), contacts_text(car).c_str(), neighbours(car, AROUND).c_str());
}

}  // namespace game
