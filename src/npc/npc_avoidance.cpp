#include "src/npc/npc_avoidance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "src/npc/npc_avoidance_state.h"
#include "src/npc/npc_base.h"
#include "src/npc/plaza_walks.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"

namespace game {

using avoidance::Frame;
using avoidance::Mode;
using Agent = NpcAvoidanceAgent;

namespace avoidance {

State& state() {
    static State s = [] {
        State st;
        st.pass.reserve(64);
        st.player_agent.id = 1;
        st.player_agent.r = NpcAvoidance::RADIUS_PLAYER;
        return st;
    }();
    return s;
}

int64_t now_of(const NPCBase& npc) {
    const engine::SceneTree* t = npc.tree();
    return t ? static_cast<int64_t>(t->physics_tick_count()) : 0;
}

void refresh_player(const NPCBase& npc, int64_t now) {
    State& s = state();
    if (s.player_tick == now) return;
    s.player_tick = now;
    engine::Node* node = s.player.get();
    if (!node && npc.is_inside_tree() && now - s.player_search >= 60) {
        s.player_search = now;
        node = dynamic_cast<engine::Node*>(npc.tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP));
        s.player = engine::ObjectRef<engine::Node>(node);
    }
    s.player_pos.reset();
    const auto* pc = dynamic_cast<const PlayerCharacter*>(node);
    if (!pc || !node->is_inside_tree() || pc->is_driving() || pc->riding_tram()) return;
    const glm::dvec3 at = pc->world_origin(), v = pc->world_velocity();
    s.player_pos = glm::vec2(static_cast<float>(at.x), static_cast<float>(at.z));
    s.player_y = static_cast<float>(at.y);
    s.player_vel = glm::vec2(static_cast<float>(v.x), static_cast<float>(v.z));
    s.player_agent.p = *s.player_pos;
    s.player_agent.v = s.player_vel;
}

}  // namespace avoidance

namespace {

glm::ivec2 cell_of(glm::vec2 p) {
    return {static_cast<int>(std::floor(p.x / NpcAvoidance::CELL)), static_cast<int>(std::floor(p.y / NpcAvoidance::CELL))};
}

double toward(double v, double goal, double step) { return v < goal ? std::min(v + step, goal) : std::max(v - step, goal); }

void unfile(Agent& a) {
    auto& list = avoidance::state().grid.bucket(a.cell);
    const auto at = std::find(list.begin(), list.end(), &a);
    if (at == list.end()) return;
    *at = list.back();
    list.pop_back();
}

void record(Agent& a, glm::vec2 p, glm::vec2 v, int64_t now) {
    a.p = p;
    a.v = v;
    a.frame = now;
    const glm::ivec2 c = cell_of(p);
    if (c == a.cell) return;
    unfile(a);
    a.cell = c;
    avoidance::state().grid.bucket(c).push_back(&a);
}

Agent& agent_of(NPCBase& npc) {
    if (npc.avoidance) return *npc.avoidance;
    auto made = std::make_unique<Agent>();
    made->node = &npc;
    made->id = npc.instance_id();
    made->r = NpcAvoidance::radius_for(npc.behaviour);
    Agent* a = made.get();
    avoidance::state().agents[a->id] = std::move(made);
    npc.avoidance = a;
    return *a;
}

glm::vec2 flat(glm::vec3 v) { return {v.x, v.z}; }

glm::vec2 normalised_or_zero(glm::vec2 v) {
    const float l = glm::length(v);
    return l < 0.0001f ? glm::vec2(0.0f) : v / l;
}

// The body's back (the opposite of the way it faces), north when it has none.
glm::vec2 back_of(const NPCBase& npc) {
    const glm::vec3 z = npc.global_transform().basis[2];
    const glm::vec2 b = normalised_or_zero({z.x, z.z});
    return b == glm::vec2(0.0f) ? glm::vec2(0.0f, -1.0f) : b;
}

// The mode and reference line of this step; true when the route's segment changed.
bool reference(Agent& a, NPCBase& npc, glm::vec2 P, glm::vec2 C, Frame& fr) {
    const NpcRoute& r = npc.route;
    glm::vec2 from = P, to = C;
    bool changed = false;
    if (r.kerb) {
        // Stepping along the kerb to the spot it waits on: a walk to a point, among the people
        // standing there.
        fr.mode = Mode::free;
        a.seg_i = -1;
    } else if (r.cross_to && r.cross_from) {
        fr.mode = Mode::crossing;
        from = flat(*r.cross_from);
        to = flat(*r.cross_to);
        changed = a.seg_i != -2;
        a.seg_i = -2;
        fr.base = 0.0;
    } else if (npc.on_route && !r.pts.empty()) {
        fr.mode = Mode::sidewalk;
        const int n = static_cast<int>(r.pts.size());
        const auto [first, second] = r.walked_segment();
        from = flat(r.pts[static_cast<size_t>(first)]);
        to = flat(r.pts[static_cast<size_t>(second)]);
        changed = a.seg_i != r.i || a.seg_dir != r.dir || a.seg_n != n || a.seg_first != r.pts.front();
        if (changed) {
            a.seg_i = r.i;
            a.seg_dir = r.dir;
            a.seg_n = n;
            a.seg_first = r.pts.front();
            a.r = NpcAvoidance::radius_for(npc.behaviour);
            avoidance::band(a, npc);
        }
        fr.base = -npc.lane;
    } else {
        fr.mode = Mode::free;
        a.seg_i = -1;
    }
    fr.o = from;
    glm::vec2 f = normalised_or_zero(to - from);
    if (f == glm::vec2(0.0f)) f = back_of(npc);
    fr.f = f;
    fr.rt = {-f.y, f.x};
    fr.P = P;
    return changed;
}

// Sends a walker that a fixed obstacle bars from crossing back to the kerb it set off from, to
// walk on along a line that ends there (the one it came by, whose end lies beside the spot it
// waited on); false when none is in.
bool cross_back(Agent& a, NPCBase& npc) {
    NpcRoute& r = npc.route;
    const glm::vec3 kerb = *r.cross_from;
    const SidewalkLine* back = nullptr;
    bool first = false;
    float best = SidewalkNetwork::JOIN;
    for (const SidewalkLine* line : SidewalkNetwork::lines_near(kerb, SidewalkNetwork::JOIN)) {
        const std::vector<glm::vec3>& pts = line->pts;
        for (const bool at_first : {true, false}) {
            const float d = glm::length(flat(at_first ? pts.front() : pts.back()) - flat(kerb));
            if (d >= best) continue;
            best = d;
            back = line;
            first = at_first;
        }
    }
    if (!back) return false;
    r.cross_from = r.cross_to;
    r.pts = back->pts;
    r.plaza = PlazaWalks::is_loop(r.pts);
    r.dir = first ? 1 : -1;
    r.i = first ? 0 : static_cast<int>(r.pts.size()) - 1;
    r.line_id = back->id;
    r.cross_to = r.pts[static_cast<size_t>(r.i)];
    a.off = a.off_goal = 0.0;
    a.pace = a.pace_goal = 1.0;
    return true;
}

// Turns a sidewalk walker back once it has stood blocked long enough, and one that a car parked
// across its way keeps from crossing the street. On a crossing only a fixed obstacle holds a
// walker: people there are passed at pace.
void unstick(Agent& a, NPCBase& npc, Mode mode, double dt) {
    if (a._block == 0 || (mode == Mode::crossing && !a._walled)) {
        a.stuck = std::max(a.stuck - dt, 0.0);
        return;
    }
    a.stuck += dt;
    if (a.stuck < NpcAvoidance::STUCK) return;
    if (mode == Mode::crossing) {
        if (cross_back(a, npc)) a.stuck = 0.0;
        return;
    }
    if (mode != Mode::sidewalk) return;
    a.stuck = 0.0;
    NpcRoute& r = npc.route;
    r.dir = -r.dir;
    r.i = std::clamp(r.i + r.dir, 0, static_cast<int>(r.pts.size()) - 1);
    npc.lane = -npc.lane;
    a.off = -a.off;
    a.off_goal = -a.off_goal;
    a.pace = a.pace_goal = 1.0;
}

// The idle clip while standing in the street, the walk again when moving off.
void clip_step(const Agent& a, NPCBase& npc) {
    const bool idle_shown = npc.current_animation() == "npc/idle";
    if (!(a.pace < NpcAvoidance::IDLE_PACE || a.pace_goal < NpcAvoidance::IDLE_PACE || idle_shown)) return;
    if (a.pace < NpcAvoidance::IDLE_PACE) {
        if (!idle_shown) npc.play_animation(NPCBase::ANIM_IDLE);
        npc.set_walk_speed_scale(1.0);
    } else if (npc.current_animation() != "npc/walking") {
        npc.play_animation(NPCBase::ANIM_WALKING);
    }
}

glm::vec3 steer_step(NPCBase& npc, glm::vec3 from, glm::vec3 to, double delta) {
    Agent* existing = npc.avoidance;
    const int64_t now = avoidance::now_of(npc);
    const int tier = npc.tier();
    const float inv = static_cast<float>(1.0 / delta);
    // Out of view a walker moves as proposed, save into a fixed obstacle (a parked car, a terrace
    // table): one that came into view inside a car would stand stuck in it.
    const bool into_fixed =
        tier == 2 && NpcAvoidance::in_fixed(flat(to), existing ? existing->r : NpcAvoidance::radius_for(npc.behaviour));
    const bool unseen = tier == 2 && !into_fixed;
    // Nothing to do between decisions for a quiet agent at full pace on its own line.
    if (existing && !into_fixed && existing->off == 0.0 && existing->pace >= 1.0 && existing->tick != 0 &&
        (existing->tick + static_cast<int64_t>(existing->id % NpcAvoidance::FAR_EVERY)) % NpcAvoidance::FAR_EVERY != 0) {
        if (unseen) {
            ++existing->tick;
            return to;
        }
        if (existing->quiet && now - existing->frame <= 1) {
            ++existing->tick;
            existing->p = flat(to);
            existing->v = (flat(to) - flat(from)) * inv;
            existing->frame = now;
            return to;
        }
    }
    Agent& a = agent_of(npc);
    const glm::vec2 P = flat(from);
    glm::vec2 C = flat(to);
    if (unseen) {
        ++a.tick;
        a.pace = 1.0;
        a.off_goal = 0.0;
        a.off = toward(a.off, 0.0, NpcAvoidance::SIDE_SPEED * delta);
        record(a, C, (C - P) * inv, now);
        return to;
    }
    const int period = (tier == 1 || a.quiet) ? NpcAvoidance::FAR_EVERY : NpcAvoidance::DECIDE_EVERY;
    const bool deciding = (a.tick + static_cast<int64_t>(a.id % static_cast<uint64_t>(period))) % period == 0 ||
                          now - a.frame > 1 || a.tick == 0;
    Frame fr;
    fr.now = now;
    fr.y = from.y;
    const bool changed = reference(a, npc, P, C, fr);
    const double inf = std::numeric_limits<double>::infinity();
    fr.lo = fr.mode == Mode::sidewalk ? a.lo : fr.mode == Mode::crossing ? -NpcAvoidance::CROSS_HALF : -inf;
    fr.hi = fr.mode == Mode::sidewalk ? a.hi : fr.mode == Mode::crossing ? NpcAvoidance::CROSS_HALF : inf;
    const double dt = delta * period;
    ++a.tick;
    const double s_old = fr.lateral(P);
    if (deciding) {
        fr.s_me = fr.mode == Mode::free ? 0.0 : s_old;
        const double free_target = fr.mode == Mode::free ? fr.s_me : fr.base;
        avoidance::decide(a, fr);
        double g = a._lo_bound <= a._hi_bound ? std::clamp(free_target, a._lo_bound, a._hi_bound) : (a._lo_bound + a._hi_bound) * 0.5;
        if (fr.lo <= fr.hi) g = std::clamp(g, fr.lo, fr.hi);
        a.off_goal = g - free_target;
        if (fr.mode == Mode::crossing) {
            if (glm::length(P - flat(*npc.route.cross_to)) < 1.5f) a.off_goal = 0.0;
            // People are crossed at pace; a car parked across the way stops the walker short of it.
            a.pace_goal = std::max(a.pace_goal, std::min(NpcAvoidance::CROSS_PACE, a._wall_pace));
        }
        const double rate = a.pace_goal > a.pace ? NpcAvoidance::PACE_RATE : 2.0 * NpcAvoidance::PACE_RATE;
        a.pace = toward(a.pace, a.pace_goal, rate * dt);
    }
    a.off = toward(a.off, a.off_goal, NpcAvoidance::SIDE_SPEED * delta);
    if (fr.mode == Mode::free) {
        const double side = std::clamp(a.off_goal, -NpcAvoidance::SIDE_SPEED * delta, NpcAvoidance::SIDE_SPEED * delta);
        C += fr.rt * static_cast<float>(side);
        a.off_goal -= side;
        a.off = 0.0;
    } else if (!changed) {
        const double s_c = fr.lateral(C);
        const double s_new = toward(s_old, fr.base + a.off, 1.2 * delta);
        C += fr.rt * static_cast<float>(s_new - s_c);
    }
    if (deciding || tier == 0 || into_fixed) {
        // Crossing a street, people make way for each other by pace alone, but nobody walks
        // into a car parked along the kerb it crosses.
        const glm::vec2 proposed = C;
        C = avoidance::separate(a, fr, C, delta, fr.mode == Mode::crossing);
        if (C == P && glm::length(proposed - P) > 0.0001f) {
            a._block = std::max(a._block, 1);
            // Crossing, only what stands fixed is kept apart from.
            if (fr.mode == Mode::crossing) a._walled = true;
        }
    } else if (a.near_count > 0) {
        // Farther off, people are kept apart only when deciding; a parked car on every step,
        // or the steps between would carry the walker into it.
        C = avoidance::separate(a, fr, C, delta, true);
    }
    if (deciding) unstick(a, npc, fr.mode, dt);
    record(a, C, (C - P) * inv, now);
    if (fr.mode != Mode::free) clip_step(a, npc);
    return {C.x, to.y, C.y};
}

}  // namespace

float NpcAvoidance::radius_for(std::string_view behaviour) {
    return std::find(PROP_BEHAVIOURS.begin(), PROP_BEHAVIOURS.end(), behaviour) != PROP_BEHAVIOURS.end() ? RADIUS_PROP : RADIUS;
}

glm::vec3 NpcAvoidance::steer(NPCBase& npc, glm::vec3 from, glm::vec3 to, double delta) {
    if (!enabled || !(delta > 0.0)) return to;
    if (!measure) return steer_step(npc, from, to, delta);
    const int64_t start = engine::os::Clock::now_usec();
    const glm::vec3 out = steer_step(npc, from, to, delta);
    cost_usec += engine::os::Clock::now_usec() - start;
    ++calls;
    return out;
}

glm::vec3 NpcAvoidance::steer_velocity(NPCBase& npc, glm::vec3 velocity, double delta) {
    if (!enabled || !(delta > 0.0)) return velocity;
    const float k = static_cast<float>(pace(npc));
    const glm::vec3 from = npc.global_position();
    const glm::vec3 to = from + glm::vec3(velocity.x * k, 0.0f, velocity.z * k) * static_cast<float>(delta);
    const glm::vec3 at = steer(npc, from, to, delta);
    const float inv = static_cast<float>(1.0 / delta);
    return {(at.x - from.x) * inv, velocity.y, (at.z - from.z) * inv};
}

double NpcAvoidance::pace(const NPCBase& npc) { return enabled && npc.avoidance ? npc.avoidance->pace : 1.0; }

double NpcAvoidance::offset(const NPCBase& npc) { return enabled && npc.avoidance ? npc.avoidance->off : 0.0; }

void NpcAvoidance::stand(NPCBase& npc) {
    Agent& a = agent_of(npc);
    a.r = radius_for(npc.behaviour);
    record(a, flat(npc.global_position()), glm::vec2(0.0f), avoidance::now_of(npc));
    a.frame = -1000;
    a.pace = 1.0;
    a.stuck = 0.0;
    a.tick = 0;
}

void NpcAvoidance::remove(NPCBase& npc) {
    Agent* a = npc.avoidance;
    if (!a) return;
    npc.avoidance = nullptr;
    unfile(*a);
    avoidance::State& s = avoidance::state();
    // The others keep the close neighbours of their last decision until the next one: one that
    // leaves the crowd leaves their lists too, or they would read it after it is gone.
    for (auto& [id, other] : s.agents) {
        Agent& o = *other;
        int kept = 0;
        for (int k = 0; k < o.near_count; ++k) {
            const Agent::Near& e = o.near[static_cast<size_t>(k)];
            if (e.agent != a) o.near[static_cast<size_t>(kept++)] = e;
        }
        o.near_count = kept;
    }
    s.agents.erase(a->id);
}

void NpcAvoidance::set_fixed(int owner_id, std::span<const glm::vec2> points, std::span<const float> radii) {
    avoidance::State& s = avoidance::state();
    if (const auto it = s.fixed_owners.find(owner_id); it != s.fixed_owners.end()) {
        for (const uint64_t key : it->second) {
            const auto cell = s.fixed.find(key);
            if (cell == s.fixed.end()) continue;
            std::erase_if(cell->second, [owner_id](const avoidance::Fixed& e) { return e.owner == owner_id; });
            if (cell->second.empty()) s.fixed.erase(cell);
        }
        s.fixed_owners.erase(it);
    }
    std::vector<uint64_t> used;
    for (size_t k = 0; k < points.size() && k < radii.size(); ++k) {
        const uint64_t key = avoidance::cell_key(cell_of(points[k]));
        s.fixed[key].push_back({points[k], radii[k], owner_id});
        if (std::find(used.begin(), used.end(), key) == used.end()) used.push_back(key);
    }
    if (!used.empty()) s.fixed_owners.emplace(owner_id, std::move(used));
}

void NpcAvoidance::set_box(int owner_id, glm::vec2 centre, glm::vec2 along, float half_width, float half_length) {
    const float len = glm::length(along);
    const glm::vec2 dir = len > 1e-4f ? along / len : glm::vec2(0.0f, 1.0f);
    const glm::vec2 side(-dir.y, dir.x);
    // Two rows of discs BOX_INSET inside the box's sides and ends, their edges through its
    // corners: the outline is covered all round and nowhere overhung by more than BOX_MARGIN.
    const float radius = BOX_INSET * std::numbers::sqrt2_v<float>;
    const float across = std::max(half_width - BOX_INSET, 0.0f);
    const float reach = std::max(half_length - BOX_INSET, 0.0f);
    // Close enough along a row that the side between two discs stays covered.
    const int per_row = std::clamp(static_cast<int>(std::ceil(reach / BOX_INSET)) + 1, 1, MAX_BOX_DISCS / 2);
    std::array<glm::vec2, MAX_BOX_DISCS> points{};
    std::array<float, MAX_BOX_DISCS> radii{};
    // And across each end, between the rows' last discs.
    const int per_end = std::clamp(static_cast<int>(std::ceil(across / BOX_INSET)) + 1, 2, (MAX_BOX_DISCS - 2 * per_row) / 2 + 2);
    const auto spread = [](int count, int k) {
        return count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) * 2.0f - 1.0f : 0.0f;
    };
    int n = 0;
    const auto add = [&](float a, float b) {
        points[static_cast<size_t>(n)] = centre + dir * a + side * b;
        radii[static_cast<size_t>(n++)] = radius;
    };
    for (const float row : {-across, across}) {
        for (int k = 0; k < per_row; ++k) add(reach * spread(per_row, k), row);
    }
    for (const float end : {-reach, reach}) {
        for (int k = 1; k + 1 < per_end; ++k) add(end, across * spread(per_end, k));
    }
    set_fixed(owner_id, std::span(points).first(static_cast<size_t>(n)), std::span(radii).first(static_cast<size_t>(n)));
}

bool NpcAvoidance::in_fixed(glm::vec2 p, float radius) {
    const avoidance::State& s = avoidance::state();
    if (s.fixed.empty()) return false;
    const glm::ivec2 c = cell_of(p);
    for (int x = c.x - 1; x <= c.x + 1; ++x) {
        for (int z = c.y - 1; z <= c.y + 1; ++z) {
            const auto it = s.fixed.find(avoidance::cell_key({x, z}));
            if (it == s.fixed.end()) continue;
            for (const avoidance::Fixed& e : it->second) {
                if (glm::length(e.p - p) < e.r + radius) return true;
            }
        }
    }
    return false;
}

bool NpcAvoidance::room_at(const NPCBase& npc, glm::vec2 p, float gap) {
    const float r = npc.avoidance ? npc.avoidance->r : radius_for(npc.behaviour);
    if (in_fixed(p, r + gap)) return false;
    avoidance::State& s = avoidance::state();
    const int64_t now = avoidance::now_of(npc);
    const glm::ivec2 c = cell_of(p);
    for (int x = c.x - 1; x <= c.x + 1; ++x) {
        for (int z = c.y - 1; z <= c.y + 1; ++z) {
            const glm::ivec2 cell(x, z);
            for (const Agent* b : s.grid.bucket(cell)) {
                if (b->cell != cell || b->node == &npc) continue;
                // Those walking by are passed; those standing keep their place.
                const bool fresh = now - b->frame <= 2;
                if (fresh && glm::length(b->v) >= STILL) continue;
                const glm::vec2 q = fresh ? b->p : flat(b->node->global_position());
                if (glm::length(q - p) < r + b->r + gap) return false;
            }
        }
    }
    return true;
}

int NpcAvoidance::count() { return static_cast<int>(avoidance::state().agents.size()); }

void NpcAvoidance::clear() {
    avoidance::State& s = avoidance::state();
    for (auto& [id, a] : s.agents) a->node->avoidance = nullptr;
    s.agents.clear();
    s.grid.clear();
    s.bands.clear();
    s.fixed.clear();
    s.fixed_owners.clear();
    s.player = {};
    s.player_pos.reset();
    s.player_tick = std::numeric_limits<int64_t>::min();
    s.player_search = -1000;
}

}  // namespace game
