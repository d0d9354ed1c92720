/*
 * Converts a placement between its parts and a matrix, and finds nodes and bones by name with a
 * linear search.
 */
#include "engine/assets/model_data.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace engine::assets {

// Scaling the rotation's columns gives translation * rotation * scale, so the scale applies first,
// along the local axes.
glm::mat4 ModelTransform::to_mat4() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

// Scale comes from the column lengths, so shear is lost. For the mirror diag(1, -1, 1) the lengths
// are 1, 1, 1 and the determinant is -1: scale.x becomes -1 and the rotation left is diag(-1, -1,
// 1), a half turn about z.
ModelTransform ModelTransform::from_mat4(const glm::mat4& m) {
    ModelTransform t;
    t.position = glm::vec3(m[3]);
    glm::mat3 basis(m);
    t.scale = {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
    // A mirrored basis keeps its mirror in x, so that the rotation stays a rotation.
    if (glm::determinant(basis) < 0.0f) t.scale.x = -t.scale.x;
    for (int i = 0; i < 3; ++i) {
        // A column of no length stays undivided, as dividing by zero would fill it with NaN.
        if (std::abs(t.scale[i]) > 1e-12f) basis[i] /= t.scale[i];
    }
    t.rotation = glm::normalize(glm::quat_cast(basis));
    return t;
}

// Node names are unique only among siblings, so the first match in list order wins.
int ModelData::find_node(std::string_view name) const {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int ModelData::find_bone(std::string_view name) const {
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        if (skeleton.bones[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace engine::assets
