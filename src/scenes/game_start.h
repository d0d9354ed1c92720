#pragma once
// The game's start on a main loop: the declared input actions, the global services (they read
// only the command line and their own files), then the loading screen as the start scene.

namespace engine {
class MainLoop;
}

namespace game {

void start_game(engine::MainLoop& loop);

}  // namespace game
