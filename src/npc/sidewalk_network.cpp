#include "src/npc/sidewalk_network.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace game {

namespace {

struct Registry {
    std::deque<SidewalkLine> lines;  // stable addresses
    std::unordered_map<int64_t, std::vector<int>> cells;
};

Registry& registry() {
    static Registry r;
    return r;
}

int cell_index(float v) { return static_cast<int>(std::floor(v / SidewalkNetwork::CELL)); }

int64_t cell_key(int cx, int cz) {
    return (static_cast<int64_t>(cx) << 32) ^ static_cast<int64_t>(static_cast<uint32_t>(cz));
}

}  // namespace

int SidewalkNetwork::add(SidewalkLine line) {
    if (line.pts.size() < 2) return -1;
    Registry& r = registry();
    const int index = static_cast<int>(r.lines.size());
    for (const glm::vec3& p : line.pts) {
        std::vector<int>& in_cell = r.cells[cell_key(cell_index(p.x), cell_index(p.z))];
        if (in_cell.empty() || in_cell.back() != index) in_cell.push_back(index);
    }
    r.lines.push_back(std::move(line));
    return index;
}

void SidewalkNetwork::clear() {
    registry().lines.clear();
    registry().cells.clear();
}

int SidewalkNetwork::size() { return static_cast<int>(registry().lines.size()); }

std::vector<const SidewalkLine*> SidewalkNetwork::lines_near(glm::vec3 center, float radius) {
    const Registry& r = registry();
    std::vector<int> found;
    const int x0 = cell_index(center.x - radius), x1 = cell_index(center.x + radius);
    const int z0 = cell_index(center.z - radius), z1 = cell_index(center.z + radius);
    for (int cx = x0; cx <= x1; ++cx) {
        for (int cz = z0; cz <= z1; ++cz) {
            const auto it = r.cells.find(cell_key(cx, cz));
            if (it != r.cells.end()) found.insert(found.end(), it->second.begin(), it->second.end());
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<const SidewalkLine*> out;
    out.reserve(found.size());
    for (const int i : found) out.push_back(&r.lines[static_cast<size_t>(i)]);
    return out;
}

}  // namespace game
