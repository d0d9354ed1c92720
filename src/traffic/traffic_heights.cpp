#include "src/traffic/traffic_heights.h"

#include <algorithm>
#include <cmath>

#include "src/systems/surface_height.h"

namespace game {

TrafficHeights::TrafficHeights()
    : source_{[](glm::dvec2 p) { return SurfaceHeight::at(p); },
              [](glm::dvec2 p, double y) { return SurfaceHeight::at_or_below(p, y); },
              [](glm::dvec2 p) { return SurfaceHeight::is_loaded(p); }} {}

int64_t TrafficHeights::key(int cx, int cz, bool bridge) {
    return (static_cast<int64_t>(cx) << 33) ^ (static_cast<int64_t>(static_cast<uint32_t>(cz)) << 1) ^ (bridge ? 1 : 0);
}

namespace {
size_t slot_of(int64_t k) {
    auto h = static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(h >> 48);  // 16 bits: SLOTS
}
}  // namespace

const float* TrafficHeights::Table::find(int64_t k) const {
    for (size_t i = slot_of(k);; i = (i + 1) & (SLOTS - 1)) {
        if (keys[i] == k) return &values[i];
        if (keys[i] == EMPTY) return nullptr;
    }
}

void TrafficHeights::Table::put(int64_t k, float v) {
    for (size_t i = slot_of(k);; i = (i + 1) & (SLOTS - 1)) {
        if (keys[i] == k || keys[i] == EMPTY) {
            if (keys[i] == EMPTY) ++size;
            keys[i] = k;
            values[i] = v;
            return;
        }
    }
}

void TrafficHeights::Table::clear() {
    std::fill(keys.begin(), keys.end(), EMPTY);
    size = 0;
}

float TrafficHeights::at(glm::vec2 p, bool bridge) {
    const int cx = static_cast<int>(std::floor(p.x / CELL));
    const int cz = static_cast<int>(std::floor(p.y / CELL));
    const int64_t k = key(cx, cz, bridge);
    if (const float* v = exact_.find(k)) return *v;
    const glm::dvec2 centre((cx + 0.5) * CELL, (cz + 0.5) * CELL);
    const bool loaded = !source_.loaded || source_.loaded(centre);
    if (!loaded) {
        if (const float* v = provisional_.find(k)) return *v;
    }
    double h = 0.0;
    if (bridge && source_.at_or_below) h = source_.at_or_below(centre, 1000.0);
    else if (source_.top) h = source_.top(centre);
    Table& table = loaded ? exact_ : provisional_;
    if (table.size > MAX) table.clear();
    const auto value = static_cast<float>(h);
    table.put(k, value);
    return value;
}

void TrafficHeights::clear() {
    exact_.clear();
    provisional_.clear();
}

}  // namespace game
