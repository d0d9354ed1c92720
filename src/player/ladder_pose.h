#pragma once
// LadderPose: where the hands and feet go on a quay ladder's rungs, as targets in the player's
// frame (x right, y up, -z forward) for the procedural pose. The diagonal pairs sit half a rung
// apart so that the limbs change rungs in turn, and each limb holds its rung for most of a gap.

#include <array>
#include <string_view>

#include <glm/vec3.hpp>

namespace game {

class Player;

struct LimbTarget {
    std::string_view limb;  // "LeftHand", "RightFoot", "RightHand", "LeftFoot"
    glm::vec3 point{0.0f};  // m, player frame
    bool foot = false;
};

class LadderPose {
public:
    static constexpr double BODY_OFF = 0.46;     // m, rung plane in front of the body origin
    static constexpr double HAND_HEIGHT = 1.5;   // m, hands over the feet
    static constexpr double HAND_SIDE = 0.17;    // m
    static constexpr double FOOT_SIDE = 0.1;     // m
    static constexpr double HOLD = 0.6;          // share of a rung gap a limb stays on its rung
    static constexpr float LEAN = 0.2f;
    static constexpr float LOOK_UP = 0.42f;      // rad
    static constexpr float DIP = 0.1f;           // m
    static constexpr glm::vec3 ELBOW{0.75f, -0.6f, 0.25f};
    static constexpr glm::vec3 KNEE{0.45f, 0.25f, -0.85f};
    static constexpr double ANKLE = 0.09;        // m, the ankle over the sole
    static constexpr double HAND_CAP = 0.12;     // m under the hoops' top the hands stay

    // m, the rung a limb whose nominal height is `y` holds, on a ladder topped at `top`.
    [[nodiscard]] static double rung_for(double y, double top);
    [[nodiscard]] static std::array<LimbTarget, 4> targets(double feet_y, double top, double origin_y);
    // Sets the limb targets on the player's procedural pose (nothing without one).
    static void apply(Player& player, double feet_y, double top, double origin_y, float weight);
    static void release(Player& player);
};

}  // namespace game
