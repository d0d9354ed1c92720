#pragma once
// NpcModelSetup: what a pedestrian body does to its visible person when it enters the scene:
// finds the skeleton and the animation player, gives every mesh the pedestrians' material and
// the three levels of detail their ranges. Main thread.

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
