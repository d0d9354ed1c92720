#include "src/traffic/road_edge_row.h"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

using engine::io::Json;

constexpr size_t ROW_SIZE = 14;

// Whole numbers may be written as reals; they are truncated. Nullopt for a non-number.
std::optional<int64_t> whole(const Json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > 9.0e18) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> real(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

int clamp_byte(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); }
// An unknown control counts as none.
uint8_t control(int64_t v) { return v >= 0 && v <= 3 ? static_cast<uint8_t>(v) : 0; }

}  // namespace

bool parse_edge_row(const Json& row, int node_count, RoadEdgeRow& r, std::string& why) {
    if (!row.is_array() || row.size() < ROW_SIZE) {
        why = "ligne trop courte";
        return false;
    }
    int64_t ints[12] = {};
    for (size_t k : {0U, 1U, 2U, 3U, 4U, 5U, 8U, 9U, 10U, 11U}) {
        const auto v = whole(row[k]);
        if (!v) {
            why = "élément " + std::to_string(k) + " non numérique";
            return false;
        }
        ints[k] = *v;
    }
    const auto lane_cm = real(row[6]);
    const auto speed = real(row[7]);
    const auto osm = whole(row[13]);
    if (!lane_cm || !speed || !osm) {
        why = "largeur, vitesse ou identifiant de voie non numérique";
        return false;
    }
    if (ints[0] < 0 || ints[0] >= node_count || ints[1] < 0 || ints[1] >= node_count) {
        why = "nœud hors du tableau";
        return false;
    }
    const Json& inner = row[12];
    if (!inner.is_array()) {
        why = "points intermédiaires absents";
        return false;
    }
    r = RoadEdgeRow{};
    r.inner.reserve(inner.size());
    for (size_t k = 0; k + 1 < inner.size(); k += 2) {
        const auto lon = real(inner[k]);
        const auto lat = real(inner[k + 1]);
        if (!lon || !lat) {
            why = "point intermédiaire non numérique";
            return false;
        }
        r.inner.push_back(*lon);
        r.inner.push_back(*lat);
    }
    r.a = static_cast<int>(ints[0]);
    r.b = static_cast<int>(ints[1]);
    r.lanes_ab = clamp_byte(ints[2]);
    r.lanes_ba = clamp_byte(ints[3]);
    r.bus_ab = clamp_byte(ints[4]);
    r.bus_ba = clamp_byte(ints[5]);
    r.lane_cm = *lane_cm;
    r.speed_kmh = *speed;
    r.rank = clamp_byte(ints[8]);
    r.flags = static_cast<uint8_t>(clamp_byte(ints[9]));
    r.control_b = control(ints[10]);
    r.control_a = control(ints[11]);
    r.osm_id = *osm;
    return true;
}

}  // namespace game
