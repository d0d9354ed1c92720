#pragma once
// MissionMarkers: the 3D markers mission steps place in the city ("place" a parking spot,
// "zone" a landing ring, "bouee" a buoy, "objet" an item to pick up) and the ring under a street
// giver ("donneur"). `at` gives "position" [x, y, z], and for some kinds "yaw" (rad) or "rayon"
// (m). No state: the caller owns the nodes.

#include <memory>
#include <string_view>

#include "engine/io/json_file.h"
#include "engine/scene3d/node3d.h"

namespace game::missions {

class MissionMarkers {
public:
    static constexpr double DEFAULT_RADIUS = 30.0;  // m, a landing zone
    static constexpr double ZONE_RIM = 0.6;         // m, ring width of a landing zone
    static constexpr double ZONE_MIN_INNER = 0.5;   // m

    // The marker of `kind` placed at `at`, not yet in the scene; null for any other kind.
    [[nodiscard]] static std::unique_ptr<engine::Node3D> build(std::string_view kind, const engine::io::Json& at);
    // A buoy turns green; any other node is left as it is.
    static void set_done(engine::Node3D& node);
    // The inner radius of a landing zone of outer radius `rayon`.
    [[nodiscard]] static double zone_inner(double rayon);
};

}  // namespace game::missions
