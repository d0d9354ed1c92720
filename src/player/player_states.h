#pragma once
// The player's on-foot movement states, and their registration in the body's machine.

#include "src/player/air_states.h"
#include "src/player/dodge_state.h"
#include "src/player/fly_state.h"
#include "src/player/ground_states.h"
#include "src/player/vault_state.h"

namespace game {

class Player;
class PlayerStateMachine;

// Registers "Idle", "Walk", "Run", "Jump", "Fall", "Fly", "Dodge" and "Vault", in that order;
// the water and ladder states register themselves beside them.
void add_player_states(Player& player, PlayerStateMachine& machine);

}  // namespace game
