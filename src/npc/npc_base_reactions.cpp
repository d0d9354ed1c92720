// NPCBase: its reactions to violence and to being run over: the blows it takes, the violence it
// sees, its flight along its own sidewalk, its death, and what it drops.

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "src/npc/npc_arm_pose.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_dropped_prop.h"
#include "src/npc/npc_props.h"
#include "src/npc/npc_state_machine.h"
#include "src/profiles/content_policy.h"

namespace game {

namespace {

// Height is ignored, so a difference in level does not add to the distance.
float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The states in which a witness does not react: it is busy with violence or already running.
constexpr std::array<std::string_view, 6> UNMOVED = {"Dead", "Knockdown", "Stagger", "Fight", "Escape", "Fleeing"};

}  // namespace

// Without a tree or a policy in it, the default content kind decides, so the question has an
// answer even for a body outside the scene.
bool NPCBase::violence_allowed() const {
    const engine::SceneTree* t = tree();
    const ContentPolicy* policy = t ? ContentPolicy::find(*t) : nullptr;
    return policy ? policy->allows("violence") : ContentPolicy::kind_allows(ContentPolicy::DEFAULT_KIND, "violence");
}

// A state that is already current is entered again directly, without being left, so a second blow
// during a stagger starts the stagger over.
void NPCBase::restart_state(std::string_view name) {
    if (!state_machine_) return;
    if (state_machine_->is_in_state(name)) {
        state_machine_->current_state()->enter();
    } else {
        state_machine_->change_state(name);
    }
}

bool NPCBase::can_be_hit() const {
    return !is_child() && !seated && state_machine_ && !is_in_state("Dead") && !is_in_state("Knockdown");
}

// An empty result means the blow was refused and nothing was recorded; otherwise the result is
// "down" or "stagger". The attacker, direction and power are stored before restart_state, so they
// are in place when the new state enters.
std::string_view NPCBase::take_hit(engine::Node3D* from, double power, glm::vec3 dir) {
    if (!violence_allowed() || !can_be_hit()) return {};
    // Bravery is drawn once, at the first accepted blow, and kept, so later blows do not change
    // the body's character.
    if (!brave_drawn) {
        brave = rng.chance(BRAVE_SHARE);
        brave_drawn = true;
    }
    attacker = from;
    hit_dir = dir;
    hit_power = power;
    ++hit_count;
    on_route = false;
    set_talking(false);
    // Three ways to fall: enough blows, one strong enough blow, or a fairly strong one after an
    // earlier hit. A second blow of power 1.8 fells the body by the last clause alone, whatever
    // the two constants are.
    const bool falls = hit_count >= HITS_TO_FALL || power >= KNOCKDOWN_POWER || (power >= 1.7 && hit_count >= 2);
    if (falls) drop_held(dir * static_cast<float>(DROP_THROW));
    restart_state(falls ? "Knockdown" : "Stagger");
    return falls ? "down" : "stagger";
}

void NPCBase::witness_violence(glm::vec3 from) {
    if (seated || pinned_ || !state_machine_) return;
    for (const std::string_view s : UNMOVED) {
        if (is_in_state(s)) return;
    }
    // Far off, one in two keeps calm.
    if (ground_distance(global_position(), from) > WITNESS_FLEE && rng.chance(0.5)) return;
    flee_from(from);
}

// The run follows the current route when escape_path finds a way along it; failing that, the route
// is dropped and the free "Fleeing" state takes over.
void NPCBase::flee_from(glm::vec3 from) {
    if (!state_machine_ || is_in_state("Dead")) return;
    set_talking(false);
    std::optional<EscapeContinuation> path = escape_path(route, global_position(), from);
    if (!path) {
        route.clear();
        on_route = false;
        change_state("Fleeing");
        return;
    }
    // At the end of the run it walks on along the same sidewalk, the way it ran.
    EscapeContinuation then{route.pts, path->index, path->dir};
    // `then` holds its own copy of the whole line because run_away clears the route it came from.
    run_away(path->pts, then, std::nullopt);
}

// Picks up to six route points leading away from the threat, or nothing when the route has fewer
// than two points. Take five points at x = 0, 10, 20, 30 and 40, with i = 3, dir = 1 and the
// threat at x = 35: the point behind is 15 m from it against 5 m, so the run turns back over
// points 2, 1 and 0, with index 0 and dir −1.
std::optional<EscapeContinuation> NPCBase::escape_path(const NpcRoute& route, glm::vec3 at, glm::vec3 from) {
    const int n = static_cast<int>(route.pts.size());
    if (n < 2) return std::nullopt;
    int i = std::clamp(route.i, 0, n - 1);
    int dir = route.dir < 0 ? -1 : 1;
    // The threat lies ahead: it turns back.
    const int behind = std::clamp(i - dir, 0, n - 1);
    const auto& pts = route.pts;
    // The half-metre margin keeps the present direction when both points are about equally far
    // from the threat.
    if (ground_distance(pts[static_cast<size_t>(behind)], from) > ground_distance(pts[static_cast<size_t>(i)], from) + 0.5f) {
        dir = -dir;
        i = behind;
    }
    EscapeContinuation path;
    int last = i;
    for (int j = i; j >= 0 && j < n && path.pts.size() < 6; j += dir) {
        path.pts.push_back(pts[static_cast<size_t>(j)]);
        last = j;
    }
    // A single point within a metre would be no run at all, so the caller falls back to fleeing
    // freely.
    if (path.pts.empty() || (path.pts.size() == 1 && ground_distance(path.pts.front(), at) <= 1.0f)) return std::nullopt;
    // The index names a segment by its lower point, hence the limit n − 2: a run forward that ends
    // on point 4 of five gives 3.
    path.index = std::clamp(last, 0, n - 2);
    path.dir = dir;
    return path;
}

// Unlike flee_from, this looks for no path along the sidewalk and goes straight to "Fleeing".
void NPCBase::trigger_flee() {
    if (seated || !state_machine_ || is_in_state("Dead") || is_in_state("Knockdown")) return;
    on_route = false;
    change_state("Fleeing");
}

// The impact is stored before the state changes. If a knockdown has already emptied the hands,
// drop_held returns at once and the props do not fall twice.
void NPCBase::kill(glm::vec3 impact) {
    if (!state_machine_ || is_in_state("Dead")) return;
    impact_velocity = impact;
    on_route = false;
    drop_held(impact);
    change_state("Dead");
}

// down_ makes this run once per fall, and also makes the final refresh_arm_mode choose NONE. The
// index advances only past entries that stay, since erasing one moves the next into its place. The
// leash stays in the list, hidden, and so do props that are neither pushed nor in hand.
void NPCBase::drop_held(glm::vec3 impact) {
    if (down_) return;
    down_ = true;
    for (size_t k = 0; k < props.size();) {
        auto& [name, node] = props[k];
        if (name == NpcProps::LEASH) {
            if (node) node->set_visible(false);
            ++k;
            continue;
        }
        const bool pushed = NpcProps::is_pushed(name);
        if (!pushed && !NpcProps::in_hand(name)) {
            ++k;
            continue;
        }
        // The arm pose lets go of the node before it is freed or thrown, so it no longer handles a
        // prop that has left the hand.
        if (arm_pose) std::erase_if(arm_pose->held, [n = node](const NpcArmPose::Held& h) { return h.node.get() == n; });
        if (node) {
            // A hidden prop (the phone under an umbrella) goes; a shown one falls.
            if (!node->is_visible()) {
                node->queue_free();
            } else {
                (void)NpcDroppedProp::drop(node, impact, pushed, rng);
            }
        }
        props.erase(props.begin() + static_cast<std::ptrdiff_t>(k));
    }
    refresh_arm_mode();
}

}  // namespace game
