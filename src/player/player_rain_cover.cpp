/*
 * Compares the player's current shelter with the one RainCover holds and hands over changes,
 * including null when there is none.
 */
#include "src/player/player_rain_cover.h"

#include "src/player/contracts/player_character.h"
#include "src/systems/rain_cover.h"

namespace game {

void PlayerRainCover::update_cover() {
    const auto* p = dynamic_cast<const PlayerCharacter*>(parent());
    engine::Node3D* shelter = nullptr;
    if (p) shelter = p->riding_tram() ? p->riding_tram() : (p->is_driving() ? p->current_vehicle() : nullptr);
    // A parent that is not a PlayerCharacter counts as unsheltered.
    if (shelter != RainCover::current_vehicle()) RainCover::set_vehicle(shelter);
}

void PlayerRainCover::_exit_tree() { RainCover::clear(); }

}  // namespace game
