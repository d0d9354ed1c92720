#include "src/scenes/game_start.h"

#include "engine/app/main_loop.h"
#include "engine/audio/audio_server.h"
#include "engine/os/user_args.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/save_game.h"
#include "src/profiles/wallet.h"
#include "src/scenes/main_scene.h"
#include "src/services/audio_buses.h"
#include "src/services/project_actions.h"
#include "src/services/settings_manager.h"
#include "src/profiles/save_game.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/startup_check.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/water_zones.h"
#include "src/ui/loading_screen.h"

namespace game {

void start_game(engine::MainLoop& loop, const StartAutomation& automation) {
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    // Without a usable data folder an automated run ends here, at once; a player is told and
    // the game goes on with what it has.
    const bool automated = !SaveGame::enabled(args);
    if (!StartupCheck::run(loop.tree(), automated, automation.runs_scenarios) && automated) return;
    Main::register_scene();
    PedestrianScenes::register_scenes();
    // The buses exist before the settings give them their volumes.
    for (std::string_view bus : AudioBuses::ADJUSTABLE) {
        if (bus != AudioBuses::MASTER) engine::audio::AudioServer::add_bus(bus);
    }
    ProjectActions::declare();
    engine::Node* root = loop.tree().root();
    root->add_child(std::make_unique<SettingsManager>(loop.render()));
    root->emplace_child<ContentPolicy>();
    root->emplace_child<Wallet>();
    TerrainManager::start();
    // Approach ramps raise the ground itself.
    TerrainManager::set_ramp_height_source(&BridgeDecks::ramp_height_at);
    root->emplace_child<WaterZones>();
    // Saves put a player back on the walkable surface when their height is lost.
    SaveGame::set_walkable_height_source([](glm::dvec2 xz) { return SurfaceHeight::at(xz); });
    if (automation.add_nodes) automation.add_nodes(*root);
    root->emplace_child<LoadingScreen>();
}

}  // namespace game
