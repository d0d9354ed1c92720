/*
 * Pushes a car at walking pace into a pedestrian, then takes the same car over two bridges. run()
 * has to board the car before anything else is changed, so a failed boarding returns with the
 * kerbs untouched. Kerb collision is off for both parts and is restored at the end, while traffic
 * is held for the crossings only. The car is held by reference and tested again after the waits,
 * as it may disappear during one.
 */
#include "src/vehicles/scenarios/drive_bridge_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/collision_shape3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/bridge_crossing.h"
#include "src/npc/npc_base.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

struct Bridge {
    const char* qid;
    const char* name;
};
constexpr std::array<Bridge, 2> BRIDGES{Bridge{"Q3396452", "Pont Anne-de-Bretagne"}, Bridge{"Q3396561", "Pont Haudaudine"}};

glm::dvec2 forward_of(const VehicleBase& car) {
    const glm::vec3 z = car.global_transform().basis[2];
    const glm::dvec2 f(z.x, z.z);
    // A car pointing straight up or down has no heading on the ground; +z is used rather than
    // normalizing a zero vector.
    return glm::length(f) > 1e-6 ? glm::normalize(f) : glm::dvec2(0.0, 1.0);
}

double off_line(glm::vec3 p, glm::dvec2 origin, glm::dvec2 fwd) {
    const glm::dvec2 rel = glm::dvec2(p.x, p.z) - origin;
    // The 2D cross product gives the distance to the line only if `fwd` has unit length. With
    // origin (0, 0) and fwd (0, 1), a point at x 0.8, z 5 is 0.8 m off; the side is lost with the
    // sign.
    return std::abs(rel.x * fwd.y - rel.y * fwd.x);
}

void set_ground_velocity(VehicleBase& car, glm::dvec2 v) {
    engine::physics::PhysicsWorld* world = car.world();
    if (!world || !world->is_valid(car.body())) return;
    const glm::vec3 now = world->linear_velocity(car.body());
    // The vertical speed is kept so that gravity and the suspension still act on the car.
    world->set_linear_velocity(car.body(), glm::vec3(static_cast<float>(v.x), now.y, static_cast<float>(v.y)));
}

// The car at walking pace into a pedestrian who stands on its line, free to step aside.
engine::Task<void> nudge(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car) {
    const glm::dvec2 fwd = forward_of(*car.get());
    const glm::vec3 start = car->global_position();
    const glm::dvec2 origin(start.x, start.z);
    const glm::dvec2 ahead = origin + fwd * DriveBridgeScenario::NUDGE_AHEAD;
    const glm::vec3 probe(static_cast<float>(ahead.x), start.y + 2.0f, static_cast<float>(ahead.y));
    const glm::vec3 at(probe.x, static_cast<float>(ScenarioLauncher::_drawn_ground(probe) + 0.05), probe.z);
    engine::ObjectRef<NPCBase> npc(PedestrianScenes::spawn_facing(*r.tree(), at, start));
    if (!npc) co_return r._fail("passant introuvable");
    npc->set_idle_time(120.0, 120.0);
    // Taken before the car moves, as the reference for the final check.
    const double before = off_line(npc->global_position(), origin, fwd);
    co_await r._wait_sim(0.5);
    for (double t = 0.0; t < DriveBridgeScenario::NUDGE_TIME && car; t += 1.0 / 60.0) {
        // Set again on each tick, otherwise contact and friction would slow the car and the pace
        // would not hold.
        set_ground_velocity(*car.get(), fwd * DriveBridgeScenario::NUDGE_SPEED);
        co_await engine::physics_frame();
    }
    if (!car) co_return r._fail("joueur ou citadine introuvable");
    set_ground_velocity(*car.get(), {0.0, 0.0});
    const glm::vec3 end = car->global_position();
    // Progress is measured along the starting heading, so sideways drift adds nothing.
    const double moved = glm::dot(glm::dvec2(end.x, end.z) - origin, fwd);
    // The height of the car's up axis: 1 when level, 0 on its side, negative on its roof.
    const double up = car->global_transform().basis[1].y;
    r._check(moved > DriveBridgeScenario::NUDGE_PAST && up > DriveBridgeScenario::NUDGE_UPRIGHT,
             engine::format("voiture au pas : passe le passant (%.1f m, droite)", moved));
    const double after = npc ? off_line(npc->global_position(), origin, fwd) : 0.0;
    // The pedestrian must end farther from the line than at the start as well as beyond the fixed
    // margin: one who began 0.3 m off cannot pass by staying there. A vanished pedestrian fails
    // before its state is read.
    r._check(npc && !npc->is_in_state("Dead") && after > std::max(before, DriveBridgeScenario::NUDGE_CLEAR),
             engine::format("passant écarté par une voiture au pas (%.1f m de la ligne)", after));
    if (npc) npc->queue_free();
}

}  // namespace

engine::Task<void> DriveBridgeScenario::run(ScenarioLauncher& r) {
    DriveScenarioSetup::traffic_off(*r.tree());
    engine::ObjectRef<VehicleBase> car = co_await DriveScenarioSetup::test_car(r);
    if (!car) co_return r._fail("joueur ou citadine introuvable");
    co_await r._wait_sim(1.0);
    if (!co_await DriveScenarioSetup::board(r, car)) co_return;
    // The shapes stay listed in the launcher until the loop at the end enables them again.
    r._kerbs_off = r._set_kerb_collision(false);
    co_await nudge(r, car);
    r._hold_traffic(true);
    for (const Bridge& b : BRIDGES) {
        // No crossing can start without the car, but the clean-up below still has to run.
        if (!car) break;
        co_await BridgeCrossing::cross(r, *car.get(), b.qid, b.name);
    }
    r._hold_traffic(false);
    for (const auto& shape : r._kerbs_off) {
        // A shape may have been freed during the crossings.
        if (shape) shape->set_disabled(false);
    }
    r._kerbs_off.clear();
}

}  // namespace game
