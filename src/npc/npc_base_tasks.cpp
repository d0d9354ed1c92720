// NPCBase: the tasks other areas give a pedestrian (seating, routes, escapes, holds) and its
// steps aside from vehicles.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animation_player.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/skeleton3d.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_fade.h"
#include "src/npc/npc_model_setup.h"
#include "src/npc/npc_state_machine.h"
#include "src/npc/npc_step_aside.h"
#include "src/npc/plaza_walks.h"

namespace game {

namespace {

// Drops the height, so that lengths and projections are taken on the ground plane.
glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Strips scale and shear but keeps the origin: x keeps its direction, y is made square to it, and
// z comes from their cross product, which gives a right-handed basis. The first two axes must be
// neither zero nor parallel, or normalize divides by zero.
engine::Transform3D orthonormal(const engine::Transform3D& t) {
    engine::Transform3D out = t;
    const glm::vec3 x = glm::normalize(t.basis[0]);
    const glm::vec3 y = glm::normalize(t.basis[1] - x * glm::dot(x, t.basis[1]));
    out.basis = glm::mat3(x, y, glm::cross(x, y));
    return out;
}

}  // namespace

// `seated` is set first because the calls below read it: a newly made arm pose starts inactive and
// the arm mode becomes SIT. The body takes the chair's place without its scale, while the arm pose
// gets the chair's transform as given. Freezing comes last, once the mode and the state are
// settled.
void NPCBase::sit_at(const engine::Transform3D& chair) {
    seated = true;
    on_route = true;
    set_global_transform(orthonormal(chair));
    velocity_ = glm::vec3(0.0f);
    if (visual) visual->snap();
    if (skeleton) ensure_arm_pose()->seat = chair;
    if (engine::Node3D* u = prop("parapluie")) u->set_visible(false);
    refresh_arm_mode();
    set_wait_reason("seat");
    change_state("Wait");
    freeze_seated();
}

// Undoes the seat's hold on the animation and arms only if the body was seated; waving, any fade
// and the collision layers are reset in either case. Without a door the body stays where it is.
void NPCBase::leave_ride(const std::optional<glm::vec3>& door) {
    if (seated) {
        seated = false;
        if (anim_player) anim_player->set_active(true);
        if (arm_pose) arm_pose->set_active(true);
    }
    if (door) set_global_position(*door);
    waving_ = false;
    refresh_arm_mode(false);
    NpcFade::end(*this);
    set_collision(LAYER, MASK);
}

// The order matters: the player is stopped so that it no longer writes bones, the skeleton returns
// to its rest pose, the sitting pose is applied once by a direct call, and then the arm pose is
// switched off as well.
void NPCBase::freeze_seated() {
    if (anim_player) {
        anim_player->stop();
        anim_player->set_active(false);
    }
    if (skeleton) skeleton->reset_bone_poses();
    if (arm_pose && skeleton) {
        arm_pose->_sit(*skeleton);
        arm_pose->set_active(false);
    }
    NpcModelSetup::each_mesh(*this, [](engine::MeshInstance3D& m) { m.set_cast_shadows(engine::render::ShadowCasting::off); });
}

// A dir of 0 draws the direction at random; other values are reduced to 1 or −1. An empty line is
// accepted and leaves i at 0.
void NPCBase::start_route(const std::vector<glm::vec3>& pts, int index, int dir) {
    if (dir == 0) dir = rng.chance(0.5) ? 1 : -1;
    dir = dir > 0 ? 1 : -1;
    const int last = std::max(static_cast<int>(pts.size()) - 1, 0);
    route.clear();
    // Room for the longer lines it may walk on to, so a continuation seldom reallocates.
    route.pts.reserve(std::max(pts.size(), ROUTE_POINTS));
    // `pts` must not be route.pts itself, since a vector cannot be assigned from its own elements.
    route.pts.assign(pts.begin(), pts.end());
    // `index` names a segment, and the walk heads for the end that lies ahead: index 2 gives point
    // 3 forwards and point 2 backwards. The clamp keeps a start on the last point inside the line.
    route.i = std::clamp(dir > 0 ? index + 1 : index, 0, last);
    route.dir = dir;
    route.plaza = PlazaWalks::is_loop(pts);
    lane = rng.range(-0.35, 0.35);
    change_state("Stroll");
}

// Route and escape are mutually exclusive here: the stroll's route goes first, and the
// continuation is kept with the escape for use after the run.
void NPCBase::run_away(const std::vector<glm::vec3>& pts, const std::optional<EscapeContinuation>& then,
                       const std::optional<EscapeGuard>& guard) {
    route.clear();
    escape.clear();
    escape.pts = pts;
    escape.then = then;
    escape.guard = guard;
    change_state("Escape");
}

void NPCBase::hold(std::string_view reason) {
    on_route = true;
    route.clear();
    escape.clear();
    // A body already waiting for another reason starts a fresh wait.
    if (is_in_state("Wait") && wait_reason_ != reason) change_state("Idle");
    // The reason is set before the state changes, so "Wait" finds it on entering.
    set_wait_reason(reason);
    change_state("Wait");
}

// The partner gets a copy of the route, so each then advances its own. Both take the slower pace,
// which overwrites the faster one's stroll_speed.
void NPCBase::leave_with_partner() {
    NPCBase* other = partner.get();
    if (!other || route.empty()) return;
    other->route = route;
    // Beside a pram the pair walks wider: the two stay clear of each other's avoidance disc.
    const double side = std::max(PARTNER_SIDE, static_cast<double>(NpcAvoidance::radius_for(behaviour) +
                                                                   NpcAvoidance::radius_for(other->behaviour)) +
                                                    PARTNER_CLEARANCE);
    // The partner goes on the far side of the centre line: with a side of 0.8, lane 0.2 gives −0.6
    // and lane −0.2 gives 0.6, a gap of 0.8 either way.
    other->lane = lane > 0.0 ? lane - side : lane + side;
    const double pace = std::min(stroll_speed, other->stroll_speed);
    stroll_speed = other->stroll_speed = pace;
}

// Besides leaving avoidance, a pinned body ignores dodge, evade and witness_violence, which test
// this flag.
void NPCBase::pin() {
    pinned_ = true;
    NpcAvoidance::remove(*this);
}

// Projects the body onto the line of its current segment, then shifts it sideways by its lane,
// keeping its height. For a segment from the origin towards +z and a lane of 0.3, a body at x = 2,
// z = 4 moves to x = 0.3, z = 4. At the route's start the previous point is the target itself, the
// length is zero and the body stays put.
void NPCBase::snap_to_lane() {
    if (route.pts.empty()) return;
    const int n = static_cast<int>(route.pts.size());
    const int i = std::clamp(route.i, 0, n - 1);
    const glm::vec3 prev = route.pts[static_cast<size_t>(std::clamp(i - route.dir, 0, n - 1))];
    const glm::vec3 along = ground(route.pts[static_cast<size_t>(i)] - prev);
    const float length = glm::length(along);
    if (length < 0.0001f) return;
    const glm::vec3 d = along / length;
    const glm::vec3 p = global_position();
    const glm::vec3 on_line = prev + d * glm::dot(ground(p - prev), d);
    const glm::vec3 left(d.z, 0.0f, -d.x);
    const glm::vec3 at = on_line + left * static_cast<float>(lane);
    set_global_position({at.x, p.y, at.z});
    if (avoidance) NpcAvoidance::stand(*this);
}

// --- reactions to vehicles

void NPCBase::dodge(const engine::Node3D& vehicle, double clear) {
    // A dodge under way is left to finish. evade does not test dodge_left_, so it can replace a
    // dodge, but not a previous evasion while evading_ is set.
    if (pinned_ || seated || dodge_left_ > 0.0 || is_in_state("Dead")) return;
    step_aside(NpcStepAside::shift(global_position(), route, vehicle, clear), DODGE_TIME);
}

void NPCBase::evade(const engine::Node3D& vehicle, double clear) {
    if (pinned_ || seated || evading_ || is_in_state("Dead")) return;
    step_aside(NpcStepAside::shift(global_position(), route, vehicle, clear), EVADE_TIME);
    evading_ = true;
}

// The shift becomes a velocity: 1.2 m over 0.6 s is 2 m/s. The duration must not be zero.
void NPCBase::step_aside(glm::vec3 shift, double duration) {
    dodge_ = shift / static_cast<float>(duration);
    dodge_left_ = duration;
}

}  // namespace game
