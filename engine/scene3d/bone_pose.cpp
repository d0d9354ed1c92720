/*
 * Converts bone poses between a basis with origin and separate position, rotation and scale.
 */
#include "engine/scene3d/bone_pose.h"

#include <glm/glm.hpp>

namespace engine {

Transform3D BonePose::to_transform() const {
    glm::mat3 basis = glm::mat3_cast(rotation);
    basis[0] *= scale.x;
    basis[1] *= scale.y;
    basis[2] *= scale.z;
    return Transform3D{basis, position};
}

BonePose BonePose::from_transform(const Transform3D& t) {
    BonePose p;
    p.position = t.origin;
    glm::mat3 b = t.basis;
    p.scale = {glm::length(b[0]), glm::length(b[1]), glm::length(b[2])};
    // A quaternion cannot hold a mirror, so x takes the sign: a basis with diagonal (-2, 1, 1)
    // gives scale (-2, 1, 1) and no rotation.
    if (glm::determinant(b) < 0.0f) p.scale.x = -p.scale.x;
    for (int i = 0; i < 3; ++i) {
        if (p.scale[i] != 0.0f) b[i] /= p.scale[i];
    }
    p.rotation = glm::normalize(glm::quat_cast(b));
    return p;
}

}  // namespace engine
