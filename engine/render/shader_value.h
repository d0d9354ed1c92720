#pragma once
// A value for a shader uniform: material parameters, per-instance parameters and global
// shader parameters all use it. Integers and booleans travel as int.

#include <variant>

#include <glm/glm.hpp>

#include "engine/render/render_handles.h"

namespace engine::render {

using ShaderValue = std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, glm::mat4, TextureId>;

}  // namespace engine::render
