#pragma once
// Skin: how a skinned mesh is bound to a skeleton. Joint j of the mesh's vertices follows the
// skeleton bone `binds[j].bone`; its inverse bind takes a vertex from the mesh's space at bind
// time to that bone's space.

#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

namespace engine {

struct SkinBind {
    std::string bone;            // bone name in the skeleton
    glm::mat4 inverse_bind{1.0f};
};

struct Skin {
    std::vector<SkinBind> binds;  // in the order of the mesh's joint indices
};

}  // namespace engine
