#pragma once
// MapConfig: the world node "Nantes" of the main scene. Once, when the main scene is made, it
// configures its child "Map" (the map streaming component): the world origin, a following or
// fixed window and its size, the start zone, then the centre request that starts building.
// It also stops an automated run at once when the scenario service cannot run.

#include <optional>
#include <string>

#include "engine/core/task.h"
#include "engine/map/map_streamer.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/node3d.h"

namespace game {

class MapConfig : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "Nantes";
    static constexpr int MOBILE_MAX_FIXED_TILES = 120;

    MapConfig();

    // --- decisions on the command line
    [[nodiscard]] static bool wants_window_captures(const engine::os::UserArgs& args);
    [[nodiscard]] static bool wants_sync_map(const engine::os::UserArgs& args);
    [[nodiscard]] static bool wants_full_map(const engine::os::UserArgs& args);
    [[nodiscard]] static bool follow_wanted(const engine::os::UserArgs& args, std::string_view preset = {},
                                            int zone_tiles = 0, bool mobile_os = false);
    [[nodiscard]] static std::optional<engine::map::TileRect> fixed_window(const engine::os::UserArgs& args, bool follow);
    [[nodiscard]] static int window_size(const engine::os::UserArgs& args, int planned);
    [[nodiscard]] static int loading_radius(const engine::os::UserArgs& args, bool follow, int start, int sync_radius = 0);

protected:
    void _ready() override;

private:
    void check_scenario_service();
    void configure(engine::map::MapStreamer& map);
    engine::Task<void> report_tiles();
    void on_all_tiles_loaded();
};

}  // namespace game
