// The decision of a step: what lies ahead (other pedestrians, waiting groups, fixed obstacles,
// the player), on which side to pass it, how much to slow down, and the separation that keeps
// bodies apart between decisions; the sidewalk band probed across the kerbs.

#include <algorithm>
#include <array>
#include <cmath>

#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_avoidance_state.h"
#include "src/npc/npc_base.h"
#include "src/npc/sidewalk_network.h"
#include "src/systems/surface_height.h"

namespace game::avoidance {
namespace {

using Agent = NpcAvoidanceAgent;
constexpr double INF = std::numeric_limits<double>::infinity();

// What one decision gathers.
struct Decision {
    Agent& a;
    const Frame& fr;
    double sp = 0.3;     // m/s, own speed
};

// An obstacle: where it is, how it moves, how big it is, whom it stands for.
struct Obstacle {
    glm::vec2 q{0.0f};
    glm::vec2 vb{0.0f};
    float rb = 0.0f;
    bool still = false;
    uint64_t tie = 1;
    const Agent* agent = nullptr;
    bool wall = false;   // from the table of fixed obstacles
};

// Files a close neighbour for separation. With the list full (a car's discs and a crowd about),
// the one with the most room to spare gives way to a nearer one: a walker pressed against a car
// must keep the discs it touches, not the far row of them.
void keep_near(Agent& a, glm::vec2 P, const Agent::Near& e) {
    if (a.near_count < Agent::MAX_NEAR) {
        a.near[static_cast<size_t>(a.near_count++)] = e;
        return;
    }
    const auto spare = [P](const Agent::Near& n) { return glm::length(n.fix - P) - n.need; };
    Agent::Near* roomiest = &a.near[0];
    for (Agent::Near& n : a.near) {
        if (spare(n) > spare(*roomiest)) roomiest = &n;
    }
    if (spare(e) < spare(*roomiest)) *roomiest = e;
}

double consider(Decision& d, const Obstacle& ob) {
    Agent& a = d.a;
    const Frame& fr = d.fr;
    const double need = a.r + ob.rb;
    const glm::vec2 rel = ob.q - fr.P;
    const double dist = glm::length(rel);
    if (dist < need + 1.2) keep_near(a, fr.P, {ob.agent, ob.q, static_cast<float>(need)});
    if (dist > NpcAvoidance::LOOK) return 1.0;
    const double df = glm::dot(rel, fr.f);
    const double dl = glm::dot(rel, fr.rt);
    const double want = need + NpcAvoidance::COMFORT;
    if (df < -0.2 || std::abs(dl) > want + 0.5) return 1.0;
    const double vf = glm::dot(ob.vb, fr.f);
    const double closing = d.sp - vf;
    if (closing < 0.05 || df - need > NpcAvoidance::HORIZON * closing) return 1.0;
    const double xj = fr.s_me + dl;
    const bool clear = std::abs(dl) >= need;
    if (!ob.still && vf < -0.3) {
        // Oncoming: each keeps to the side it already leans to, the right by default.
        if (dl > NpcAvoidance::KEEP_SIDE) a._hi_bound = std::min(a._hi_bound, std::max(xj - want, fr.lo));
        else a._lo_bound = std::max(a._lo_bound, std::min(xj + want, fr.hi));
        if (fr.hi - fr.lo < need && !clear && df < want + 1.2) {
            if (a.id > ob.tie) {
                a._block = 2;
                return 0.0;
            }
            return 0.5;
        }
        return !clear && df < need + 0.6 ? 0.3 : 1.0;
    }
    state().pass.push_back({df, xj, want, need, vf, ob.still, clear, ob.agent == nullptr, ob.wall});
    return 1.0;
}

double pass_obstacles(Decision& d) {
    Agent& a = d.a;
    const Frame& fr = d.fr;
    auto& pass = state().pass;
    std::sort(pass.begin(), pass.end(), [](const Pass& x, const Pass& y) { return x.df < y.df; });
    double pace = 1.0;
    for (const Pass& o : pass) {
        double left = 0.0, right = 0.0;
        // -1 passes it on its left, +1 on its right, 0 neither fits, with `reach` between the centres.
        const auto side_for = [&](double reach) {
            left = o.xj - reach;
            right = o.xj + reach;
            const bool left_fits = left >= std::max(a._lo_bound, fr.lo - 0.01);
            const bool right_fits = right <= std::min(a._hi_bound, fr.hi + 0.01);
            if (left_fits && right_fits) return o.still && std::abs(right - fr.s_me) < std::abs(left - fr.s_me) ? 1 : -1;
            return left_fits ? -1 : (right_fits ? 1 : 0);
        };
        int side = side_for(o.want);
        // A fixed obstacle that leaves no room with the comfort margin either side (a pram
        // beside a car parked astride the kerb of a narrow sidewalk) is squeezed by, bodies
        // touching, rather than stood beside for good; the bound holds once abreast of it too,
        // or the walker would drift back into it as soon as it is just clear. People standing
        // in the way are not squeezed past: that would press the walker against what lies
        // beyond them.
        if (side == 0 && o.still && o.fixed) side = side_for(o.need);
        if (side < 0) a._hi_bound = std::min(a._hi_bound, left);
        else if (side > 0) a._lo_bound = std::max(a._lo_bound, right);
        if (side == 0) {
            if (o.clear || o.df >= o.want + 1.0) continue;
            const double follow = o.still ? 0.0 : std::clamp(o.vf / d.sp, 0.0, 1.0);
            const double p = o.df < o.want + 0.1 ? follow : follow + 0.3 * (1.0 - follow);
            pace = std::min(pace, p);
            if (o.wall) a._wall_pace = std::min(a._wall_pace, p);
            if (p <= 0.0) a._block = std::max(a._block, 1);
            if (p <= 0.0 && o.wall) a._walled = true;
        } else if (!o.clear && o.df < o.want + 0.4) {
            pace = std::min(pace, 0.3);
            if (o.wall) a._wall_pace = std::min(a._wall_pace, 0.3);
        }
    }
    pass.clear();
    return pace;
}

// Another pedestrian, with the discs of the group or the talk it stands in.
double consider_agent(Decision& d, const Agent& b, double near_max) {
    const Frame& fr = d.fr;
    const NPCBase& other = *b.node;
    const bool fresh = fr.now - b.frame <= 2;
    const glm::vec2 q = fresh ? b.p : glm::vec2(other.global_position().x, other.global_position().z);
    const glm::vec2 vb = fresh ? b.v : glm::vec2(0.0f);
    const glm::vec2 rel = q - fr.P;
    const float dist = glm::length(rel);
    if (dist > NpcAvoidance::LOOK) return 1.0;
    if (glm::dot(rel, fr.f) < -0.2f && dist > near_max) return 1.0;
    const bool still = glm::length(vb) < NpcAvoidance::STILL;
    double pace = 1.0;
    float extra = 0.0f;
    const std::string_view reason = other.wait_reason();
    if (still && (reason == "talk" || reason == "group")) {
        extra = NpcAvoidance::SOCIAL;
        if (std::isfinite(other.group_center.x)) {
            const glm::vec2 gc(other.group_center.x, other.group_center.z);
            pace = std::min(pace, consider(d, {gc, {}, glm::length(q - gc) + NpcAvoidance::SOCIAL, true, 1, nullptr}));
        }
        if (const NPCBase* partner = other.partner.get(); partner && partner != d.a.node) {
            const glm::vec2 mid = (q + glm::vec2(partner->global_position().x, partner->global_position().z)) * 0.5f;
            pace = std::min(pace, consider(d, {mid, {}, glm::length(q - mid) + NpcAvoidance::SOCIAL, true, 1, nullptr}));
        }
    }
    return std::min(pace, consider(d, {q, vb, b.r + extra, still, b.id, &b}));
}

double probe(glm::vec3 m, glm::vec2 n) {
    const glm::dvec2 at(m.x, m.z);
    if (!SurfaceHeight::is_loaded(at)) return -1.0;
    const double h0 = SurfaceHeight::at_or_below(at, m.y, 0.3);
    double extent = 0.0;
    for (const double d : NpcAvoidance::PROBE) {
        const double h = SurfaceHeight::at_or_below(at + glm::dvec2(n) * d, m.y, 0.3);
        if (std::abs(h - h0) > NpcAvoidance::FLAT) break;
        extent = d;
    }
    return std::max(extent, NpcAvoidance::MIN_HALF);
}

uint64_t band_key(glm::vec3 m) {
    const auto q = [](float v) { return static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 5.0f)))); };
    // 21 bits each: 0.2 m steps over ±200 km, wrapping beyond.
    return ((q(m.x) & 0x1fffff) << 42) | ((q(m.z) & 0x1fffff) << 21) | (q(m.y) & 0x1fffff);
}

}  // namespace

void decide(Agent& a, const Frame& fr) {
    State& s = state();
    a._lo_bound = -INF;
    a._hi_bound = INF;
    a._block = 0;
    a._wall_pace = 1.0;
    a._walled = false;
    a.near_count = 0;
    s.pass.clear();
    Decision d{a, fr, std::max(a.node->stroll_speed, 0.3)};
    const double near_max = a.r + 0.55 + 0.15 + 1.2;
    double pace = 1.0;
    const glm::vec2 ahead = fr.P + fr.f * 2.0f;
    const bool running_off = a.node->current_state() == "Escape";
    const int cx = static_cast<int>(std::floor(ahead.x / NpcAvoidance::CELL));
    const int cz = static_cast<int>(std::floor(ahead.y / NpcAvoidance::CELL));
    for (int x = cx - 1; x <= cx + 1; ++x) {
        for (int z = cz - 1; z <= cz + 1; ++z) {
            const glm::ivec2 cell(x, z);
            for (const Agent* b : s.grid.bucket(cell)) {
                if (b != &a && b->cell == cell) pace = std::min(pace, consider_agent(d, *b, near_max));
            }
            const uint64_t key = cell_key(cell);
            if (const auto it = s.fixed.find(key); it != s.fixed.end()) {
                for (const Fixed& e : it->second) {
                    if (running_off && e.owner <= NpcAvoidance::FIXED_OWNER_PARKED_FIRST) continue;
                    const glm::vec2 rel = e.p - fr.P;
                    if (glm::length(rel) > NpcAvoidance::LOOK || glm::dot(rel, fr.f) < -0.5f) continue;
                    pace = std::min(pace, consider(d, {e.p, {}, e.r, true, 1, nullptr, true}));
                }
            }
        }
    }
    refresh_player(*a.node, fr.now);
    // A player on another level (swimming under the quay wall, on a deck overhead) is not in the way.
    if (s.player_pos && std::abs(s.player_y - fr.y) <= NpcAvoidance::PLAYER_LEVEL) {
        pace = std::min(pace, consider(d, {*s.player_pos, s.player_vel, NpcAvoidance::RADIUS_PLAYER,
                                           glm::length(s.player_vel) < NpcAvoidance::STILL, 1, &s.player_agent}));
    }
    const bool nothing = a.near_count == 0 && s.pass.empty();
    a.pace_goal = std::min(pace, pass_obstacles(d));
    a.quiet = nothing && a._lo_bound == -INF && a._hi_bound == INF && a.pace_goal >= 1.0;
}

glm::vec2 separate(Agent& a, const Frame& fr, glm::vec2 C, double delta, bool still_only) {
    State& s = state();
    std::array<glm::vec2, Agent::MAX_NEAR> at{};
    std::array<float, Agent::MAX_NEAR> need{};
    int n = 0;
    for (int k = 0; k < a.near_count; ++k) {
        const Agent::Near& e = a.near[static_cast<size_t>(k)];
        if (still_only && e.agent) continue;
        glm::vec2 q = e.fix;
        if (e.agent == &s.player_agent) {
            if (!s.player_pos) continue;
            q = *s.player_pos;
        } else if (e.agent) {
            if (fr.now - e.agent->frame <= 2) q = e.agent->p;
            else q = {e.agent->node->global_position().x, e.agent->node->global_position().z};
        }
        at[static_cast<size_t>(n)] = q;
        need[static_cast<size_t>(n++)] = e.need;
    }
    const glm::vec2 P = fr.P;
    glm::vec2 push(0.0f);
    for (int k = 0; k < n; ++k) {
        const glm::vec2 rel = P - at[static_cast<size_t>(k)];
        const float dist = glm::length(rel);
        if (dist >= need[static_cast<size_t>(k)]) continue;
        push += (dist < 0.0001f ? fr.rt : rel / dist) * (need[static_cast<size_t>(k)] - dist);
    }
    // A move may overlap a neighbour as long as it widens the gap.
    const auto fits = [&](glm::vec2 X) {
        for (int k = 0; k < n; ++k) {
            const float dx = glm::length(X - at[static_cast<size_t>(k)]);
            const float dp = glm::length(P - at[static_cast<size_t>(k)]);
            if (dx < need[static_cast<size_t>(k)] - 0.0001f && dx < dp - 0.00001f) return false;
        }
        return true;
    };
    if (push != glm::vec2(0.0f)) {
        const float limit = static_cast<float>(NpcAvoidance::SEP_SPEED * delta);
        const float len = glm::length(push);
        glm::vec2 pushed = C + (len > limit ? push * (limit / len) : push);
        if (fr.mode == Mode::sidewalk) {
            const double s_p = fr.lateral(P);
            const double s = fr.lateral(pushed);
            const double clamped = std::clamp(s, std::min(fr.lo, s_p), std::max(fr.hi, s_p));
            pushed += fr.rt * static_cast<float>(clamped - s);
        }
        if (fits(pushed)) return pushed;
    }
    if (fits(C)) return C;
    // Its sideways part alone, or its forward part alone (neither for a step straight ahead).
    const glm::vec2 side = fr.rt * glm::dot(C - P, fr.rt);
    if (glm::length(side) > 0.0001f) {
        if (fits(P + side)) return P + side;
        if (fits(C - side)) return C - side;
    }
    // Held a while against neighbours on every side it would go (three met at a corner of the
    // sidewalks, each walking into another, every way back as well): it slides round them, the
    // step turned by the least angle that narrows no gap, inside the band. Standing there would
    // hold them all for good.
    const glm::vec2 step = C - P;
    if (a.stuck >= NpcAvoidance::SLIDE_AFTER && glm::length(step) > 0.0001f) {
        // The cosine and sine of ±45°, ±90° and ±135°.
        static constexpr float H = 0.70710678f;
        static constexpr std::array<glm::vec2, 6> TURNS = {
            {{H, H}, {H, -H}, {0.0f, 1.0f}, {0.0f, -1.0f}, {-H, H}, {-H, -H}}};
        for (const glm::vec2 t : TURNS) {
            glm::vec2 X = P + glm::vec2(step.x * t.x - step.y * t.y, step.x * t.y + step.y * t.x);
            if (fr.mode == Mode::sidewalk) {
                const double s_p = fr.lateral(P);
                const double s = fr.lateral(X);
                X += fr.rt * static_cast<float>(std::clamp(s, std::min(fr.lo, s_p), std::max(fr.hi, s_p)) - s);
            }
            if (glm::length(X - P) > 0.0001f && fits(X)) return X;
        }
    }
    return P;
}

void band(Agent& a, const NPCBase& npc) {
    const NpcRoute& r = npc.route;
    if (r.plaza) {
        a.lo = -(NpcAvoidance::PLAZA_HALF - NpcAvoidance::EDGE);
        a.hi = NpcAvoidance::PLAZA_HALF - NpcAvoidance::EDGE;
        return;
    }
    const auto [i0, i1] = r.walked_segment();
    const glm::vec3 p0 = r.pts[static_cast<size_t>(std::min(i0, i1))], p1 = r.pts[static_cast<size_t>(std::max(i0, i1))];
    const glm::vec3 m = (p0 + p1) * 0.5f;
    std::pair<float, float> extents{0.5f, 0.5f};
    State& s = state();
    const uint64_t key = band_key(m);
    if (const std::pair<float, float>* cached = s.bands.find(key)) {
        extents = *cached;
    } else if (const glm::vec2 d(p1.x - p0.x, p1.z - p0.z); glm::length(d) >= 0.0001f) {
        const float w = SidewalkNetwork::width_of(r.pts);
        const double half = w > 0.0f ? std::max(w * 0.5, NpcAvoidance::MIN_HALF) : -1.0;
        const glm::vec2 f = d / glm::length(d);
        const double left = probe(m, {f.y, -f.x}), right = probe(m, {-f.y, f.x});
        if (left < 0.0 || right < 0.0) {
            const float h = static_cast<float>(half > 0.0 ? half : NpcAvoidance::MIN_HALF);
            extents = {h, h};
        } else {
            double l = left, rr = right;
            if (half > 0.0) {
                l = std::min(l, half);
                rr = std::min(rr, half);
            } else if (l >= NpcAvoidance::PROBE.back() && rr >= NpcAvoidance::PROBE.back()) {
                l = rr = NpcAvoidance::FLUSH_HALF;
            }
            extents = {static_cast<float>(l), static_cast<float>(rr)};
            if (s.bands.size() > NpcAvoidance::MAX_BANDS) s.bands.clear();
            s.bands.insert(key, extents);
        }
    }
    const double left_ext = r.dir > 0 ? extents.first : extents.second;
    const double right_ext = r.dir > 0 ? extents.second : extents.first;
    a.lo = -(left_ext - NpcAvoidance::EDGE);
    a.hi = right_ext - NpcAvoidance::EDGE;
}

}  // namespace game::avoidance
