#include "src/player/cabin_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/spring_arm3d.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

namespace {

void place(Player& player, float height, float shoulder) {
    if (engine::Node3D* pivot = player.camera_pivot()) {
        engine::Transform3D t = pivot->transform();
        t.origin = {0.0f, height, 0.0f};
        pivot->set_transform(t);
    }
    if (engine::SpringArm3D* arm = player.spring_arm()) {
        engine::Transform3D t = arm->transform();
        t.origin = {shoulder, 0.0f, 0.0f};
        arm->set_transform(t);
    }
}

// Cuts `t` where the ray leaves the slab [lo, hi] along one axis.
void clip(float o, float d, float lo, float hi, float& t) {
    if (d > 1e-6f) t = std::min(t, (hi - o) / d);
    if (d < -1e-6f) t = std::min(t, (lo - o) / d);
}

}  // namespace

void CabinCamera::stand(Player& player) { place(player, STANDING_PIVOT, SHOULDER); }

void CabinCamera::sit(Player& player, float height) { place(player, height, 0.0f); }

float CabinCamera::cabin_arm(const VehicleInterior* room, glm::vec3 o, glm::vec3 back, bool threshold) {
    if (!room) return 0.0f;
    float t = CABIN_ARM;
    const float across = room->half_width - WALL_GAP + (threshold ? THRESHOLD_REACH : 0.0f);
    clip(o.x, back.x, -across, across, t);
    clip(o.y, back.y, room->floor_height + FLOOR_GAP, room->ceiling - WALL_GAP, t);
    // An end open onto the next section does not stop the arm.
    const float inf = 1e9f;
    clip(o.z, back.z, room->open_z_min ? -inf : room->z_min + WALL_GAP, room->open_z_max ? inf : room->z_max - WALL_GAP, t);
    return std::max(0.0f, t);
}

float CabinCamera::cabin_arm(const Player& player, const VehicleRider& rider) {
    const engine::SpringArm3D* arm = player.spring_arm();
    if (!arm) return 0.0f;
    const engine::Transform3D to_section = rider.part_transform().inverse();
    const engine::Transform3D& g = arm->global_transform();
    glm::vec3 back = to_section.basis * g.basis[2];
    const float len = glm::length(back);
    if (len < 1e-6f) return 0.0f;
    back /= len;
    return cabin_arm(rider.room(), to_section.xform(g.origin), back, rider.on_threshold());
}

void CabinCamera::follow(Player& player, const VehicleRider& rider) {
    const RidableVehicle* ride = rider.vehicle();
    engine::SpringArm3D* arm = player.spring_arm();
    if (!ride || !arm) return;
    float length = 0.0f;
    if (rider.phase() == VehicleRider::Phase::SEATED) {
        if (rider.seat() == VehicleRider::FIXED_SEAT || ride->is_train()) {
            sit(player, ride->eye_height());
        } else {
            sit(player, SEATED_PIVOT);
            length = std::min(cabin_arm(player, rider), SEATED_ARM);
        }
    } else {
        stand(player);
        length = cabin_arm(player, rider);
    }
    arm->set_length(length);
    if (engine::Node3D* model = player.character_model()) model->set_visible(length >= MIN_VISIBLE);
}

}  // namespace game
