/*
 * Fits the player's camera into a vehicle section treated as a box. The pivot and the shoulder
 * offset are placed first, since the arm's room is then measured from where they stand; a ray cast
 * backwards from the arm gives that length, and a search over small turns looks for a direction
 * with more of it. The result goes onto the spring arm as rotation and length, and decides whether
 * the character shows. Nothing is stored between frames.
 */
#include "src/player/cabin_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene3d/spring_arm3d.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/player/wall_camera.h"
#include "src/tram/ridable_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

namespace {

// Replaces the origins only, so the rotations of pivot and arm survive; a missing node is skipped.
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
    // A component near zero reaches neither face, and skipping it avoids a division by zero. From
    // o = 0.5 with d = 0.5 and hi = 1.0, t is cut to 1.0. An origin already past the face gives a
    // negative t, which cabin_arm() raises to 0.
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
    // The huge bound leaves a cut far beyond CABIN_ARM, so an open end never shortens t.
    clip(o.z, back.z, room->open_z_min ? -inf : room->z_min + WALL_GAP, room->open_z_max ? inf : room->z_max - WALL_GAP, t);
    return std::max(0.0f, t);
}

float CabinCamera::cabin_arm(const Player& player, const VehicleRider& rider, float swing) {
    const engine::SpringArm3D* arm = player.spring_arm();
    const engine::Node3D* pivot = player.camera_pivot();
    if (!arm || !pivot) return 0.0f;
    const engine::Transform3D to_section = rider.part_transform().inverse();
    const engine::Transform3D& g = pivot->global_transform();
    // The direction is built from the swing and the fixed pitch, not from the arm's present
    // rotation, so last frame's turn does not feed into this one. The yaw stands on the left to
    // turn the already pitched arm about the pivot's vertical.
    const glm::mat3 turned = engine::Transform3D::yaw_basis(swing) * WallCamera::pitch_basis(Player::ARM_PITCH);
    glm::vec3 back = to_section.basis * (g.basis * (turned * glm::vec3(0.0f, 0.0f, 1.0f)));
    const float len = glm::length(back);
    if (len < 1e-6f) return 0.0f;
    back /= len;
    return cabin_arm(rider.room(), to_section.xform(g.xform(arm->position())), back, rider.on_threshold());
}

float CabinCamera::swing_for(const Player& player, const VehicleRider& rider, float wanted) {
    float best = cabin_arm(player, rider, 0.0f);
    if (best >= wanted) return 0.0f;
    float swing = 0.0f;
    for (int i = 1; i <= SWING_STEPS; ++i) {
        for (const float side : {1.0f, -1.0f}) {
            const float s = side * static_cast<float>(i) * SWING_STEP;
            const float length = cabin_arm(player, rider, s);
            if (length >= wanted) return s;
            // A turn must gain more than 5 cm to replace the best so far, so a larger swing is not
            // taken for a trifle: after 0.50 m, 0.53 m is ignored and 0.60 m is kept.
            if (length > best + 0.05f) {
                best = length;
                swing = s;
            }
        }
    }
    return swing;
}

void CabinCamera::walk(Player& player) {
    sit(player, STANDING_PIVOT);
    if (engine::SpringArm3D* arm = player.spring_arm()) arm->set_transform({WallCamera::pitch_basis(Player::ARM_PITCH), arm->position()});
}

void CabinCamera::follow(Player& player, const VehicleRider& rider) {
    const RidableVehicle* ride = rider.vehicle();
    engine::SpringArm3D* arm = player.spring_arm();
    if (!ride || !arm) return;
    float length = 0.0f;
    float swing = 0.0f;
    if (rider.phase() == VehicleRider::Phase::SEATED) {
        if (rider.seat() == VehicleRider::FIXED_SEAT || ride->is_train()) {
            sit(player, ride->eye_height());
        } else {
            sit(player, SEATED_PIVOT);
            swing = swing_for(player, rider, MIN_VISIBLE);
            // SEATED_ARM is above MIN_VISIBLE, so this cap cannot hide a character the swing has
            // just made room for.
            length = std::min(cabin_arm(player, rider, swing), SEATED_ARM);
        }
    } else {
        stand(player);
        swing = swing_for(player, rider, MIN_VISIBLE);
        length = cabin_arm(player, rider, swing);
    }
    arm->set_transform({engine::Transform3D::yaw_basis(swing) * WallCamera::pitch_basis(Player::ARM_PITCH), arm->position()});
    arm->set_length(length);
    if (engine::Node3D* model = player.character_model()) model->set_visible(length >= MIN_VISIBLE);
}

}  // namespace game
