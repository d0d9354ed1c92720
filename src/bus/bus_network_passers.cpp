// Passers-by at a stop near the camera: up to two pedestrians near the front door walk to it
// and board, and now and then one steps off and walks away from the door. The pedestrians are
// the spawner's: a boarder is lent by it while it walks, and removed by it once aboard.

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/bus/bus_network.h"
#include "src/bus/bus_vehicle.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/npc/npc_base.h"
#include "src/systems/surface_height.h"

namespace game {

namespace {

glm::vec3 on_ground(glm::vec3 p) {
    p.y = static_cast<float>(SurfaceHeight::at(p.x, p.z));
    return p;
}

float flat_distance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

void BusNetwork::_on_bus_arrived(std::string_view /*stop_name*/, BusVehicle& bus) {
    engine::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    if (frozen_ || bus.part_count() == 0 || !t) return;
    const engine::Camera3D* camera = engine::Camera3D::current();
    glm::vec3 door = bus.front_door_position();
    if (!camera || glm::distance(camera->global_position(), door) > PASSENGER_RANGE) return;
    door = on_ground(door);
    PedestrianPopulation* spawner = t->service<PedestrianPopulation>(PedestrianPopulation::NODE_NAME).get();

    // Boarding: only pedestrians the spawner lends, so that it removes them itself.
    if (spawner) {
        int sent = 0;
        std::vector<NPCBase*> near;
        t->for_each_in_group<NPCBase>(NPCBase::GROUP, [&](NPCBase& npc) {
            if (static_cast<int>(near.size()) >= MAX_BOARDING || !npc.is_visible_in_tree() || npc.is_in_state("Dead")) return;
            if (flat_distance(npc.global_position(), door) <= BOARDING_RADIUS) near.push_back(&npc);
        });
        for (NPCBase* npc : near) {
            if (sent >= MAX_BOARDING || !spawner->lend(*npc)) continue;
            npc->start_route({npc->global_position(), door}, 0, 1);
            boarders_.push_back({engine::ObjectRef<engine::Node3D>(npc), engine::ObjectRef<engine::Node3D>(&bus)});
            ++sent;
        }
    }

    // Alighting: one passenger now and then, walking away from the door on its side; none while
    // the street population is staged (its placing switched off).
    if (!spawner || !spawner->auto_spawning() || rng_.next_double() >= ALIGHT_CHANCE) return;
    auto* npc = dynamic_cast<NPCBase*>(spawner->spawn_npc_at(door));
    if (!npc) return;
    // Out square to the body on the door's side, and back along the bus, never ahead of the door.
    // The first section's centre lies well behind the front door, so the way from it to the door
    // points mostly forward: a passenger sent that way, or shifted ahead along the route, stood in
    // the bus's lane in front of it (in a bend, right across its turn) and held it at the stop.
    const engine::Transform3D front = bus.part_transform(0);
    glm::vec3 out = front.basis[0];
    out.y = 0.0f;
    out = glm::length(out) > 1e-3f ? glm::normalize(out) : glm::vec3(1.0f, 0.0f, 0.0f);
    if (glm::dot(door - front.origin, out) < 0.0f) out = -out;
    const glm::vec3 along(bus.route() ? bus.route()->direction_at(bus.head_distance()) : glm::dvec3(0.0, 0.0, -1.0));
    const glm::vec3 to = on_ground(door + out * static_cast<float>(ALIGHT_OUT) +
                                   along * static_cast<float>(rng_.range(-ALIGHT_ALONG, 0.0)));
    npc->start_route({door, to}, 0, 1);
}

void BusNetwork::follow_boarders() {
    if (boarders_.empty()) return;
    engine::SceneTree* t = tree();
    PedestrianPopulation* spawner = t ? t->service<PedestrianPopulation>(PedestrianPopulation::NODE_NAME).get() : nullptr;
    std::erase_if(boarders_, [&](const Boarder& b) {
        engine::Node3D* walker = b.walker.get();
        if (!walker || walker->is_queued_for_deletion()) return true;
        const auto* bus = dynamic_cast<const BusVehicle*>(b.bus.get());
        if (bus && !bus->parked() && bus->part_count() > 0 && flat_distance(walker->global_position(), bus->front_door_position()) <= BOARDED_REACH) {
            if (spawner) spawner->remove(*walker);  // aboard
            return true;
        }
        if (!bus || bus->parked() || bus->motion.state != TramMotionState::DWELLING) {
            if (spawner) spawner->give_back(*walker);  // left behind, where it walks
            return true;
        }
        return false;
    });
}

}  // namespace game
