#pragma once
// "appels_mobilier", drawn (off-screen): at each street view the camera stands at the viewpoint,
// the tiles about it built; the main viewport's draw calls are read with everything shown, then
// with the tiles' "StreetFurniture" hidden, then with their "Trees" hidden. The differences are
// what the furniture and lamps, and the trees, cost that view, in its visible and shadow passes.
// Then each tile's trees within TILE_REACH alone (that tile's "Trees" hidden): the most and the
// mean a tile's trees cost. One line per view: "APPELS_MOBILIER <vue> : mobilier %d (vue %d,
// ombres %d), arbres %d (vue %d, ombres %d), arbres par tuile %d au plus (%d tuiles, %.1f en
// moyenne), total %d, qualité %s". Printed, never judged against a ceiling.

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
    static constexpr double TILE_REACH = 700.0;  // m from the eye to a tile's centre, for the count per tile

    [[nodiscard]] static engine::Task<void> run(ScenarioLauncher& r);
};

}  // namespace game
