#pragma once
// NpcProps: the accessories a pedestrian wears, holds, pushes or walks ("sac_a_dos" … "chien").
// A stand-in: each prop is the accessory's mesh of "pnj_accessoires.glb" (an empty node when
// the file has none) under the model, tinted through its "tint", without the bone it hangs from
// or the hand that holds it; the props proper replace it, keeping `attach`. Main thread.

#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {
class Node3D;
class Skeleton3D;
}  // namespace engine

namespace game {

class NpcArmPose;

class NpcProps {
public:
    static constexpr const char* ACCESSORIES = "assets/models/characters/pnj/pnj_accessoires.glb";

    // One node per prop (name to colour), under `model`; the nodes, by name, in that order.
    static std::vector<std::pair<std::string, engine::Node3D*>> attach(engine::Skeleton3D& skeleton, NpcArmPose* arm_pose,
                                                                        engine::Node3D& model,
                                                                        const std::vector<std::pair<std::string, glm::vec4>>& props);
    static void clear();
};

}  // namespace game
