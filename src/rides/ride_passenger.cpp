/*
 * Leads one pedestrian through waiting, boarding, riding and getting out, as a state machine that
 * _process advances each frame. wait_at, board and alight store the client and their target, start
 * the first walk or fade and set the phase; the later steps follow in _process. Walks are handed
 * to the pedestrian as a one-point escape path, and an empty path is read as the walk's end. Fades
 * are timed by timer_, which is reset as each following fade starts. last_door_ remembers where
 * the car's door was, so that a client whose car disappears still has a place to stand.
 */
#include "src/rides/ride_passenger.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_fade.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {
namespace {

// A point given in the car's own frame, mirrored across its length (its x negated).
glm::vec3 mirrored(const engine::Node3D& car, glm::vec3 world) {
    const engine::Transform3D t = car.global_transform();
    // Working in the car's frame keeps the mirroring right at any heading: a local point (1.5, 0,
    // 0.3) becomes (-1.5, 0, 0.3) and is then turned back to world space.
    glm::vec3 local = t.inverse().xform(world);
    local.x = -local.x;
    return t.xform(local);
}

const DrivableCar* drivable(const engine::Node3D& car) { return dynamic_cast<const DrivableCar*>(&car); }

}  // namespace

RidePassenger::RidePassenger() : engine::Node(NODE_NAME) {}

RidePassenger::~RidePassenger() = default;

NPCBase* RidePassenger::client() const { return dynamic_cast<NPCBase*>(npc_.get()); }

glm::vec3 RidePassenger::kerb_door(const engine::Node3D& car) {
    const engine::Transform3D t = car.global_transform();
    if (const DrivableCar* d = drivable(car)) {
        const glm::vec3 exit = d->get_exit_position();
        // An exit within 1 mm of the car's origin counts as no exit, and the fallback below is
        // used: 2 m to the car's right.
        if (glm::distance(exit, t.origin) > 1e-3F) return mirrored(car, exit);
    }
    // The right of a car facing +z is its -x.
    return t.xform(glm::vec3(-static_cast<float>(DOOR_OUT_M) - 1.0F, 0.0F, 0.0F));
}

engine::Transform3D RidePassenger::passenger_seat(const engine::Node3D& car) {
    engine::Transform3D seat = car.global_transform();
    if (const DrivableCar* d = drivable(car)) {
        const glm::vec3 driver = d->get_driver_seat_position();
        // Only the origin is mirrored. The rotation stays the car's, so the client faces the way
        // the car does.
        if (glm::distance(driver, seat.origin) > 1e-3F) seat.origin = mirrored(car, driver);
    }
    return seat;
}

void RidePassenger::wait_at(NPCBase* npc, const RidePoint& point) {
    if (!npc) return;
    npc_ = engine::ObjectRef<engine::Node3D>(npc);
    point_ = point;
    set_process(true);
    const glm::vec3 at = npc->global_position();
    // Measured on the ground plane, so a difference in height alone starts no walk.
    if (glm::distance(glm::dvec2(at.x, at.z), point.xz) > ARRIVE_M) {
        walk_to(*npc, glm::vec3(point.position));
        phase_ = Phase::TO_POINT;
        return;
    }
    npc->hold("ride");
    // The client turns to face_yaw where it stands; it is not moved onto the exact point.
    npc->set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(point.face_yaw)), at});
    phase_ = Phase::WAITING;
}

void RidePassenger::board(NPCBase* npc, engine::Node3D* car) {
    if (!npc || !car) return;
    npc_ = engine::ObjectRef<engine::Node3D>(npc);
    car_ = engine::ObjectRef<engine::Node3D>(car);
    set_process(true);
    npc->set_waving(false);
    // Kept as the walk's goal, against which _process measures how far the door has moved since.
    last_door_ = kerb_door(*car);
    walk_to(*npc, last_door_);
    phase_ = Phase::TO_DOOR;
}

void RidePassenger::alight(NPCBase* npc, engine::Node3D* car, glm::dvec3 to) {
    if (!npc) return;
    npc_ = engine::ObjectRef<engine::Node3D>(npc);
    // A null car keeps the one stored when boarding, whose door is then used for getting out.
    if (car) car_ = engine::ObjectRef<engine::Node3D>(car);
    to_ = to;
    set_process(true);
    NpcFade::start_out(*npc, FADE);
    timer_ = 0.0;
    phase_ = Phase::FADE_OUT_SEAT;
}

void RidePassenger::walk_to(NPCBase& npc, glm::vec3 point) {
    // The ground is looked up from half a metre above the point, and its height replaces the
    // point's own y.
    point.y = static_cast<float>(NpcGround::height_at(point + glm::vec3(0.0F, 0.5F, 0.0F)));
    NpcEscape walk;
    walk.pts.push_back(point);
    walk.speed = WALK_SPEED;
    walk.anim = "walking";
    npc.route.clear();
    npc.escape = std::move(walk);
    npc.change_state("Escape");
}

void RidePassenger::put_on_seat(NPCBase& npc, engine::Node3D& car) {
    last_door_ = kerb_door(car);
    // The door point is also stored on the pedestrian itself while it is seated; the meta is
    // removed when it gets out.
    npc.set_meta(META_SEAT, engine::io::Json::array({last_door_.x, last_door_.y, last_door_.z}));
    npc.escape.clear();
    npc.set_collision(0, 0);
    npc.sit_at(passenger_seat(car));
}

void RidePassenger::give_back(NPCBase* npc, const glm::vec3* door) {
    // The phase and car are cleared before the client is checked, so the handler goes idle even
    // when there is no client left to return.
    phase_ = Phase::NONE;
    car_ = {};
    set_process(false);
    if (!npc || npc->is_queued_for_deletion()) return;
    npc->set_waving(false);
    // Given only for a client that had begun to get in. One still walking to the car stays where
    // it is.
    if (door) npc->set_global_position(*door);
    NPCSpawner* spawner = tree() ? tree()->first_in_group<NPCSpawner>(NPCSpawner::GROUP) : nullptr;
    if (spawner) {
        spawner->release_client(npc);
        return;
    }
    // Without a spawner the client is restored here and sent along the nearest sidewalk, if one
    // lies within SIDEWALK_M.
    restore_npc(npc);
    npc->escape.clear();
    const SidewalkSpot spot = SidewalkNetwork::nearest(npc->global_position(), static_cast<float>(SIDEWALK_M));
    if (!spot.empty()) npc->start_route(spot.pts(), spot.index, 0);
}

bool RidePassenger::player_drives_near(glm::dvec3 point) const {
    const engine::SceneTree* t = tree();
    const PlayerCharacter* p = t ? t->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    if (!p || !p->is_driving()) return false;
    const glm::dvec3 at = p->world_origin();
    return glm::distance(glm::dvec2(at.x, at.z), glm::dvec2(point.x, point.z)) <= WAVE_M;
}

void RidePassenger::_process(double delta) {
    NPCBase* npc = client();
    // A client that is gone ends the sequence without boarded or alighted being emitted.
    if (!npc || npc->is_queued_for_deletion()) {
        phase_ = Phase::NONE;
        set_process(false);
        return;
    }
    engine::Node3D* car = car_.get();
    // FADE_OUT_SEAT is left out on purpose: if the car goes then, the client can still get out at
    // last_door_.
    const bool needs_car = phase_ == Phase::TO_DOOR || phase_ == Phase::FADE_OUT_DOOR || phase_ == Phase::FADE_IN_SEAT ||
                           phase_ == Phase::SEATED;
    if (needs_car && (!car || car->is_queued_for_deletion())) {
        // The car went: out of it (at the door it was last seen at) and back to the street.
        const bool in_car = phase_ != Phase::TO_DOOR;
        give_back(npc, in_car ? &last_door_ : nullptr);
        return;
    }
    if (seated() && car) {
        // Refreshed every frame of the ride, so if the car disappears the client is put down
        // beside its latest position, not where it boarded.
        last_door_ = kerb_door(*car);
        npc->set_global_transform(passenger_seat(*car));
    }
    timer_ += delta;
    switch (phase_) {
    case Phase::TO_POINT:
        if (npc->escape.empty()) {
            npc->hold("ride");
            npc->set_global_transform({engine::Transform3D::yaw_basis(static_cast<float>(point_.face_yaw)), npc->global_position()});
            phase_ = Phase::WAITING;
        }
        break;
    case Phase::WAITING:
        // Set anew each frame, so the waving also stops when the player drives off or leaves the
        // vehicle.
        npc->set_waving(player_drives_near(point_.position));
        break;
    case Phase::TO_DOOR: {
        const glm::vec3 door = kerb_door(*car);
        const glm::vec3 at = npc->global_position();
        // A walk that ended short of the door also starts the fade, so the client does not wait
        // there for ever.
        if (glm::distance(glm::vec2(at.x, at.z), glm::vec2(door.x, door.z)) <= DOOR_M || npc->escape.empty()) {
            NpcFade::start_out(*npc, FADE);
            timer_ = 0.0;
            phase_ = Phase::FADE_OUT_DOOR;
        } else if (glm::distance(door, last_door_) > 1.0F) {
            // last_door_ is the goal of the current walk, not the door of the previous frame, so
            // slow creeping adds up: at 0.4 m a frame the third frame reaches 1.2 m and starts a
            // new walk.
            last_door_ = door;  // the car moved: after its door again
            walk_to(*npc, door);
        }
        break;
    }
    case Phase::FADE_OUT_DOOR:
        if (timer_ >= FADE) {
            // The move to the seat waits for the end of the fade-out, so the jump from door to
            // seat is not seen.
            put_on_seat(*npc, *car);
            NpcFade::start(*npc, FADE);
            timer_ = 0.0;
            phase_ = Phase::FADE_IN_SEAT;
            // Emitted after the phase has changed, so a listener that asks seated() gets true.
            boarded.emit();
        }
        break;
    case Phase::FADE_IN_SEAT:
        if (timer_ >= FADE) phase_ = Phase::SEATED;
        break;
    case Phase::FADE_OUT_SEAT:
        if (timer_ >= FADE) {
            // The door is taken where the car is now; if the car has gone, the last known point
            // serves.
            if (car) last_door_ = kerb_door(*car);
            npc->remove_meta(META_SEAT);
            npc->leave_ride(last_door_);
            NpcFade::start(*npc, FADE);
            timer_ = 0.0;
            // From here the client is on foot and no longer depends on the car.
            car_ = {};
            phase_ = Phase::FADE_IN_KERB;
        }
        break;
    case Phase::FADE_IN_KERB:
        if (timer_ >= FADE) {
            // The walk starts only once the client is fully faded in; alighted then tells
            // listeners it is out.
            walk_to(*npc, glm::vec3(to_));
            phase_ = Phase::TO_KERB;
            alighted.emit();
        }
        break;
    case Phase::TO_KERB:
        if (npc->escape.empty()) {
            const SidewalkSpot spot = SidewalkNetwork::nearest(npc->global_position(), static_cast<float>(SIDEWALK_M));
            if (!spot.empty()) npc->start_route(spot.pts(), spot.index, 0);
            // The handler goes idle whether or not a sidewalk was found. npc_ is kept, so client()
            // still returns the pedestrian while it exists.
            phase_ = Phase::NONE;
            set_process(false);
        }
        break;
    case Phase::SEATED:
    case Phase::NONE:
        break;
    }
}

}  // namespace game
