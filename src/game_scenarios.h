#pragma once
// The game's scenarios: every name "--scenario=" accepts, bound to its area's scenario.

namespace game {

// Binds each of the game's scenarios in the runner's table. Each area adds its own line as its
// scenario lands.
void add_game_scenarios();

}  // namespace game
