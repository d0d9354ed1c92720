#pragma once
// NpcModelSetup: what a pedestrian body does to its visible person when it enters the scene:
// finds the skeleton and the animation player, gives every mesh the pedestrians' material and
// the three levels of detail their ranges. A body drawn in parts (one surface per part, its
// material named after the part: "pnj_peau", "pnj_cheveux", "pnj_haut", "pnj_bas",
// "pnj_chaussures") keeps its own materials, so that a look can dress each part. Main thread.

#include <array>
#include <optional>
#include <utility>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material_settings.h"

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
    // The look's regions and the body materials they colour.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> REGION_MATERIALS = {
        {{"haut", "pnj_haut"}, {"bas", "pnj_bas"}, {"chaussures", "pnj_chaussures"}, {"cheveux", "pnj_cheveux"}}};
    static constexpr std::string_view SKIN_MATERIAL = "pnj_peau";

    // The region a body surface's material dresses; "" for the skin or a surface of no part.
    [[nodiscard]] static std::string_view region_of(std::string_view material_name);
    // Whether the mesh is a body drawn in parts.
    [[nodiscard]] static bool has_body_parts(const engine::MeshInstance3D& mesh);
    // The name of the material a surface of the mesh's model carries ("" when none).
    [[nodiscard]] static std::string_view surface_name(const engine::MeshInstance3D& mesh, int surface);
    // The settings of the material surface `surface` is drawn with now (its own override, else
    // the model's); none without a renderer or for a material of a shader.
    [[nodiscard]] static std::optional<engine::render::StandardMaterial> drawn_settings(const engine::MeshInstance3D& mesh,
                                                                                          int surface);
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
