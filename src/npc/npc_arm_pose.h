#pragma once
// NpcArmPose: the node "NpcArmPose" under a pedestrian's skeleton that holds the arms' mode
// (what the hands do: sit, push, hold an umbrella, a leash or a phone, talk) and the seat it
// sits on. A stand-in: it keeps the mode, the seat and whether it runs, and poses no bone yet;
// the arm pose proper replaces it, keeping these members.

#include <optional>
#include <string>

#include "engine/core/node.h"
#include "engine/scene3d/node3d.h"

namespace game {

class NpcArmPose : public engine::Node {
public:
    enum class Mode { NONE, SIT, PUSH, UMBRELLA, LEASH, PHONE, TALK, FIGHT };

    NpcArmPose() : engine::Node("NpcArmPose") {}

    Mode mode = Mode::NONE;
    bool active = true;                              // runs after the animation
    std::optional<engine::Transform3D> seat;         // the chair it sits on
    int seated_solves = 0;                           // seated poses computed (once per seat)
    glm::vec3 sit_hands{0.3f, 0.64f, 0.15f};         // m, hand target of the seated pose (seat frame)
    float sit_lean = 0.05f;                          // forward lean of the seated pose

    // The seated pose, computed once while the figure freezes.
    void sit() { ++seated_solves; }
};

}  // namespace game
