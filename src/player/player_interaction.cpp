#include "src/player/player_interaction.h"

#include <array>
#include <limits>

#include "engine/core/scene_tree.h"
#include "src/missions/contracts/mission_service.h"
#include "src/player/car_theft.h"
#include "src/player/player.h"
#include "src/player/player_ladder.h"
#include "src/player/vehicle_entry.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

// The busy cases, in the order they are tested.
constexpr std::array<InteractionHandler, 4> BUSY{{
    {"à bord", PlayerInteraction::ride_aboard},
    {"trajet vers une porte", PlayerInteraction::cancel_ride_walk},
    {"entrée en voiture", PlayerInteraction::cancel_car_entry},
    {"au volant", PlayerInteraction::leave_car},
}};

// The on-foot meanings, in the order they are tried.
constexpr std::array<InteractionHandler, 4> ON_FOOT{{
    {"missions", PlayerInteraction::talk_to_missions},
    {"monter à bord", PlayerInteraction::board_ride},
    {"échelle de quai", PlayerInteraction::quay_ladder},
    {"véhicules proches", PlayerInteraction::vehicles_nearby},
}};

}  // namespace

std::span<const InteractionHandler> PlayerInteraction::busy_handlers() { return BUSY; }

std::span<const InteractionHandler> PlayerInteraction::on_foot_handlers() { return ON_FOOT; }

void PlayerInteraction::dispatch(Player& player) {
    for (const InteractionHandler& h : busy_handlers()) {
        if (h.act(player)) return;
    }
    for (const InteractionHandler& h : on_foot_handlers()) {
        if (h.act(player)) return;
    }
}

bool PlayerInteraction::ride_aboard(Player& player) {
    if (!player.riding_tram()) return false;
    (void)player.ride_interact();
    return true;
}

bool PlayerInteraction::talk_to_missions(Player& player) {
    engine::SceneTree* tree = player.tree();
    MissionService* missions = tree ? tree->first_in_group<MissionService>(MissionService::GROUP) : nullptr;
    if (!missions) return false;
    const glm::dvec3 at = player.world_origin();
    return missions->try_talk({at.x, at.z});
}

bool PlayerInteraction::board_ride(Player& player) { return player.try_board(); }

bool PlayerInteraction::quay_ladder(Player& player) {
    PlayerLadder* ladder = player.ladder();
    return ladder && ladder->try_interact();
}

bool PlayerInteraction::cancel_ride_walk(Player& player) {
    if (!player.boarding()) return false;
    player._cancel_boarding();
    return true;
}

bool PlayerInteraction::cancel_car_entry(Player& player) {
    VehicleEntry* entry = player.entry();
    if (!entry || !entry->active()) return false;
    entry->cancel();
    return true;
}

bool PlayerInteraction::leave_car(Player& player) {
    if (!player.is_driving()) return false;
    VehicleEntry* entry = player.entry();
    if (!entry || !entry->begin_exit()) player.exit_vehicle();
    return true;
}

engine::Node3D* PlayerInteraction::nearest_free_drivable(const Player& player, float reach) {
    engine::SceneTree* tree = player.tree();
    if (!tree) return nullptr;
    engine::Node3D* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    const glm::vec3 at = player.global_position();
    tree->for_each_in_group<DrivableCar>(DrivableCar::GROUP, [&](DrivableCar& car) {
        auto* node = dynamic_cast<engine::Node3D*>(&car);
        if (!node || car.is_occupied()) return;
        const float d = glm::length(node->global_position() - at);
        if (d < reach && d < best_d) {
            best_d = d;
            best = node;
        }
    });
    return best;
}

bool PlayerInteraction::vehicles_nearby(Player& player) {
    if (VehicleBase* flipped = CarTheft::flipped_near(player)) {
        flipped->right_itself();
        return true;
    }
    if (engine::Node3D* vehicle = nearest_free_drivable(player)) {
        auto* car = dynamic_cast<VehicleBase*>(vehicle);
        VehicleEntry* entry = player.entry();
        if (!car || !entry || !entry->begin_enter(*car)) player.enter_vehicle(*vehicle);
        return true;
    }
    CarTheft* theft = player.theft();
    return theft && theft->try_steal();
}

}  // namespace game
