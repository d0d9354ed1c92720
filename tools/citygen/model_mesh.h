#pragma once
// The generator's models as assimp meshes: a triangle list with normals, named, on one material.

#include <span>
#include <string>

#include <assimp/mesh.h>
#include <glm/vec3.hpp>

namespace citygen {

// A new mesh holding the positions, normals and triangles given (three indices each); the
// scene it joins owns it.
[[nodiscard]] aiMesh* triangle_mesh(const std::string& name, std::span<const glm::vec3> positions,
                                    std::span<const glm::vec3> normals, std::span<const unsigned> indices,
                                    unsigned material = 0);

}  // namespace citygen
