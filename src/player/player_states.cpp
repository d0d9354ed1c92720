/*
 * Fills the body's state machine with every movement state under the name by which change_state
 * finds it. Each state gets the same player and machine, so it can move the one and switch the
 * other. Registering enters nothing: the machine has no current state until it is started.
 */
#include "src/player/player_states.h"

#include "src/player/ladder_state.h"
#include "src/player/player_state_machine.h"
#include "src/player/swim_exit_state.h"
#include "src/player/swimming_state.h"

namespace game {

void add_player_states(Player& player, PlayerStateMachine& machine) {
    machine.add_state("Idle", std::make_unique<IdleState>(player, machine));
    // Walk and Run are two objects of one class, told apart by the last argument.
    machine.add_state("Walk", std::make_unique<GaitState>(player, machine, false));
    machine.add_state("Run", std::make_unique<GaitState>(player, machine, true));
    machine.add_state("Jump", std::make_unique<JumpState>(player, machine));
    machine.add_state("Fall", std::make_unique<FallState>(player, machine));
    machine.add_state("Fly", std::make_unique<FlyState>(player, machine));
    machine.add_state("Dodge", std::make_unique<DodgeState>(player, machine));
    machine.add_state("Vault", std::make_unique<VaultState>(player, machine));
    machine.add_state("Swimming", std::make_unique<SwimmingState>(player, machine));
    machine.add_state("SwimExit", std::make_unique<SwimExitState>(player, machine));
    machine.add_state("Ladder", std::make_unique<LadderState>(player, machine));
}

}  // namespace game
