// Brumaline: the program. Reads the command line, starts the global services, then the
// loading screen, which loads the main scene and hands over to the game.
#include "engine/app/main_loop.h"
#include "engine/audio/audio_server.h"
#include "engine/os/user_args.h"
#include "src/essais/scenario_launcher.h"
#include "src/profiles/content_policy.h"
#include "src/profiles/wallet.h"
#include "src/services/audio_buses.h"
#include "src/services/project_actions.h"
#include "src/scenes/main_scene.h"
#include "src/services/settings_manager.h"
#include "src/socle/game_info.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/loading_screen.h"

namespace {

// The global services live for the whole run under the root, reached by their names; they read
// only the command line and their own files.
void add_global_services(engine::MainLoop& loop) {
    // The buses exist before the settings give them their volumes.
    for (std::string_view bus : game::AudioBuses::ADJUSTABLE) {
        if (bus != game::AudioBuses::MASTER) engine::audio::AudioServer::add_bus(bus);
    }
    game::ProjectActions::declare();
    engine::Node* root = loop.tree().root();
    root->add_child(std::make_unique<game::SettingsManager>(loop.render()));
    root->emplace_child<game::ContentPolicy>();
    root->emplace_child<game::Wallet>();
    game::TerrainManager::start();
    root->emplace_child<game::ScenarioLauncher>();
}

}  // namespace

int main(int argc, char** argv) {
    engine::os::UserArgs::set_current(engine::os::UserArgs::from_command_line(argc, argv));
    engine::MainLoop loop({.window_title = game::GameInfo::display_name()});
    game::Main::register_scene();
    add_global_services(loop);
    loop.tree().root()->emplace_child<game::LoadingScreen>();
    return loop.run();
}
