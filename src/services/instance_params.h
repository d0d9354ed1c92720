#pragma once
// InstanceParams: one mesh instance's own value of a per-instance shader parameter (a prop's
// "tint", a body region's "tint_top", "tint_bottom", "tint_shoes", "tint_hair"). Our renderer
// keeps per-instance values itself, so no private material copy is needed. Main thread.

#include <string_view>

#include "engine/render/shader_value.h"

namespace engine {
class MeshInstance3D;
}

namespace game {

class InstanceParams {
public:
    // Nothing for a mesh not drawn yet (outside the tree or without a renderer).
    static void set_param(engine::MeshInstance3D& mesh, std::string_view name, const engine::render::ShaderValue& value);
};

}  // namespace game
