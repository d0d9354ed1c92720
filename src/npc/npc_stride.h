#pragma once
// NpcStride: the ground speed at which a walk or run clip's planted foot moves, measured once
// per rig from the clip itself: the body speed at which that clip's feet do not slide. Speeds
// are kept at the scale the rig had when measured; the body view scales them by the model's
// current size. Class-level, main thread.

#include <map>
#include <string>
#include <string_view>

namespace engine {
class Skeleton3D;
namespace anim {
class AnimationPlayer;
}
}  // namespace engine

namespace game {

class NpcStride {
public:
    static constexpr double WALKING = 1.35;  // m/s when "walking" could not be measured
    static constexpr double FLEEING = 3.0;   // m/s for "fleeing"
    static constexpr int SAMPLES = 41;       // instants over one cycle, the last on the first
    static constexpr double PLANTED = 0.015;  // m above the lowest foot height that still counts as planted
    static constexpr int LEAST = 4;          // planted intervals needed
    static constexpr std::string_view LEFT_FOOT = "mixamorig_LeftFoot";
    static constexpr std::string_view RIGHT_FOOT = "mixamorig_RightFoot";

    struct Speeds {
        double walking = 0.0;  // 0: not measured
        double fleeing = 0.0;
    };

    // "<set>|<hips rest height, 3 decimals>" (1.0 without that bone).
    [[nodiscard]] static std::string key(std::string_view animation_set, const engine::Skeleton3D& skeleton,
                                         std::string_view hips_bone);
    // Measures "npc/walking" and "npc/fleeing" unless the key is known; failures store 0.
    static void ensure(const std::string& key, engine::anim::AnimationPlayer* player, engine::Skeleton3D* skeleton,
                       double scale);
    // The measured speed, else the clip's default.
    [[nodiscard]] static double speed(std::string_view key, std::string_view clip);
    [[nodiscard]] static const std::map<std::string, Speeds, std::less<>>& all();
    // m/s of the planted foot of `clip` (a full name such as "npc/walking"), or 0. `scale`
    // turns skeleton units into the pedestrian's metres.
    [[nodiscard]] static double measure(engine::anim::AnimationPlayer* player, engine::Skeleton3D* skeleton,
                                        std::string_view clip, double scale);
    static void clear();
};

}  // namespace game
