#pragma once
// WorldIdle: whether the streamed world has stopped changing around the camera, so that a
// picture or a measure taken now shows the city as it will stay: every tile of the map window
// stands and is finished, tile finishing has had nothing to do for a few frames, and the far
// ring has placed every cell it wants. Captures and frame measurements wait on it.

#include <cstdint>

#include "engine/core/task.h"

namespace engine {
class SceneTree;
}

namespace game {

class WorldIdle {
public:
    // Every tile of the window loaded and none being retired, every tile prepared by its tile
    // detail, tile finishing idle and the far ring idle. A tree without a map, or a map
    // without a far ring, counts as idle on that side.
    [[nodiscard]] static bool is_idle(const engine::SceneTree& tree) { return busy_part(tree) == nullptr; }
    // What still changes ("fenêtre de la carte", "préparation des tuiles", "finition des
    // tuiles", "anneau lointain"), or nullptr when the world is idle.
    [[nodiscard]] static const char* busy_part(const engine::SceneTree& tree);
    // Waits frame by frame until the world is idle or `deadline_ms` milliseconds of wall-clock
    // time have passed; gives whether it became idle (past the deadline it warns, naming what
    // still changes).
    [[nodiscard]] static engine::Task<bool> wait(engine::SceneTree& tree, int64_t deadline_ms);
};

}  // namespace game
