#pragma once
// The game's start on a main loop: the declared input actions, the global services (they read
// only the command line and their own files), the automation layer's nodes, then the loading
// screen as the start scene.

#include <functional>

namespace engine {
class MainLoop;
class Node;
}  // namespace engine

namespace game {

// What the automation layer brings to the start: whether the command line names scenarios (a
// data folder found unusable then prints a scenario's failure line), and its nodes, added under
// the root before the loading screen.
struct StartAutomation {
    bool runs_scenarios = false;
    std::function<void(engine::Node& root)> add_nodes;
};

void start_game(engine::MainLoop& loop, const StartAutomation& automation);

}  // namespace game
