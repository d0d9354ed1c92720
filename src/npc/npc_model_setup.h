#pragma once
// NpcModelSetup: what a pedestrian body does to its visible person when it enters the scene:
// finds the skeleton and the animation player, gives every mesh the pedestrians' material and
// the three levels of detail their ranges. A body whose surface is of the material "pnj_corps"
// is drawn with the one shared body shader (`NpcBodyShader`), whose per-object tints dress each
// part as the look says: one draw call a level, one material for every pedestrian. Main thread.

#include <array>
#include <optional>
#include <utility>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/render/material_settings.h"
#include "engine/render/render_handles.h"

namespace engine {
class Material;
class Node;
class MeshInstance3D;
class Node3D;
class Skeleton3D;
namespace anim {
class AnimationPlayer;
}
}  // namespace engine

namespace game {

class NpcModelSetup {
public:
    static constexpr std::string_view BODY_MATERIAL = "pnj_corps";
    // The body shader's opacity, on its blended twin (a fade).
    static constexpr std::string_view OPACITY = "fondu";

    // Whether the mesh is a body whose vertices name their parts.
    [[nodiscard]] static bool has_body_parts(const engine::MeshInstance3D& mesh);
    // The body shader of the current renderer, opaque or blended, made once per renderer; none
    // without a renderer.
    [[nodiscard]] static engine::render::ShaderId body_shader(bool blended = false);
    // The material every body is drawn with (the opaque shader), shared; nullptr without a renderer.
    [[nodiscard]] static std::shared_ptr<engine::Material> body_material();
    // Whether the mesh is drawn now with the body shader (either twin, or a per-object copy).
    [[nodiscard]] static bool drawn_as_body(const engine::MeshInstance3D& mesh);
    // The tint the renderer draws a region of the look ("haut", "bas", "chaussures", "cheveux")
    // with on that mesh: the object's own value of the region's parameter, else its material's;
    // none when the mesh is not drawn as a body or the region has no parameter. Alpha 0: the
    // model's own colour shows.
    [[nodiscard]] static std::optional<glm::vec4> drawn_tint(const engine::MeshInstance3D& mesh, std::string_view region);
    // The first skeleton under `model`, depth first; nullptr when none.
    [[nodiscard]] static engine::Skeleton3D* first_skeleton(engine::Node& model);
    [[nodiscard]] static engine::anim::AnimationPlayer* first_player(engine::Node& model);
    // Every mesh instance under `node`, depth first.
    static void each_mesh(engine::Node& node, const std::function<void(engine::MeshInstance3D&)>& fn);
    // The node path from `from` down to `to` ("Skeleton3D", "Armature/Skeleton3D"; "." for itself).
    [[nodiscard]] static std::string path_to(const engine::Node& from, const engine::Node& to);
    // Every mesh takes the material of `material_file` ("" for the shared pedestrian material);
    // "LOD0", "LOD1" and "LOD2" take their ranges with 1 m margins, LOD2 ending at the far range
    // times the world content's range scale and casting no shadow.
    static void set_up_levels_of_detail(engine::Node& model, std::string_view material_file);
    // The material a material file carries (its first), made once; nullptr when unreadable.
    [[nodiscard]] static std::shared_ptr<engine::Material> material(std::string_view file);
    // The settings that material was made with (the defaults when unreadable).
    [[nodiscard]] static engine::render::StandardMaterial material_settings(std::string_view file);
    // Forgets the materials (tests, and before the renderer goes).
    static void clear();
};

}  // namespace game
