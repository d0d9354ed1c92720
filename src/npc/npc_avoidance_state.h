#pragma once
// The class-level state of the crowd avoidance and the geometry of one step, shared by its
// two files (the steps and records; the decision). Private to src/npc.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/core/node.h"
#include "src/npc/npc_avoidance.h"

namespace game {

namespace avoidance {

[[nodiscard]] inline uint64_t cell_key(glm::ivec2 c) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) | static_cast<uint32_t>(c.y);
}

struct Fixed {
    glm::vec2 p{0.0f};
    float r = 0.0f;
    int owner = 0;
};

// An obstacle kept by a decision for passing.
struct Pass {
    double df = 0.0, xj = 0.0, want = 0.0, vf = 0.0;
    bool still = false, clear = false;
};

enum class Mode { sidewalk, crossing, free };

// The reference line of one step and what the decision needs of it.
struct Frame {
    Mode mode = Mode::free;
    glm::vec2 o{0.0f}, f{0.0f, -1.0f}, rt{1.0f, 0.0f};
    glm::vec2 P{0.0f};
    double lo = 0.0, hi = 0.0;     // band limits (lateral positions)
    double base = 0.0;             // lateral position of the free walking line
    double s_me = 0.0;             // own lateral position for the decision
    int64_t now = 0;

    [[nodiscard]] double lateral(glm::vec2 q) const { return static_cast<double>(glm::dot(q - o, rt)); }
};

struct State {
    std::unordered_map<uint64_t, std::vector<NpcAvoidanceAgent*>> grid;  // empty cells are kept for reuse
    std::unordered_map<uint64_t, std::unique_ptr<NpcAvoidanceAgent>> agents;
    std::unordered_map<uint64_t, std::pair<float, float>> bands;         // (left, right) by segment midpoint
    std::unordered_map<uint64_t, std::vector<Fixed>> fixed;
    std::unordered_map<int, std::vector<uint64_t>> fixed_owners;
    std::vector<Pass> pass;
    // The player.
    engine::ObjectRef<engine::Node> player;
    int64_t player_tick = std::numeric_limits<int64_t>::min();
    int64_t player_search = -1000;
    std::optional<glm::vec2> player_pos;
    glm::vec2 player_vel{0.0f};
    NpcAvoidanceAgent player_agent;
};

[[nodiscard]] State& state();
// The physics tick the pedestrian lives in (0 outside a tree).
[[nodiscard]] int64_t now_of(const NPCBase& npc);
void refresh_player(const NPCBase& npc, int64_t now);
// The decision of a deciding step: bounds, pace goal, quiet, close neighbours.
void decide(NpcAvoidanceAgent& a, const Frame& fr);
// The separated point for the proposed C.
[[nodiscard]] glm::vec2 separate(NpcAvoidanceAgent& a, const Frame& fr, glm::vec2 C, double delta);
// The sidewalk band of the route's current segment, into a.lo and a.hi.
void band(NpcAvoidanceAgent& a, const NPCBase& npc);

}  // namespace avoidance
}  // namespace game
