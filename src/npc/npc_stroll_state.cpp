#include "src/npc/npc_stroll_state.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_body_view.h"
#include "src/npc/npc_ground.h"
#include "src/npc/npc_keep_clear.h"
#include "src/npc/sidewalk_network.h"
#include "src/npc/plaza_walks.h"

namespace game {

namespace {

glm::vec3 ground(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

float ground_length(glm::vec3 v) { return std::hypot(v.x, v.z); }

float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(b.x - a.x, b.z - a.z); }

int clamped(int i, size_t n) { return std::clamp(i, 0, static_cast<int>(n) - 1); }

// The height of segment a → b at the ground projection of `p` (clamped to the segment).
float height_along(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float len2 = abx * abx + abz * abz;
    const float t = len2 > 1e-12f ? std::clamp(((p.x - a.x) * abx + (p.z - a.z) * abz) / len2, 0.0f, 1.0f) : 0.0f;
    return a.y + (b.y - a.y) * t;
}

}  // namespace

void NpcStrollState::enter() {
    NPCBase& n = *npc();
    held_ = 0.0;
    n.on_route = true;
    n.set_velocity(glm::vec3(0.0f));
    NpcAvoidance::stand(n);
    n.play_animation(NPCBase::ANIM_WALKING);
}

void NpcStrollState::exit() { npc()->set_walk_speed_scale(1.0); }

glm::vec3 NpcStrollState::lane_point(const NPCBase& n) {
    const NpcRoute& r = n.route;
    if (r.kerb) return *r.kerb;
    if (r.cross_to) return *r.cross_to;
    const glm::vec3 p = r.pts[static_cast<size_t>(clamped(r.i, r.pts.size()))];
    // Heading for the first point of a line just joined, the lane is that of the line's first
    // segment, not the line's own centre, where every walker joining there would meet.
    const auto [from, to] = r.walked_segment();
    const glm::vec3 along = ground(r.pts[static_cast<size_t>(to)] - r.pts[static_cast<size_t>(from)]);
    const float length = ground_length(along);
    if (length < 0.0001f) return p;
    const glm::vec3 left = glm::vec3(along.z, 0.0f, -along.x) / length;
    return p + left * static_cast<float>(n.lane - NpcAvoidance::offset(n));
}

float NpcStrollState::height_on_route(const NPCBase& n, glm::vec3 at, float body_y) {
    const NpcRoute& r = n.route;
    if (r.kerb) return r.kerb->y;
    if (r.cross_from && r.cross_to) {
        const glm::vec3 a = *r.cross_from, b = *r.cross_to;
        const float total = ground_distance(a, b);
        const float t = std::clamp(ground_distance(a, at) / std::max(total, 0.01f), 0.0f, 1.0f);
        const float kerb = a.y + (b.y - a.y) * t;
        const float road = static_cast<float>(NpcGround::height_at({at.x, body_y, at.z}));
        const float edge = std::clamp(std::min(t, 1.0f - t) * total / static_cast<float>(KERB_STEP), 0.0f, 1.0f);
        return kerb + (std::min(kerb, road) - kerb) * edge;
    }
    const glm::vec3 p = r.pts[static_cast<size_t>(clamped(r.i, r.pts.size()))];
    const glm::vec3 prev = r.pts[static_cast<size_t>(clamped(r.i - r.dir, r.pts.size()))];
    return height_along(prev, p, at);
}

void NpcStrollState::physics_update(double delta) {
    NPCBase& n = *npc();
    if (n.route.empty()) {
        n.on_route = false;
        n.change_state("Idle");
        return;
    }
    // A step aside carries the body for its short while and the walk waits: walking on would undo
    // it, as for someone crossing in front of a bus who steps back towards the kerb behind.
    if (n.dodge_left() > 0.0) {
        n.set_velocity(n.dodge_velocity());
        return;
    }
    const double speed = n.stroll_speed * (n.route.plaza ? PLAZA_PACE : 1.0) * NpcAvoidance::pace(n);
    n.set_walk_speed_scale(speed / NPCBase::STROLL_SPEED);
    // The walking point waits for a visible body that lags.
    const double leash = n.visual && n.visual->drives() ? n.visual->gait().leash() : 1.0;
    float step = static_cast<float>(speed * delta * leash);
    const glm::vec3 from = n.global_position();
    glm::vec3 proposed = from;
    glm::vec3 target = lane_point(n);
    glm::vec3 flat = ground(target - proposed);
    for (int k = 0; k < MAX_REACHED && ground_length(flat) <= std::max(step, static_cast<float>(REACH)); ++k) {
        step = std::max(step - ground_length(flat), 0.0f);
        proposed = {target.x, proposed.y, target.z};
        // A pause or a crossing wait begins where the body stands.
        if (advance()) return;
        target = lane_point(n);
        flat = ground(target - proposed);
    }
    const float remaining = ground_length(flat);
    if (remaining > 1e-6f) proposed += flat * (std::min(step, remaining) / remaining);
    glm::vec3 next = NpcAvoidance::steer(n, from, proposed, delta);
    next.y = height_on_route(n, next, from.y);
    const float dt = static_cast<float>(std::max(delta, 0.0001));
    n.set_velocity(ground(next - from) / dt);
    n.place(next, flat, std::min(1.0, TURN_RATE * delta));
    held_ = n.route.kerb && held_on_the_kerb(n, from, proposed, next) ? held_ + delta : 0.0;
    if (held_ >= KERB_PATIENCE) {
        // People stand in the way of its spot: it waits where it is, out of everyone's way,
        // and crosses from there.
        n.route.cross_from = glm::vec3(next.x, n.route.kerb->y, next.z);
        n.route.kerb.reset();
        n.set_wait_reason("crossing");
        n.change_state("Wait");
    }
}

bool NpcStrollState::held_on_the_kerb(const NPCBase& n, glm::vec3 from, glm::vec3 proposed, glm::vec3 next) {
    if (NpcAvoidance::pace(n) < KERB_HELD) return true;
    const glm::vec3 spot = *n.route.kerb;
    const float meant = ground_distance(from, spot) - ground_distance(proposed, spot);
    const float made = ground_distance(from, spot) - ground_distance(next, spot);
    return meant > 0.001f && made < KERB_HELD * meant;
}

std::optional<glm::vec3> NpcStrollState::kerb_spot(const NPCBase& n, glm::vec3 end, glm::vec3 far) {
    const glm::vec3 across = ground(far - end);
    const float length = ground_length(across);
    if (length < 0.0001f) return end;
    const glm::vec3 road = across / length;
    const glm::vec3 along(-road.z, 0.0f, road.x);
    const float r = n.avoidance ? n.avoidance->r : NpcAvoidance::radius_for(n.behaviour);
    // Room beside the end for anyone stepping up onto it, a pram included.
    const float room = r + NpcAvoidance::RADIUS_PROP + KERB_GAP;
    std::array<glm::vec3, 4> spots = {end + along * room, end - along * room, end + (along - road) * room,
                                      end - (along + road) * room};
    const glm::vec3 at = n.global_position();
    std::sort(spots.begin(), spots.end(), [at](glm::vec3 a, glm::vec3 b) { return ground_distance(at, a) < ground_distance(at, b); });
    for (const glm::vec3 spot : spots) {
        if (on_sidewalk(spot, r) && NpcAvoidance::room_at(n, {spot.x, spot.z}, KERB_GAP)) return glm::vec3(spot.x, end.y, spot.z);
    }
    return std::nullopt;
}

bool NpcStrollState::on_sidewalk(glm::vec3 p, float radius) {
    const SidewalkSpot near = SidewalkNetwork::nearest(p, SPOT_REACH);
    if (near.empty()) return false;
    const std::vector<glm::vec3>& pts = near.pts();
    const size_t i = static_cast<size_t>(std::clamp(near.index, 0, static_cast<int>(pts.size()) - 2));
    const glm::vec3 seg = ground(pts[i + 1] - pts[i]);
    const float seg_length = ground_length(seg);
    if (seg_length > 1e-4f) {
        // Past a line's end the sidewalk may stop at a side street's kerb.
        const float t = glm::dot(ground(p - pts[i]), seg) / seg_length;
        if (t < -SPOT_OVERSHOOT || t > seg_length + SPOT_OVERSHOOT) return false;
    }
    const float width = SidewalkNetwork::width_of(pts);
    const float half = width > 0.0f ? width * 0.5f : static_cast<float>(NpcAvoidance::MIN_HALF);
    return ground_distance(near.point, p) + radius <= half;
}

bool NpcStrollState::advance() {
    NPCBase& n = *npc();
    NpcRoute& r = n.route;
    if (r.kerb) {
        r.kerb.reset();
        n.set_wait_reason("crossing");
        n.change_state("Wait");
        return true;
    }
    if (r.cross_to) {
        r.cross_from.reset();
        r.cross_to.reset();
        return false;
    }
    const int count = static_cast<int>(r.pts.size());
    if (const int next = r.i + r.dir; next >= 0 && next < count) {
        r.i = next;
        // No pause on a bus's path.
        if (r.plaza && n.rng.next_double() < PLAZA_STOP && !NpcKeepClear::blocked(ground(n.global_position()), KEEP_CLEAR)) {
            n.set_wait_reason("pause");
            n.change_state("Wait");
            return true;
        }
        return false;
    }
    const glm::vec3 end = r.pts[static_cast<size_t>(clamped(r.i, r.pts.size()))];
    if (PlazaWalks::is_loop(r.pts) && n.rng.next_double() < LOOP_AGAIN) {
        r.i = r.dir > 0 ? 1 : count - 2;
        return false;
    }
    const SidewalkContinuation next = SidewalkNetwork::continuation(n.rng, r.pts, end);
    // A walker about to cross waits on a spot of its own along the kerb; with none left, it
    // walks on back the way it came.
    std::optional<glm::vec3> spot;
    if (!next.empty() && next.crossing) spot = kerb_spot(n, end, next.forward ? next.pts().front() : next.pts().back());
    if (next.empty() || (next.crossing && !spot)) {
        r.dir = -r.dir;
        r.i = clamped(r.i + r.dir, r.pts.size());
        return false;
    }
    r.pts.assign(next.pts().begin(), next.pts().end());
    r.plaza = PlazaWalks::is_loop(r.pts);
    r.dir = next.forward ? 1 : -1;
    r.i = next.forward ? 0 : static_cast<int>(r.pts.size()) - 1;
    r.line_id = next.line->id;
    if (!next.crossing) return false;
    r.cross_from = *spot;
    r.cross_to = r.pts[static_cast<size_t>(r.i)];
    if (ground_distance(n.global_position(), *spot) > REACH) {
        r.kerb = spot;
        return false;
    }
    n.set_wait_reason("crossing");
    n.change_state("Wait");
    return true;
}

}  // namespace game
