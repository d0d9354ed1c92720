/*
 * Fills a vehicle's seats with pedestrians while it is close and in view, and removes them
 * afterwards. The caller asks wanted() with the squared distance, passes the answer to update()
 * and keeps the list it returns, which is the only record of who sits in that vehicle. update()
 * calls spawn(), which goes through the rooms and has make_passant() build each person. A single
 * count shared by all vehicles enforces the limit, so a vehicle that disappears without going
 * through update() must be reported with forget_one().
 */
#include "src/bus/bus_passengers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/view_math.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {
namespace {

int& peopled_count() {
    static int n = 0;
    return n;
}

// Tests a point against the camera's view, taking fov as the vertical angle. At 90 degrees the
// half tangent is 1, so a point 10 m ahead passes up to 10 m above or below and about 23.3 m to
// either side.
bool in_view(const engine::Camera3D& camera, glm::vec3 point) {
    const engine::render::CameraSettings& s = camera.settings();
    const glm::vec3 p = camera.global_transform().inverse().xform(point);
    // The camera looks along -Z, so this rejects what is behind it or nearer than the near plane.
    if (-p.z <= s.near) return false;
    // Wide enough for any window shape the game opens.
    const float half_v = std::tan(glm::radians(s.fov) * 0.5f);
    constexpr float WIDEST_ASPECT = 21.0f / 9.0f;
    return std::abs(p.y) <= -p.z * half_v && std::abs(p.x) <= -p.z * half_v * WIDEST_ASPECT;
}

}  // namespace

int BusPassengers::peopled() { return peopled_count(); }

// Held at zero, because a vehicle may still report its departure after reset().
void BusPassengers::forget_one() { peopled_count() = std::max(peopled_count() - 1, 0); }

void BusPassengers::reset() { peopled_count() = 0; }

BusPassengers::List BusPassengers::update(const PeopledVehicle& vehicle, bool on, const List& current) {
    // Equal to "already as asked": on with a filled list, or off with an empty one. Past this
    // line, on means the list is empty and off means it is filled.
    if (on != current.empty()) return current;
    if (on) {
        if (peopled_count() >= MAX_BUSES || !vehicle.node || !vehicle.node->is_inside_tree()) return current;
        List seated = spawn(vehicle);
        // A vehicle where nobody could be seated takes up no place in the limit, and its empty
        // list lets it try again.
        if (!seated.empty()) ++peopled_count();
        return seated;
    }
    // Passengers already gone are skipped. The count drops once for the vehicle, not once per
    // passenger.
    for (const auto& ref : current) {
        if (engine::Node3D* n = ref.get()) n->queue_free();
    }
    forget_one();
    return {};
}

bool BusPassengers::wanted(const PeopledVehicle& vehicle, double d2, bool peopled_now) {
    // Two limits keep a vehicle near the edge from filling and emptying in turn. At 17 m, d2 is
    // 289: above 225, so an empty vehicle stays empty, but below 400, so a filled one keeps its
    // passengers if it is in view.
    const double limit = peopled_now ? LEAVE : NEAR;
    if (d2 > limit * limit) return false;
    const engine::Camera3D* camera = engine::Camera3D::current();
    // With no camera or no sections to test, distance alone decides.
    if (!camera || !vehicle.ride || vehicle.ride->part_count() == 0) return true;
    for (int i = 0; i < vehicle.ride->part_count(); ++i) {
        const glm::vec3 at = vehicle.ride->part_transform(i).origin + glm::vec3(0.0f, VIEW_LIFT, 0.0f);
        if (in_view(*camera, at)) return true;
    }
    return false;
}

// The same name and relation give the same seed, so a vehicle that is emptied and filled again
// draws the same crowd from the same scenes.
uint64_t BusPassengers::seed_of(const PeopledVehicle& vehicle) {
    const std::string_view name = vehicle.node ? vehicle.node->name() : std::string_view();
    return engine::stable_hash(name) ^ engine::stable_hash(vehicle.relation);
}

BusPassengers::List BusPassengers::spawn(const PeopledVehicle& vehicle) {
    List out;
    if (!vehicle.ride) return out;
    // One generator serves all the sections in turn, so changing the order of the seats or the
    // number of draws changes everyone seated after that point.
    engine::Rng rng(seed_of(vehicle));
    for (int i = 0; i < vehicle.ride->part_count(); ++i) {
        const VehicleInterior* room = vehicle.ride->interior(i);
        engine::Node3D* part = vehicle.ride->part_node(i);
        if (!room || !part) continue;
        // The driver first; a vehicle where nobody sits asks again at every check, so the
        // places are read where they are, not copied.
        const auto seat = [&](const InteriorPlace& place, bool driver) {
            if (engine::Node3D* n = make_passant(rng, *part, place, room->floor_height, driver)) out.emplace_back(n);
        };
        if (room->driver) seat(*room->driver, true);
        for (const InteriorPlace& place : room->passengers) seat(place, false);
    }
    return out;
}

PedestrianProfile BusPassengers::_profile(engine::Rng& rng, glm::vec3 /*at*/) {
    // Until the pedestrians' population tables exist, a seated passenger is any adult
    // pedestrian scene, walking, with nothing in hand.
    std::vector<std::string> adults = PedestrianScenes::scenes();
    std::erase_if(adults, [](const std::string& s) { return s.ends_with("enfant"); });
    PedestrianProfile p;
    if (adults.empty()) return p;
    // The upper bound is part of the range, hence the size minus one.
    p.scene = adults[static_cast<size_t>(rng.range_int(0, static_cast<int64_t>(adults.size()) - 1))];
    p.id = "voyageur";
    p.behaviour = "marche";
    return p;
}

engine::Node3D* BusPassengers::make_passant(engine::Rng& rng, engine::Node3D& part, const InteriorPlace& place,
                                            float floor_height, bool driver) {
    PedestrianProfile profile;
    for (int t = 0; t < PROFILE_TRIES && profile.empty(); ++t) profile = _profile(rng, part.global_position());
    if (profile.empty()) return nullptr;
    std::unique_ptr<engine::Node> made = engine::SceneRegistry::instantiate(profile.scene);
    auto* npc = dynamic_cast<NPCBase*>(made.get());
    // On a failed cast `made` still owns the node and destroys it. It is released only once the
    // cast has succeeded, and `part` takes ownership below.
    if (!npc) return nullptr;
    (void)made.release();
    npc->set_name(driver ? "Conducteur" : "Voyageur");
    // Each pedestrian gets a seed of its own, so its later draws do not disturb the shared
    // generator.
    npc->rng.seed(rng.next_u32());
    part.add(std::unique_ptr<engine::Node>(npc));
    npc->configure(profile);
    if (NpcArmPose* arms = npc->ensure_arm_pose()) {
        arms->sit_hands = driver ? HANDS_DRIVER : HANDS_SEATED;
        arms->sit_lean = driver ? LEAN_DRIVER : LEAN_SEATED;
    }
    engine::Transform3D local;
    local.basis = glm::mat3(glm::rotate(glm::mat4(1.0f), place.yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
    local.origin = {place.x, floor_height + place.height, place.z};
    // The seat is given in the section's space, with its height counted from the room's floor,
    // while sit_at takes a world transform.
    npc->sit_at(part.global_transform() * local);
    npc->remove_from_group(NPCBase::GROUP);
    npc->set_collision(0, 0);
    npc->set_process_mode(engine::ProcessMode::disabled);
    npc->set_meta(MARK, true);
    return npc;
}

}  // namespace game
