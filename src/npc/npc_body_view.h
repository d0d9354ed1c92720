#pragma once
// NpcBodyView: the node "Visual" under a pedestrian body that holds its visible person and
// plays its clips. A stand-in: the person stays where the body is (no gait follower, no stride
// measure), and a clip request plays "npc/<name>" at once with a short blend; the body view
// proper replaces it, keeping these members.

#include <string_view>

#include "engine/scene3d/node3d.h"

namespace engine::anim {
class AnimationPlayer;
}

namespace game {

class NPCBase;

class NpcBodyView : public engine::Node3D {
public:
    static constexpr double BLEND = 0.2;  // s between two clips

    NpcBodyView() : engine::Node3D("Visual") {}

    // Moves `model` under a new "Visual" child of `npc`; the view, or nullptr without a model.
    static NpcBodyView* attach(NPCBase& npc, engine::Node3D* model);

    // Plays "npc/<name>" on the body's animation player when it is not already showing.
    void play(NPCBase& npc, std::string_view name);
    // The visible person's position.
    [[nodiscard]] glm::vec3 body_position() const { return global_position(); }
    // Puts the visible person back on the body at once.
    void snap() { set_transform({}); }
};

}  // namespace game
