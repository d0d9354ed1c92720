#pragma once
// "appels_mobilier", drawn (off-screen): at each street view the camera stands at the viewpoint,
// the tiles about it built; the main viewport's draw calls are read with everything shown, then
// with the tiles' "StreetFurniture" hidden, then with their "Trees" hidden. The differences are
// what the furniture and lamps, and the trees, cost that view, in its visible and shadow passes.
// Then each tile's trees within TILE_REACH alone (that tile's "Trees" hidden): the most and the
// mean a tile's trees cost, other casters' shadows on them included; and each tile's own tree
// sets' draw calls in the full frame, as the renderer made them. The count waits for every
// standing tile's baked far furniture and lamps to have its mesh and for the map to stop
// changing, and counts with the world paused. One line per view: "APPELS_MOBILIER <vue> :
// mobilier %d (vue %d, ombres %d), arbres %d (vue %d, ombres %d), arbres par tuile %d au plus
// (%d tuiles, %.1f en moyenne), propres à la tuile %d au plus (%d tuiles, %.1f en moyenne),
// total %d, qualité %s". The furniture's calls (visible and shadow passes) are judged against
// FURNITURE_MAX, each tile's own tree calls against TREE_TILE_MAX.

#include <array>
#include <string_view>

#include "engine/core/task.h"

namespace game {

class ScenarioLauncher;

class DressingDrawCalls {
public:
    static constexpr const char* NAME = "appels_mobilier";
    static constexpr std::array<std::string_view, 3> VIEWS{"solc_commerce", "cours_saint_pierre", "commerce"};
    static constexpr double AREA = 500.0;   // m about the view that must stand before the count
    static constexpr double SETTLE = 3.0;   // s of game time at a view before the count
    static constexpr double BAKE_WAIT = 10.0;  // s of game time the baked meshes may take to land
    static constexpr double MAP_WAIT = 20.0;   // s the map may take to stop changing before the count
    static constexpr int FURNITURE_MAX = 25;   // draw calls of the furniture and lamps of a view, at most
    static constexpr int TREE_TILE_MAX = 12;   // draw calls of one tile's own trees, at most
    static constexpr double TILE_REACH = 700.0;  // m from the eye to a tile's centre, for the count per tile

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
