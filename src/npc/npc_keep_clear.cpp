#include "src/npc/npc_keep_clear.h"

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

int NpcKeepClear::lane_count() { return static_cast<int>(lanes().size()); }

void NpcKeepClear::clear() { lanes().clear(); }

}  // namespace game
