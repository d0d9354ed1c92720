#include "src/decor/lamp_models.h"

#include <algorithm>
#include <array>

namespace game {

glm::vec3 LampModels::light_color(int kind) {
    static constexpr std::array<glm::vec3, 3> COLORS = {
        glm::vec3(1.0F, 0.9F, 0.78F),   // LED
        glm::vec3(1.0F, 0.58F, 0.22F),  // sodium
        glm::vec3(1.0F, 0.72F, 0.42F),  // warm
    };
    return COLORS[static_cast<size_t>(std::clamp(kind, LED, WARM))];
}

}  // namespace game
