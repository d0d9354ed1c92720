#pragma once
// The game's start with its automation layer: the scenario runner and the capture director
// join the root before the loading screen, and the start's data check knows whether the run
// plays scenarios.

namespace engine {
class MainLoop;
}

namespace game {

void start_automated_game(engine::MainLoop& loop);

}  // namespace game
