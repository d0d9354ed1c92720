#pragma once
// The generated demo city as the benchmarks use it: the data folder, the terrain and the world
// reference at the place's "repere", once per program. Needs BRUMALINE_DATA_DIR.

#include <string_view>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/terrain_manager.h"
#include "src/world/lieu.h"

namespace bench {

// False when the demo city is not generated.
inline bool use_demo_city() {
    static const bool ready = [] {
        using namespace game;
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        TerrainManager::start();
        const glm::dvec2 repere = Lieu::repere_gps();
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        TerrainManager::set_ramp_height_source(&BridgeDecks::ramp_height_at);
        engine::log::clear_sink();
        return TerrainManager::is_loaded();
    }();
    return ready;
}

}  // namespace bench
