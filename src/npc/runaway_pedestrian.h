#pragma once
// RunawayPedestrian: the pedestrian who leaves a taken car, until the street population makes
// its own: it runs through the escape points ("npc/fleeing"), then walks on along the sidewalk
// line it was given ("npc/walk"), or stands ("npc/idle"). It turns to face where it goes and
// belongs to the group "npc".

#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene3d/node3d.h"
#include "src/npc/contracts/fleeing_pedestrian.h"

namespace game {

class RunawayPedestrian : public engine::Node3D, public FleeingPedestrian {
public:
    static constexpr float WALK_SPEED = 1.4f;  // m/s along the sidewalk
    static constexpr const char* WALK_ANIMATION = "npc/walk";
    static constexpr const char* IDLE_ANIMATION = "npc/idle";

    RunawayPedestrian();

    // --- FleeingPedestrian
    [[nodiscard]] engine::Node3D& flee_node() override { return *this; }
    [[nodiscard]] std::string_view current_animation() const override { return animation_; }
    void run_away(const std::vector<glm::vec3>& pts, const std::optional<EscapeContinuation>& then) override;

    [[nodiscard]] bool running() const { return next_ < run_.size(); }
    [[nodiscard]] bool walking() const { return !running() && walk_next_ < walk_.size(); }

    // One physics tick of its movement.
    void step(double delta);

protected:
    void _physics_process(double delta) override { step(delta); }

private:
    // Moves towards `target` by at most `reach` m; true when reached, `reach` lowered by the
    // distance covered.
    bool advance(glm::vec3 target, float& reach);

    std::vector<glm::vec3> run_;
    size_t next_ = 0;
    std::vector<glm::vec3> walk_;
    size_t walk_next_ = 0;
    std::string_view animation_ = IDLE_ANIMATION;
};

}  // namespace game
