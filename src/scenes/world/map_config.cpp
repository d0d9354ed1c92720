/*
 * Turns the command line, the quality preset and the machine into the settings of the child map,
 * then asks it to build. The static functions each take one decision from their arguments;
 * configure calls them in order, since later ones use the follow and sync results of earlier ones.
 * All settings are written before the centre request. Without a loading screen the start zone is
 * reported right after that request, while the report on the complete map comes later through a
 * signal.
 */
#include "src/scenes/world/map_config.h"

#include <algorithm>
#include <charconv>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_coords.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "src/essais/contracts/scenario_run.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/map_window.h"
#include "src/systems/play_zone.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/loading_screen.h"
#include "src/world/lieu.h"

namespace game {

namespace {

using engine::os::UserArgs;

#ifdef NDEBUG
constexpr const char* BUILD_NOTE = "";
#else
constexpr const char* BUILD_NOTE = ", débogage";
#endif

double seconds_since_launch() { return static_cast<double>(engine::os::Clock::msec_since_launch()) / 1000.0; }

int64_t static_mib(const engine::map::MapStreamer& map) { return map.static_memory_bytes() / 1048576; }

}  // namespace

MapConfig::MapConfig() : Node3D(NODE_NAME) { register_as(NODE_NAME); }

bool MapConfig::wants_window_captures(const UserArgs& args) { return args.has_flag("--capture-fenetre"); }

// The window capture test comes first because it overrides the rest: with "--capture-fenetre"
// present, even "--sync-map" has no effect.
bool MapConfig::wants_sync_map(const UserArgs& args) {
    if (wants_window_captures(args)) return false;
    return args.has_flag("--sync-map") || args.has_flag("--capture") || args.has_flag("--aircraft-capture") ||
           args.starts_with_any("--capture=");
}

bool MapConfig::wants_full_map(const UserArgs& args) { return args.has_flag("--toute-la-carte") || wants_sync_map(args); }

// The first rule that applies decides: a full map or "--map-fixed" forces a fixed window, then the
// follow flags or a mobile system force a moving one. Otherwise only the two lightest presets
// follow, and only above the limit: "mobile" with 120 tiles stays fixed, with 121 it follows.
bool MapConfig::follow_wanted(const UserArgs& args, std::string_view preset, int zone_tiles, bool mobile_os) {
    if (wants_full_map(args) || args.has_flag("--map-fixed")) return false;
    if (args.has_flag("--fenetre") || args.has_flag("--map-follow") || args.has_flag("--traversee") || mobile_os) return true;
    const bool phone_like = preset == "mobile" || preset == "tres_bas";
    return phone_like && zone_tiles > MOBILE_MAX_FIXED_TILES;
}

// An empty result means the window is described by its half size alone. Otherwise the rectangle
// covers the whole play zone.
std::optional<engine::map::TileRect> MapConfig::fixed_window(const UserArgs& args, bool follow) {
    if (follow || args.starts_with_any("--map-size=")) return std::nullopt;
    const TileRect r = PlayZone::tile_rect();
    return engine::map::TileRect{r.x, r.y, r.w, r.h};
}

// Gives a half size, in tiles on each side of the centre one. "--map-size=9" is clamped to 6 and
// "-1" to 0, while "3x", an empty value or a number too large for int is skipped and the search
// goes on to the next argument. The planned value is returned without clamping.
int MapConfig::window_size(const UserArgs& args, int planned) {
    constexpr std::string_view prefix = "--map-size=";
    for (const std::string& a : args.all()) {
        if (a.rfind(prefix, 0) != 0) continue;
        const std::string_view v = std::string_view(a).substr(prefix.size());
        int n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec == std::errc() && end == v.data() + v.size() && !v.empty()) return std::clamp(n, 0, 6);
    }
    return planned;
}

// -1 stands for synchronous loading and wins over everything else. A following window uses the
// planned start radius unless "--chargement=" is given; a fixed one asks the loading screen.
int MapConfig::loading_radius(const UserArgs& args, bool follow, int start, int sync_radius) {
    if (wants_sync_map(args) || sync_radius < 0) return -1;
    if (!follow) return LoadingScreen::plan_radius(args);
    return args.starts_with_any("--chargement=") ? LoadingScreen::plan_radius(args) : start;
}

// Does nothing unless a scenario was asked for and its service is absent. The run then ends with
// exit code 3 instead of going on with nothing to drive it.
void MapConfig::check_scenario_service() {
    const UserArgs& args = UserArgs::current();
    if (!args.starts_with_any("--scenario=")) return;
    if (tree()->service<ScenarioRun>(ScenarioRun::NODE_NAME)) return;
    const std::string line = "SCENARIO FAIL démarrage: ScenarioRunner ne compile pas (reconstruire le jeu : ./setup.sh)";
    engine::log::error_line(line);
    engine::log::report(line);
    tree()->quit(3);
}

void MapConfig::_ready() {
    check_scenario_service();
    // Its own child, the map it was built with.
    auto* map = dynamic_cast<engine::map::MapStreamer*>(find_child(MapNode::NAME));
    // A child that is absent or of another type leaves the map unconfigured, and no building is
    // requested.
    if (map) configure(*map);
}

void MapConfig::configure(engine::map::MapStreamer& map) {
    const UserArgs& args = UserArgs::current();
    auto& s = map.settings();
    const glm::dvec2 ref = engine::map::lonlat_to_tile(Lieu::lon("repere"), Lieu::lat("repere"));
    s.reference_tile = ref;
    s.expected_tile = [](int x, int y) { return PlayZone::has_tile(x, y); };
    // Set before gps_to_world is called further down, so the start point is converted with this
    // origin.
    TerrainManager::set_reference_position(ref);
    // Only the tiles the map hands over are indexed from now on.
    SurfaceHeight::set_index_unloaded(false);
    engine::log::info(engine::format("Position de référence: (%.6f, %.6f)", ref.x, ref.y));
    engine::log::info(engine::format("TILE_SIZE: %.4f", engine::map::MapStreamer::tile_size()));

    const std::string preset = FurnitureQuality::preset();
    const WindowPlan plan = MapWindow::plan_here(preset);
    const bool sync = wants_sync_map(args);
    // loading_radius reads this value again below and returns -1 for it.
    if (sync) s.sync_radius = -1;
    const bool follow = follow_wanted(args, preset, PlayZone::tile_count(), engine::os::Machine::is_mobile());
    s.following = follow;
    s.fixed_rect = fixed_window(args, follow);
    const bool chunks = !args.has_flag("--no-tile-chunks");
    s.far_ring_wait = !engine::os::Machine::is_headless() && chunks;
    // Without a size argument, a fixed window keeps the half size the map already had.
    s.half_size = window_size(args, follow ? plan.size : s.half_size);
    if (follow) s.keep_margin = plan.keep;
    // The far ring exists only around a following window, and needs tile chunks as well.
    s.far_ring_size = follow && !args.has_flag("--no-far-ring") && chunks ? plan.far : 0;

    const char* kind = follow ? " qui suit le joueur" : s.fixed_rect ? " : toute la carte" : " fixe";
    const MachineDescription m = MapWindow::machine();
    // The centre tile plus half_size on each side: a half size of 3 gives 7 × 7 tiles.
    const int side = 2 * s.half_size + 1;
    engine::log::info(engine::format("Carte : fenêtre de %d × %d tuiles%s (préréglage %s ; %d cœurs, %lld Mo de RAM, GPU %s), %d tuiles jouables",
                                       side, side, kind, preset.c_str(), m.cores, static_cast<long long>(m.ram_mb),
                                       m.integrated ? "intégré" : "dédié", PlayZone::tile_count()));

    const bool loading = LoadingScreen::active();
    if (loading) {
        s.deferred_start = true;
        s.loading_mode = true;
        s.loading_radius = loading_radius(args, follow, plan.start, s.sync_radius);
        engine::log::info(engine::format("Carte : %d fil(s) de calcul des tuiles pendant le chargement (%d cœurs%s)",
                                           map.loading_threads(), m.cores, BUILD_NOTE));
    }

    // Connected before the centre request, so a completion signalled during that call is not
    // missed.
    map.all_tiles_loaded.connect(this, [this] { on_all_tiles_loaded(); });
    const int64_t t0 = StartupProfile::begin();
    const glm::dvec2 start_xz = TerrainManager::gps_to_world(Lieu::depart_gps().x, Lieu::depart_gps().y);
    // A fixed window is centred on the world origin, a following one on the start point. The start
    // point is passed in both cases.
    map.request_centre(follow ? start_xz : glm::dvec2(0.0), start_xz);
    StartupProfile::end("carte (zone de départ)", t0);
    // With a deferred start the zone can't be announced as ready yet, so the lines below are left
    // out.
    if (s.deferred_start) return;

    StartupProfile::mark("zone de départ construite");
    engine::log::info(engine::format("Zone de départ prête : %.1f s après le lancement (%d tuiles sur %d en attente), mémoire statique %lld Mo",
                                       seconds_since_launch(), map.pending_count(), map.tile_count(),
                                       static_cast<long long>(static_mib(map))));
    start(report_tiles());
}

void MapConfig::on_all_tiles_loaded() {
    StartupProfile::mark("toutes les tuiles construites");
    auto* map = dynamic_cast<engine::map::MapStreamer*>(find_child(MapNode::NAME));
    // The temporary report string lives until the end of the whole expression, so its c_str stays
    // valid while format reads it.
    engine::log::info(engine::format("Carte complète : %.1f s après le lancement, %s", seconds_since_launch(),
                                       map ? map->tile_results_report().c_str() : ""));
}

engine::Task<void> MapConfig::report_tiles() {
    // The map is looked up after the wait, so no pointer to it is held across frames in which it
    // could be freed.
    co_await engine::frames(2);
    auto* map = find_child(MapNode::NAME);
    if (!map) co_return;
    for (const auto& c : map->get_children()) {
        // Other children of the map are passed over; only names that begin with "tile_" are
        // logged.
        if (c->name().rfind("tile_", 0) != 0) continue;
        auto* tile = dynamic_cast<engine::Node3D*>(c.get());
        const glm::vec3 p = tile ? tile->position() : glm::vec3(0.0f);
        engine::log::info(engine::format("Tuile %s position: (%.1f, %.1f, %.1f)", c->name().c_str(), p.x, p.y, p.z));
    }
}

}  // namespace game
