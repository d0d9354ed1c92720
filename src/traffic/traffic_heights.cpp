/*
 * Answers height queries from two maps keyed by cell and kind, asking the source only on a miss. A
 * query tries the exact map first; if the cell centre is not loaded it accepts a provisional
 * value, otherwise it measures and stores the result as exact. A provisional value thus stops
 * being used once its cell loads.
 */
#include "src/traffic/traffic_heights.h"

#include <cmath>

#include "src/systems/surface_height.h"

namespace game {

TrafficHeights::TrafficHeights()
    : source_{[](glm::dvec2 p) { return SurfaceHeight::at(p); },
              [](glm::dvec2 p, double y) { return SurfaceHeight::at_or_below(p, y); },
              [](glm::dvec2 p) { return SurfaceHeight::is_loaded(p); }} {}

int64_t TrafficHeights::key(int cx, int cz, bool bridge) {
    // Bit 0 holds the kind, bits 1 to 32 cz and the bits above cx. Going through uint32_t keeps a
    // negative cz from spreading its sign over cx.
    return (static_cast<int64_t>(cx) << 33) ^ (static_cast<int64_t>(static_cast<uint32_t>(cz)) << 1) ^ (bridge ? 1 : 0);
}

float TrafficHeights::at(glm::vec2 p, bool bridge) {
    // Floor, not truncation: x = -0.5 belongs to cell -1, while a plain cast would merge it into
    // cell 0.
    const int cx = static_cast<int>(std::floor(p.x / CELL));
    const int cz = static_cast<int>(std::floor(p.y / CELL));
    const int64_t k = key(cx, cz, bridge);
    if (const auto it = exact_.find(k); it != exact_.end()) return it->second;
    // The whole cell shares the height at its centre: x = 7.9 falls in cell 3 and is measured at
    // 7.0.
    const glm::dvec2 centre((cx + 0.5) * CELL, (cz + 0.5) * CELL);
    const bool loaded = !source_.loaded || source_.loaded(centre);
    if (!loaded) {
        if (const auto it = provisional_.find(k); it != provisional_.end()) return it->second;
    }
    double h = 0.0;
    if (bridge && source_.at_or_below) h = source_.at_or_below(centre, 1000.0);
    else if (source_.top) h = source_.top(centre);
    auto& map = loaded ? exact_ : provisional_;
    // Only the map about to be written is emptied, and entirely, so the cells still in use are
    // measured again on demand.
    if (map.size() > MAX) map.clear();
    const auto value = static_cast<float>(h);
    map[k] = value;
    return value;
}

void TrafficHeights::clear() {
    exact_.clear();
    provisional_.clear();
}

}  // namespace game
