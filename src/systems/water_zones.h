#pragma once
// WaterZones: the global node that knows the city's water. It is added under the root as
// "WaterZones" before the main scene and lives for the whole run; it reads its data when it is
// made. Queries go to its map, which tile workers hold by shared pointer.

#include <memory>
#include <string_view>

#include "engine/core/node.h"
#include "src/systems/water_map.h"

namespace engine {
class SceneTree;
}

namespace game {

class WaterZones : public engine::Node {
public:
    static constexpr std::string_view NODE_NAME = "WaterZones";
    static constexpr std::string_view WATER_FILE = "hydro/water.json";
    static constexpr std::string_view MASK_FILE = "hydro/water_mask.png";

    // Reads the data folder's water file and mask.
    WaterZones();
    // Around an already loaded map (tests).
    explicit WaterZones(std::shared_ptr<WaterMap> map);

    // The global node under the root of `tree`, nullptr when the program has none.
    [[nodiscard]] static WaterZones* find(const engine::SceneTree& tree);

    [[nodiscard]] const WaterMap& map() const { return *map_; }
    // For worker threads: the map outlives any node that holds it.
    [[nodiscard]] std::shared_ptr<const WaterMap> shared_map() const { return map_; }
    // See WaterMap::set_body_surface. Main thread.
    void set_body_surface(int index, double level, bool dry) { map_->set_body_surface(index, level, dry); }

private:
    std::shared_ptr<WaterMap> map_;
};

}  // namespace game
