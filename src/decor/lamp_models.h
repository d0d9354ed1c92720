#pragma once
// LampModels: the light of the city's lamp kinds. The street dressing's lamp models (the lamp
// meshes and their materials) will stand beside this table.

#include <glm/vec3.hpp>

namespace game {

class LampModels {
public:
    // Lamp kinds: the byte the lamp registry keeps per lamp head.
    static constexpr int LED = 0;
    static constexpr int SODIUM = 1;
    static constexpr int WARM = 2;

    // The light colour of a kind; other values are clamped to LED..WARM.
    [[nodiscard]] static glm::vec3 light_color(int kind);
};

}  // namespace game
