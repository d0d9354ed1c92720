#pragma once
// AnimatedCharacter: what the runner's animated-character check asks of a character: its
// skeleton, its animation player and, when it knows them better than its player does (a blend
// tree mixing several), the clips in play.

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Skeleton3D;
namespace anim {
class AnimationPlayer;
}
}  // namespace engine

namespace game {

class AnimatedCharacter {
public:
    virtual ~AnimatedCharacter() = default;
    [[nodiscard]] virtual engine::Skeleton3D* skeleton() const = 0;
    [[nodiscard]] virtual engine::anim::AnimationPlayer* anim_player() const = 0;
    // The full names of the clips in play; none: the animation player's current clip counts.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> playing_clips() const { return std::nullopt; }
};

}  // namespace game
