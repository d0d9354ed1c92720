#include "src/ui/speedometer.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "src/player/contracts/player_character.h"
#include "src/vehicles/vehicle_audio.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

double SpeedometerMath::signed_kmh(glm::vec3 velocity, const glm::mat3& basis) {
    const double kmh = glm::length(velocity) * 3.6;
    const glm::vec3 fwd = basis[2];
    return glm::dot(velocity, fwd) < 0.0f ? -kmh : kmh;
}

Speedometer::Speedometer() : Node(NODE_NAME) { add_to_group(GROUP); }

void Speedometer::_enter_tree() {
    Node::_enter_tree();
    set_process(true);
}

void Speedometer::_process(double) {
    const auto* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
    const auto* car = player ? dynamic_cast<const VehicleBase*>(player->current_vehicle()) : nullptr;
    visible_ = car != nullptr;
    alpha_ = visible_ ? 1.0 : 0.0;
    if (!car) {
        shown_kmh_ = 0.0;
        gear_text_.clear();
        return;
    }
    shown_kmh_ = SpeedometerMath::signed_kmh(car->linear_velocity(), car->global_transform().basis);
    const VehicleAudio* audio = car->audio();
    if (car->reverse_gear()) {
        gear_text_ = "R";
    } else if (audio && audio->engine_on()) {
        gear_text_ = std::to_string(audio->gear() + 1);
    } else {
        gear_text_ = "N";
    }
}

}  // namespace game
