#pragma once
// BonePose: a bone's pose relative to its parent as position, rotation and scale, the form
// clips key and blends mix.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"

namespace engine {

struct BonePose {
    glm::vec3 position{0.0f};                    // metres, in the parent's space
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // unit quaternion (w, x, y, z)
    glm::vec3 scale{1.0f};

    [[nodiscard]] Transform3D to_transform() const;
    // Splits a transform into its parts (scale taken from the basis columns, kept positive
    // unless the basis is mirrored, which turns x negative).
    [[nodiscard]] static BonePose from_transform(const Transform3D& t);
    bool operator==(const BonePose&) const = default;
};

}  // namespace engine
