/*
 * Reads coordinates and numbers from JSON that may be malformed, and turns longitude and latitude
 * into world metres through TerrainManager. Bad input comes back as nullopt or as the caller's
 * fallback.
 */
#include "src/systems/world_json.h"

#include <algorithm>
#include <cmath>

#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"

namespace game {

using engine::io::Json;

// Longitude comes first. Extra elements, such as a height, are ignored.
std::optional<glm::dvec2> gps_point(const Json& value) {
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
    const double lon = value[0].get<double>();
    const double lat = value[1].get<double>();
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::abs(lon) > 180.0 || std::abs(lat) > 85.0) return std::nullopt;
    return glm::dvec2(lon, lat);
}

// A square around the world origin, whereas in_play_reach tests a circle.
bool in_world_reach(glm::dvec2 xz) {
    // Written so that NaN fails too.
    return std::abs(xz.x) <= WORLD_REACH_M && std::abs(xz.y) <= WORLD_REACH_M;
}

std::optional<glm::dvec2> world_point_in_reach(double lon, double lat) {
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::abs(lon) > 180.0 || std::abs(lat) > 85.0) return std::nullopt;
    const glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
    if (!in_world_reach(xz)) return std::nullopt;
    return xz;
}

// A zone reach of 0 or less means no limit of its own, so the world's reach applies; a larger zone
// is capped by it too.
double play_reach_m() {
    const double zone = PlayZone::reach_m();
    return zone > 0.0 ? std::min(zone + PLAY_REACH_MARGIN_M, WORLD_REACH_M) : WORLD_REACH_M;
}

bool in_play_reach(glm::dvec2 xz) {
    // Written so that NaN fails too.
    return std::hypot(xz.x, xz.y) <= play_reach_m();
}

std::optional<glm::dvec2> world_point_in_play_reach(double lon, double lat) {
    // The reach alone bounds the point: a world frame may stand at the map's corner (tests).
    if (!std::isfinite(lon) || !(std::abs(lat) < 90.0)) return std::nullopt;
    const glm::dvec2 xz = TerrainManager::gps_to_world(lon, lat);
    if (!in_play_reach(xz)) return std::nullopt;
    return xz;
}

std::optional<glm::dvec2> world_point(const Json& value) {
    const std::optional<glm::dvec2> gps = gps_point(value);
    if (!gps) return std::nullopt;
    return TerrainManager::gps_to_world(gps->x, gps->y);
}

// All or nothing: one bad point rejects the whole line, while an empty array gives an empty line.
std::optional<std::vector<glm::dvec2>> world_polyline(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<glm::dvec2> points;
    points.reserve(value.size());
    for (const Json& p : value) {
        const std::optional<glm::dvec2> w = world_point(p);
        if (!w) return std::nullopt;
        points.push_back(*w);
    }
    return points;
}

std::optional<engine::geom::Ring> world_ring(const Json& value) {
    std::optional<engine::geom::Ring> ring = world_polyline(value);
    // Drops the repeated closing point: A, B, C, A becomes A, B, C. A lone point is kept.
    if (ring && ring->size() > 1 && ring->front() == ring->back()) ring->pop_back();
    return ring;
}

// A missing key, a non-number and a non-finite value all give the fallback.
double number_or(const Json& object, const char* key, double fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : fallback;
}

}  // namespace game
