/*
 * Keeps polylines in a hash grid so that nearness queries look at a few cells instead of every
 * segment. Registering a lane first withdraws the owner's old pieces, then files the new ones and
 * remembers which cells they went to. Point queries scan the cells around the point and measure
 * exact distances, while tram tracks are asked through a function pointer. Everything lives in one
 * static state, whose generation counter rises with each change.
 */
#include "src/npc/npc_keep_clear.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace game {
namespace {

struct Segment {
    glm::vec2 a, b;
    uint64_t owner = 0;
};

struct CellKey {
    int32_t x = 0, z = 0;
    bool operator==(const CellKey&) const = default;
};

struct CellHash {
    size_t operator()(const CellKey& k) const {
        // Going through uint32_t first stops a negative z from sign-extending over the half that
        // holds x: z = -1 fills just the low 32 bits.
        return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(k.x)) << 32) | static_cast<uint32_t>(k.z));
    }
};

struct State {
    std::unordered_map<CellKey, std::vector<Segment>, CellHash> cells;
    std::unordered_map<uint64_t, std::vector<CellKey>> owners;
    NpcKeepClear::TrackTest track = nullptr;
    uint64_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

// floor, not truncation: -0.5 / 8 goes to cell -1, whereas a plain cast would merge it with cell
// 0.
int32_t cell_of(float v) { return static_cast<int32_t>(std::floor(v / NpcKeepClear::CELL)); }

float distance_to(glm::vec2 p, const Segment& s) {
    const glm::vec2 ab = s.b - s.a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // Clamping keeps the nearest point on the segment: for a (0,0), b (8,0) and p (10,3), t =
    // 80/64 becomes 1 and the distance about 3.6. A segment of almost no length is measured from
    // a.
    const float t = len2 > 1e-12f ? std::clamp(((p.x - s.a.x) * ab.x + (p.y - s.a.y) * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 d = s.a + ab * t - p;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

void withdraw(State& s, uint64_t owner_id) {
    const auto it = s.owners.find(owner_id);
    if (it == s.owners.end()) return;
    for (const CellKey& key : it->second) {
        const auto cell = s.cells.find(key);
        if (cell == s.cells.end()) continue;
        std::erase_if(cell->second, [owner_id](const Segment& seg) { return seg.owner == owner_id; });
        // Emptied cells are removed, so an empty map means that no lane is left, which on_lane
        // uses as its early exit.
        if (cell->second.empty()) s.cells.erase(cell);
    }
    s.owners.erase(it);
}

}  // namespace

void NpcKeepClear::set_lane(uint64_t owner_id, std::span<const glm::vec3> points) {
    State& s = state();
    ++s.generation;
    withdraw(s, owner_id);
    std::vector<CellKey> used;
    std::unordered_set<CellKey, CellHash> seen;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const glm::vec2 a(points[i].x, points[i].z), b(points[i + 1].x, points[i + 1].z);
        const glm::vec2 ab = b - a;
        const float len = std::sqrt(ab.x * ab.x + ab.y * ab.y);
        const auto near = [](glm::vec2 p) { return std::abs(p.x) <= MAX_REACH && std::abs(p.y) <= MAX_REACH; };
        // Written as !(len <= MAX_REACH) so that NaN is rejected too; the limits also bound the
        // casts to int and the number of pieces.
        if (!near(a) || !near(b) || !(len <= MAX_REACH)) continue;
        // A long segment is filed as pieces of at most a cell, so that its cells follow it
        // instead of filling its bounding box.
        const int pieces = std::max(1, static_cast<int>(std::ceil(len / CELL)));
        for (int k = 0; k < pieces; ++k) {
            const Segment seg{a + ab * (static_cast<float>(k) / static_cast<float>(pieces)),
                              k + 1 == pieces ? b : a + ab * (static_cast<float>(k + 1) / static_cast<float>(pieces)),
                              owner_id};
            // Filed in every cell of its bounding box, crossed or not.
            for (int32_t x = cell_of(std::min(seg.a.x, seg.b.x)); x <= cell_of(std::max(seg.a.x, seg.b.x)); ++x) {
                for (int32_t z = cell_of(std::min(seg.a.y, seg.b.y)); z <= cell_of(std::max(seg.a.y, seg.b.y)); ++z) {
                    const CellKey key{x, z};
                    s.cells[key].push_back(seg);
                    // Each cell is listed once per owner, however many pieces fall in it, so
                    // withdraw visits it once.
                    if (seen.insert(key).second) used.push_back(key);
                }
            }
        }
    }
    if (!used.empty()) s.owners.emplace(owner_id, std::move(used));
}

bool NpcKeepClear::on_lane(glm::vec2 p, float margin) {
    const State& s = state();
    if (s.cells.empty()) return false;
    // A segment closer than the margin has its nearest point inside this square, and it was filed
    // in that point's cell, so scanning these cells finds it.
    for (int32_t x = cell_of(p.x - margin); x <= cell_of(p.x + margin); ++x) {
        for (int32_t z = cell_of(p.y - margin); z <= cell_of(p.y + margin); ++z) {
            const auto cell = s.cells.find(CellKey{x, z});
            if (cell == s.cells.end()) continue;
            for (const Segment& seg : cell->second) {
                if (distance_to(p, seg) < margin) return true;
            }
        }
    }
    return false;
}

bool NpcKeepClear::blocked(glm::vec3 p, float margin) {
    if (on_lane({p.x, p.z}, std::min(margin, LANE_CLEAR))) return true;
    const TrackTest track = state().track;
    return track && track({p.x, p.z}, margin);
}

void NpcKeepClear::set_track_test(TrackTest test) {
    State& s = state();
    s.track = test;
    ++s.generation;
}

uint64_t NpcKeepClear::generation() { return state().generation; }

int NpcKeepClear::lane_count() { return static_cast<int>(state().owners.size()); }

void NpcKeepClear::clear() {
    State& s = state();
    s.cells.clear();
    s.owners.clear();
    ++s.generation;
}

}  // namespace game
