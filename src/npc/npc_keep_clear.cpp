#include "src/npc/npc_keep_clear.h"

#include <algorithm>
#include <unordered_map>

namespace game {
namespace {

std::unordered_map<uint64_t, std::vector<glm::vec3>>& lanes() {
    static std::unordered_map<uint64_t, std::vector<glm::vec3>> table;
    return table;
}

}  // namespace

void NpcKeepClear::set_lane(uint64_t owner_id, std::span<const glm::vec3> points) {
    if (points.empty()) {
        lanes().erase(owner_id);
        return;
    }
    lanes()[owner_id].assign(points.begin(), points.end());
}

std::span<const glm::vec3> NpcKeepClear::lane(uint64_t owner_id) {
    const auto it = lanes().find(owner_id);
    return it == lanes().end() ? std::span<const glm::vec3>() : std::span<const glm::vec3>(it->second);
}

bool NpcKeepClear::blocked(glm::vec3 p, float radius) {
    const float r2 = radius * radius;
    for (const auto& [owner, pts] : lanes()) {
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const float abx = pts[i + 1].x - pts[i].x, abz = pts[i + 1].z - pts[i].z;
            const float len2 = abx * abx + abz * abz;
            const float t = len2 > 1e-12f ? std::clamp(((p.x - pts[i].x) * abx + (p.z - pts[i].z) * abz) / len2, 0.0f, 1.0f) : 0.0f;
            const float dx = pts[i].x + abx * t - p.x, dz = pts[i].z + abz * t - p.z;
            if (dx * dx + dz * dz <= r2) return true;
        }
    }
    return false;
}

int NpcKeepClear::lane_count() { return static_cast<int>(lanes().size()); }

void NpcKeepClear::clear() { lanes().clear(); }

}  // namespace game
