/*
 * Starts the game with automation: it notes whether the command line names scenarios, then hands
 * start_game a callback that adds the scenario launcher and the capture director to the root, in
 * that order.
 */
#include "src/essais/automated_start.h"

#include "engine/core/node.h"
#include "engine/os/user_args.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/scenes/game_start.h"

namespace game {

void start_automated_game(engine::MainLoop& loop) {
    StartAutomation automation;
    automation.runs_scenarios = !ScenarioLauncher::parse_scenarios(engine::os::UserArgs::current()).empty();
    automation.add_nodes = [](engine::Node& root) {
        root.emplace_child<ScenarioLauncher>();
        root.emplace_child<CaptureDirector>();
    };
    start_game(loop, automation);
}

}  // namespace game
