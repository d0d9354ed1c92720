#pragma once
// InstanceParams: the one way the game sets a per-object shader parameter (a pedestrian's
// "tint_top", a prop's "tint", a bus's "door_open" and "code"). On the full renderer the value
// goes to the object itself and its materials stay shared. On the compatibility renderer, which
// draws no per-object values, the object gets its own copies of the shader materials that
// declare "instance uniform" (their shaders' plain twins, where those are ordinary uniforms)
// and the value is set on the copies. Callers never see the difference. Main thread.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/render_handles.h"
#include "engine/render/shader_value.h"

namespace engine {
class Material;
class MeshInstance3D;
class SceneTree;
}  // namespace engine

namespace game {

class InstanceParams {
public:
    // The object's metadata key listing the surfaces (-1: the whole-object override) that hold
    // its own copies.
    static constexpr std::string_view META = "_instance_params_materials";

    // True on the compatibility renderer.
    [[nodiscard]] static bool use_materials();
    // Sets one shader parameter of a drawable object; nothing for a mesh not drawn yet or, on the
    // compatibility renderer, one without copies.
    static void set_param(engine::MeshInstance3D& mesh, std::string_view name, const engine::render::ShaderValue& value);
    // On the compatibility renderer, every drawable object added to the tree gets its copies on
    // entering and again at the end of that frame. A second call changes nothing.
    static void watch(engine::SceneTree& tree);
    // The object's own material copies, made the first time; empty when it has nothing to copy.
    [[nodiscard]] static std::vector<std::shared_ptr<engine::Material>> own_materials(engine::MeshInstance3D& mesh);
    // Whether the shader declares per-instance uniforms (answered once per shader).
    [[nodiscard]] static bool has_instance_uniforms(engine::render::ShaderId shader);
    // A copy of a shader material drawn with its shader's plain twin.
    [[nodiscard]] static std::shared_ptr<engine::Material> plain_copy(const engine::Material& material);
    // The shader with every "instance uniform" made "uniform" (made once per shader).
    [[nodiscard]] static engine::render::ShaderId plain_shader(engine::render::ShaderId shader);
    // Forgets the shader caches and the watch (tests; a new renderer).
    static void clear();
};

}  // namespace game
