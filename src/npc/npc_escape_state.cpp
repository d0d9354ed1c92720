/*
 * Moves a pedestrian along a list of points at constant speed, then hands it over to a sidewalk
 * route or to idling. Each tick spends one step's length along the points, lets avoidance bend the
 * result, checks it against the path's guard, and takes the height from the path before placing
 * the body. Progress lives in the pedestrian's `escape` data (point index and stuck timer), so
 * that must be filled before the state is entered. Finishing clears it.
 */
#include "src/npc/npc_escape_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/anim/animation_player.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"

namespace game {

namespace {

// Height is ignored, so slopes and steps do not shorten the ground covered per tick.
float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The parameter of `p`'s ground projection on segment a → b, clamped to it.
float projection(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float len2 = abx * abx + abz * abz;
    // Two points at the same ground position would divide by zero; the start of the segment is
    // used instead.
    return len2 > 1e-12f ? std::clamp(((p.x - a.x) * abx + (p.z - a.z) * abz) / len2, 0.0f, 1.0f) : 0.0f;
}

// The segment of `pts` nearest to `p` on the ground; a later one wins only when nearer by more
// than a centimetre.
int nearest_segment(const std::vector<glm::vec3>& pts, glm::vec3 p) {
    int best = 0;
    float best_d = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const glm::vec3 q = pts[i] + (pts[i + 1] - pts[i]) * projection(pts[i], pts[i + 1], p);
        const float d = ground_distance(p, q);
        // At a corner shared by two segments both distances are equal, and the margin keeps the
        // earlier one despite rounding.
        if (d < best_d - 0.01f) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

void NpcEscapeState::enter() {
    NPCBase& n = *npc();
    n.on_route = true;
    n.set_velocity(glm::vec3(0.0f));
    const std::string_view clip = n.escape.anim.empty() ? NPCBase::ANIM_FLEEING : std::string_view(n.escape.anim);
    n.play_animation(clip);
    if (n.anim_player) n.anim_player->set_speed_scale(1.0);
    // Only the walking clip is rescaled: at twice STROLL_SPEED its rate doubles. exit() puts it
    // back to 1, or later states would inherit it.
    if (clip == NPCBase::ANIM_WALKING) n.set_walk_speed_scale(n.escape.speed.value_or(RUN_SPEED) * n.body_scale / NPCBase::STROLL_SPEED);
}

void NpcEscapeState::exit() { npc()->set_walk_speed_scale(1.0); }

void NpcEscapeState::physics_update(double delta) {
    NPCBase& n = *npc();
    NpcEscape& e = n.escape;
    if (e.empty()) {
        finish();
        return;
    }
    // Metres to cover this tick: at 4 m/s, body scale 1 and 1/60 s, about 0.067.
    float step = static_cast<float>(e.speed.value_or(RUN_SPEED) * n.body_scale * delta);
    const glm::vec3 from = n.global_position();
    glm::vec3 proposed = from;
    const int count = static_cast<int>(e.pts.size());
    int i = std::max(e.i, 0);
    // One step may pass several points. With 0.5 m to spend and points 0.2 m apart, two are passed
    // and 0.1 m is left for the stretch to the third, so close points do not slow the run.
    for (; i < count; ++i) {
        const float d = ground_distance(proposed, e.pts[static_cast<size_t>(i)]);
        if (d > step) break;
        step -= d;
        proposed = e.pts[static_cast<size_t>(i)];
    }
    e.i = i;
    // The last point is within reach: the body is put exactly on it, without avoidance.
    if (i >= count) {
        n.set_global_position(proposed);
        finish();
        return;
    }
    const glm::vec3 target = e.pts[static_cast<size_t>(i)];
    const float to_target = ground_distance(proposed, target);
    const glm::vec3 dir = to_target > 1e-6f ? glm::vec3(target.x - proposed.x, 0.0f, target.z - proposed.z) / to_target : glm::vec3(0.0f);
    proposed += dir * step;
    glm::vec3 next = NpcAvoidance::steer(n, from, proposed, delta);
    // The crowd may push the runner aside, never into the ground its guard keeps: there it
    // takes the path's own step.
    if (e.guard && !e.guard->allows(next)) next = proposed;
    // Measures how far avoidance moved the point from the wanted one, so a sideways push counts as
    // well as a brake. For a step of 0.067 m the limit is about 0.047 m; a single freer tick
    // resets the timer.
    if (ground_distance(proposed, next) > static_cast<float>(HELD_BACK) * step) e.stuck += delta;
    else e.stuck = 0.0;
    if (e.stuck > STUCK) {
        finish();
        return;
    }
    // Height is interpolated between the last point passed and the target: a quarter of the way
    // from 0 to 1 m gives 0.25. Before the first point the body's own position serves as the
    // start.
    const glm::vec3 prev = i > 0 ? e.pts[static_cast<size_t>(i) - 1] : from;
    next.y = prev.y + (target.y - prev.y) * projection(prev, target, next);
    // At 1/60 s this is about a sixth of the turn; the cap prevents turning too far when a tick
    // exceeds 0.1 s.
    n.place(next, dir, std::min(1.0, TURN_RATE * delta));
}

void NpcEscapeState::finish() {
    NPCBase& n = *npc();
    // Taken out first, since the path's data is cleared before the continuation is used.
    const std::optional<EscapeContinuation> then = std::move(n.escape.then);
    n.escape.clear();
    if (then && !then->pts.empty()) {
        // A single point has no segment to search, so the index given with the continuation is
        // used.
        const int index = then->pts.size() > 1 ? nearest_segment(then->pts, n.global_position()) : then->index;
        n.start_route(then->pts, index, then->dir);
        return;
    }
    n.on_route = false;
    n.change_state("Idle");
}

}  // namespace game
