// TrafficCars: cars struck by the player's car or taken at a stop become real drivable cars;
// the driver of a taken car runs off.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/traffic/escape_plan.h"
#include "src/traffic/parked_cars.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_impacts.h"
#include "src/traffic/traffic_routed_sim.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_factory.h"

namespace game {

namespace {

constexpr float PROMOTE_LIFT = 0.05f;           // m along the car's up axis
constexpr float NO_WINDOW_Z = 0.25f;            // m, a car without a "DriverWindow" marker
constexpr engine::physics::LayerMask DRIVER_BLOCKERS = 1 | 4;  // the world and the pedestrians

// The car's transform made orthonormal (heading kept), raised by `lift` along its up axis.
engine::Transform3D upright(const glm::mat4& m, float lift) {
    // The forward axis keeps its direction, the up axis loses its part along forward, and the side
    // axis comes from their cross product, so scale and shear in the matrix do not reach the
    // physics body. An up axis that vanishes in the process is replaced by the world's up. The
    // forward column must not be zero, since it is normalised without a test.
    engine::Transform3D t;
    const glm::mat3 b(m);
    const glm::vec3 z = glm::normalize(b[2]);
    glm::vec3 y = b[1] - glm::dot(b[1], z) * z;
    y = glm::length(y) > 1e-6f ? glm::normalize(y) : glm::vec3(0.0f, 1.0f, 0.0f);
    t.basis = glm::mat3(glm::cross(y, z), y, z);
    t.origin = glm::vec3(m[3]) + y * lift;
    return t;
}

}  // namespace

TrafficImpacts::SizeOf TrafficCars::size_of() const {
    // The returned function holds this object's pointer, so it must not outlive the node.
    return [this](int model) { return box_size(model); };
}

bool TrafficCars::pinned(const TrafficCar& car) const {
    // Pins exist only in a routed simulation; with another kind, or with none, the cast gives null
    // and the car counts as not pinned.
    const auto* routed = dynamic_cast<const TrafficRoutedSim*>(sim_.get());
    return routed && routed->is_pinned(car);
}

glm::vec3 TrafficCars::driver_door(const TrafficCar& car) const {
    return TrafficImpacts::driver_door(car, box_size(car.model));
}

TrafficCar* TrafficCars::takeable_near(glm::vec3 pos, float reach) {
    if (!sim_ || !enabled_) return nullptr;
    // The result points at a record inside the simulation and goes stale once promote() or take()
    // has removed that car.
    return TrafficImpacts::takeable(*sim_, size_of(), [this](const TrafficCar& c) { return pinned(c); }, pos, reach);
}

engine::Node3D* TrafficCars::last_driver() const { return last_driver_.get(); }

// Swaps a simulated car for a real vehicle in the same place. The caller's reference must not be
// used afterwards, even when null is returned, because the record is removed on that path too.
VehicleBase* TrafficCars::promote(TrafficCar& car, Glass window) {
    if (!sim_) return nullptr;
    // The index is clamped because it selects an entry of MODELS below; a negative model becomes 0
    // and one past the end becomes the last.
    const int model = std::clamp(car.model, 0, static_cast<int>(ParkedCars::MODELS.size()) - 1);
    const glm::vec4 color(car.color, window == Glass::OPEN ? 0.0f : 1.0f);
    // The id, pose and paint are read before remove_car(), after which the record no longer
    // belongs to this car.
    const int id = car.id;
    const engine::Transform3D place = upright(car.xform, PROMOTE_LIFT);
    std::unique_ptr<VehicleBase> vehicle = VehicleFactory::create_parked(ParkedCars::MODELS[model], car.color, window);
    // The record leaves the simulation and its body goes back to the pool in the same call,
    // whether or not a car could be made in its place.
    if (bodies_) bodies_->release(id);
    sim_->remove_car(car);
    if (!vehicle) {
        engine::log::warning("TrafficCars", engine::format("voiture %d non créée (modèle %s)", id, ParkedCars::MODELS[model]));
        return nullptr;
    }
    vehicle->set_name(engine::format("VoitureCirculation_%d", id));
    vehicle->set_transform(place);
    vehicle->set_spawn(place.origin, place.yaw());
    // The plain pointer is kept because each branch below moves the ownership away and leaves the
    // unique_ptr empty.
    VehicleBase* out = vehicle.get();
    ParkedCars* parked = ParkedCars::current();
    // The parked cars' layer takes the vehicle first if it is in the tree, then this node's
    // parent, and this node only as a last resort.
    if (parked && parked->is_inside_tree()) {
        parked->adopt(std::move(vehicle), model, color);
    } else if (engine::Node* city = parent()) {
        city->add_child(std::move(vehicle));
    } else {
        add_child(std::move(vehicle));
    }
    return out;
}

VehicleBase* TrafficCars::take(TrafficCar& car) {
    // Pose and size are copied now because promote() removes the record. The pose is not lifted,
    // so the escape is planned from where the car stood in traffic.
    const engine::Transform3D noted = upright(car.xform, 0.0f);
    const glm::vec3 size = box_size(car.model);
    VehicleBase* taken = promote(car, Glass::OPEN);
    if (taken) driver_leaves(*taken, noted, size);
    return taken;
}

// Plans the run from the driver's door and only then spawns somebody to run it. Each early return
// leaves the taken car as it is, simply without a fleeing driver.
void TrafficCars::driver_leaves(VehicleBase& taken, const engine::Transform3D& xf, glm::vec3 size) {
    engine::SceneTree* t = tree();
    auto* spawner = t ? dynamic_cast<DriverSpawner*>(t->registered(DriverSpawner::NODE_NAME)) : nullptr;
    if (!spawner) return;
    float window_z = NO_WINDOW_Z;
    if (const auto* marker = dynamic_cast<const engine::Node3D*>(taken.find_child("DriverWindow"))) window_z = marker->position().z;
    engine::physics::PhysicsWorld* world = taken.world();
    // The taken car and the player both stand close to the door and would make its surroundings
    // look blocked, so their bodies are left out of the overlap test. Only the first `skipped`
    // entries are filled and passed on.
    std::array<engine::physics::BodyHandle, 2> skip{taken.body(), {}};
    size_t skipped = 1;
    if (const auto* player = t ? t->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr) {
        if (const engine::physics::BodyHandle body = player->body_handle(); !body.is_null()) skip[skipped++] = body;
    }
    // It captures locals by reference and so is valid only within this call. Without a physics
    // world nothing counts as blocked.
    const TrafficEscape::Blocked blocked = [&](glm::vec3 p) {
        if (!world) return false;
        engine::physics::OverlapQuery q;
        q.shape = engine::physics::QueryShape::capsule(TrafficImpacts::DRIVER_RADIUS, TrafficImpacts::DRIVER_HEIGHT);
        q.pose.position = p + glm::vec3(0.0f, TrafficImpacts::DRIVER_LIFT, 0.0f);
        q.filter.mask = DRIVER_BLOCKERS;
        q.filter.exclude = std::span<const engine::physics::BodyHandle>(skip.data(), skipped);
        // One slot is enough, since the only question is whether anything overlaps.
        std::array<engine::physics::OverlapHit, 1> hit;
        return world->overlap(q, hit) > 0;
    };
    // Every parked car, with a body or not: the run is laid once and may lead out of the range
    // the bodies are kept in.
    const TrafficEscape::ObstaclesNear parked_near = [](glm::vec3 centre, float radius) {
        std::vector<EscapeObstacle> out;
        const ParkedCars* layer = ParkedCars::current();
        if (!layer) return out;
        for (const ParkedCar& car : layer->cars_near(centre, radius)) {
            const glm::vec3 box = layer->box_size(car.model);
            const glm::vec3 along(car.xform[2]);
            // Obstacles are flat rectangles given by centre, heading and half sizes: a box 1.8 m
            // wide and 4.2 m long goes in as 0.9 and 2.1.
            out.push_back({{car.xform[3].x, car.xform[3].z}, {along.x, along.z}, box.x * 0.5f, box.z * 0.5f});
        }
        return out;
    };
    const EscapePlan plan = TrafficEscape::escape_plan(xf, size, window_z, blocked, &SidewalkNetwork::lines_near, parked_near);
    if (plan.pts.empty()) return;
    FleeingPedestrian* driver = spawner->spawn_driver(plan.pts.front());
    if (!driver) return;
    engine::Node3D& node = driver->flee_node();
    last_driver_ = engine::ObjectRef<engine::Node3D>(&node);
    if (plan.pts.size() > 1) {
        const glm::vec3 leg = plan.pts[1] - plan.pts[0];
        engine::Transform3D face = node.global_transform();
        // The half turn makes the node's -Z axis look along the first leg: a leg towards +Z gives
        // atan2(0, 1) = 0, hence a yaw of pi. A plan with a single point has no leg, and the
        // spawner's orientation stays.
        face.basis = engine::Transform3D::yaw_basis(std::atan2(leg.x, leg.z) + 3.14159265f);
        node.set_global_transform(face);
    }
    driver->run_away(plan.pts, plan.then, plan.guard);
}

// Only a car driven by the player can knock traffic out of the simulation. At most one struck car
// is promoted per tick; its window stays closed and no driver gets out.
void TrafficCars::impact_check() {
    engine::SceneTree* t = tree();
    if (!t || !sim_) return;
    const auto* player = dynamic_cast<const PlayerCharacter*>(t->first_in_group<engine::Node3D>(PlayerCharacter::GROUP));
    if (!player || !player->is_driving()) return;
    auto* car = dynamic_cast<VehicleBase*>(player->current_vehicle());
    if (!car) return;
    TrafficCar* hit = TrafficImpacts::struck(*sim_, size_of(), car->global_position(), car->linear_velocity());
    if (!hit) return;
    // Read before promote() removes the record, then handed to the new body so that the struck car
    // keeps its motion instead of stopping dead.
    const glm::vec3 velocity = TrafficImpacts::velocity_of(*hit);
    VehicleBase* promoted = promote(*hit, Glass::CLOSED);
    if (promoted && promoted->world() && promoted->world()->is_valid(promoted->body())) promoted->world()->set_linear_velocity(promoted->body(), velocity);
}

}  // namespace game
