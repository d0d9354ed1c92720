#pragma once
// The class-level state of the crowd avoidance and the geometry of one step, shared by its
// two files (the steps and records; the decision). Private to src/npc.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <algorithm>
#include <algorithm>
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
    double df = 0.0, xj = 0.0, want = 0.0, need = 0.0, vf = 0.0;
    bool still = false, clear = false;
    bool fixed = false;  // a fixed or virtual obstacle, not a person
    bool wall = false;   // a fixed obstacle of the table (a parked car, terrace furniture)
};

enum class Mode { sidewalk, crossing, free };

// The reference line of one step and what the decision needs of it.
struct Frame {
    Mode mode = Mode::free;
    glm::vec2 o{0.0f}, f{0.0f, -1.0f}, rt{1.0f, 0.0f};
    glm::vec2 P{0.0f};
    float y = 0.0f;                // m, the pedestrian's height
    double lo = 0.0, hi = 0.0;     // band limits (lateral positions)
    double base = 0.0;             // lateral position of the free walking line
    double s_me = 0.0;             // own lateral position for the decision
    int64_t now = 0;

    [[nodiscard]] double lateral(glm::vec2 q) const { return static_cast<double>(glm::dot(q - o, rt)); }
};

// The agents' cells, hashed into a fixed set of buckets; a bucket may hold several cells, told
// apart by each agent's own cell. Buckets keep their room, so filing allocates nothing once warm.
class AgentGrid {
public:
    static constexpr size_t BUCKETS = 8192;
    static constexpr size_t ROOM = 16;  // agents a bucket holds before it grows
    AgentGrid() : buckets_(BUCKETS) {
        for (auto& b : buckets_) b.reserve(ROOM);
    }
    [[nodiscard]] std::vector<NpcAvoidanceAgent*>& bucket(glm::ivec2 c) { return buckets_[index(c)]; }
    void clear() {
        for (auto& b : buckets_) b.clear();
    }

private:
    [[nodiscard]] static size_t index(glm::ivec2 c) {
        const uint64_t h = cell_key(c) * 0x9e3779b97f4a7c15ULL;
        return static_cast<size_t>(h >> 51) & (BUCKETS - 1);
    }
    std::vector<std::vector<NpcAvoidanceAgent*>> buckets_;
};

// The sidewalk bands by segment key: open addressing in room reserved once.
class BandCache {
public:
    static constexpr size_t SLOTS = 131072;  // more than twice MAX_BANDS
    BandCache() : slots_(SLOTS) {}
    [[nodiscard]] const std::pair<float, float>* find(uint64_t key) const {
        for (size_t i = index(key);; i = (i + 1) & (SLOTS - 1)) {
            const Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    void insert(uint64_t key, std::pair<float, float> value) {
        for (size_t i = index(key);; i = (i + 1) & (SLOTS - 1)) {
            Slot& s = slots_[i];
            if (s.used && s.key != key) continue;
            if (!s.used) ++size_;
            s = {key, value, true};
            return;
        }
    }
    [[nodiscard]] size_t size() const { return size_; }
    void clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        size_ = 0;
    }

private:
    struct Slot {
        uint64_t key = 0;
        std::pair<float, float> value{0.0f, 0.0f};
        bool used = false;
    };
    [[nodiscard]] static size_t index(uint64_t key) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15ULL) >> 47) & (SLOTS - 1); }
    std::vector<Slot> slots_;
    size_t size_ = 0;
};

struct State {
    AgentGrid grid;
    std::unordered_map<uint64_t, std::unique_ptr<NpcAvoidanceAgent>> agents;
    BandCache bands;                     // (left, right) by segment midpoint
    std::unordered_map<uint64_t, std::vector<Fixed>> fixed;
    std::unordered_map<int, std::vector<uint64_t>> fixed_owners;
    std::vector<Pass> pass;
    // The player.
    engine::ObjectRef<engine::Node> player;
    int64_t player_tick = std::numeric_limits<int64_t>::min();
    int64_t player_search = -1000;
    std::optional<glm::vec2> player_pos;
    float player_y = 0.0f;         // m
    glm::vec2 player_vel{0.0f};
    NpcAvoidanceAgent player_agent;
};

[[nodiscard]] State& state();
// The physics tick the pedestrian lives in (0 outside a tree).
[[nodiscard]] int64_t now_of(const NPCBase& npc);
void refresh_player(const NPCBase& npc, int64_t now);
// The decision of a deciding step: bounds, pace goal, quiet, close neighbours.
void decide(NpcAvoidanceAgent& a, const Frame& fr);
// The separated point for the proposed C; with `still_only`, from the fixed and virtual obstacles alone.
[[nodiscard]] glm::vec2 separate(NpcAvoidanceAgent& a, const Frame& fr, glm::vec2 C, double delta, bool still_only = false);
// The sidewalk band of the route's current segment, into a.lo and a.hi.
void band(NpcAvoidanceAgent& a, const NPCBase& npc);

}  // namespace avoidance
}  // namespace game
