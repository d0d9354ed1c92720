/*
 * Moves a figure through two lists of points, the run first and the walk after it. run_away fills
 * both lists and resets their indexes; running() and walking() derive the phase from those
 * indexes, so each point reached moves the figure on without a separate state. step turns the
 * tick's time into a distance, which advance spends.
 */
#include "src/npc/runaway_pedestrian.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

RunawayPedestrian::RunawayPedestrian() {
    set_name("ConducteurEnFuite");
    add_to_group("npc");
    set_physics_process(true);
}

void RunawayPedestrian::run_away(const std::vector<glm::vec3>& pts, const std::optional<EscapeContinuation>& then) {
    run_ = pts;
    next_ = 0;
    walk_.clear();
    walk_next_ = 0;
    if (then && !then->pts.empty()) {
        // The line from the segment last run along, onwards in its direction.
        const int n = static_cast<int>(then->pts.size());
        // With index 3, a forward direction starts at point 4 and goes up, a backward one at point
        // 3 and goes down to 0. The clamp keeps a stale index on the line.
        int i = std::clamp(then->dir > 0 ? then->index + 1 : then->index, 0, n - 1);
        for (; i >= 0 && i < n; i += then->dir > 0 ? 1 : -1) walk_.push_back(then->pts[static_cast<size_t>(i)]);
    }
    animation_ = running() ? FLEE_ANIMATION : (walking() ? WALK_ANIMATION : IDLE_ANIMATION);
}

bool RunawayPedestrian::advance(glm::vec3 target, float& reach) {
    const glm::vec3 at = global_position();
    const glm::vec3 d = target - at;
    const float flat = std::hypot(d.x, d.z);
    engine::Transform3D t = global_transform();
    // The body looks along its -z.
    if (flat > 1e-4f) t.basis = engine::Transform3D::yaw_basis(std::atan2(d.x, d.z) + 3.14159265f);
    if (flat <= reach) {
        t.origin = target;
        set_global_transform(t);
        reach -= flat;
        return true;
    }
    // `flat` exceeds `reach` here, so it is not zero. The height moves by the same share as the
    // ground distance.
    t.origin = at + d * (reach / flat);
    set_global_transform(t);
    reach = 0.0f;
    return false;
}

void RunawayPedestrian::step(double delta) {
    if (running()) {
        // The distance is shared between points, so several close ones can be passed in one tick.
        float reach = RUN_SPEED * static_cast<float>(delta);
        while (running() && reach > 0.0f && advance(run_[next_], reach)) ++next_;
        if (running()) return;
    }
    if (walking()) {
        animation_ = WALK_ANIMATION;
        float reach = WALK_SPEED * static_cast<float>(delta);
        while (walking() && reach > 0.0f && advance(walk_[walk_next_], reach)) ++walk_next_;
        if (walking()) return;
    }
    animation_ = IDLE_ANIMATION;
}

}  // namespace game
