#pragma once
// GroundSurface: the class of ground under a point, which picks the footstep samples. Until
// the ground classes are mapped per tile, every point is asphalt, the class the footsteps
// fall back to.

#include <string_view>

#include <glm/vec3.hpp>

namespace engine {
class SceneTree;
}

namespace game {

class GroundSurface {
public:
    static constexpr std::string_view ASPHALT = "asphalt";
    static constexpr std::string_view CONCRETE = "concrete";
    static constexpr std::string_view WATER = "water";

    // The ground class under the world point (m).
    [[nodiscard]] static std::string_view at(const engine::SceneTree& tree, glm::vec3 position);
};

}  // namespace game
