/*
 * Checks one JSON array of the road file and decodes it into a RoadEdgeRow, or refuses it with a
 * French reason that the graph's build puts in its warning. Checks run from the cheap fixed
 * elements to the list of intermediate points, and the first failure ends the work. The scalar
 * fields are filled after the last check, so the result means something when true is returned.
 */
#include "src/traffic/road_edge_row.h"

#include <algorithm>
#include <limits>

#include "engine/core/format.h"
#include "src/systems/data_rows.h"

namespace game {
namespace {

using engine::io::Json;

// A minimum: elements past the fourteenth are ignored.
constexpr size_t ROW_SIZE = 14;
constexpr int64_t ANY_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t ANY_MAX = std::numeric_limits<int64_t>::max();

// An unknown control counts as none.
uint8_t control(int64_t v) { return v >= 0 && v <= 3 ? static_cast<uint8_t>(v) : 0; }

}  // namespace

bool parse_edge_row(const Json& row, int node_count, size_t max_inner, RoadEdgeRow& r, std::string& why) {
    if (!row.is_array() || row.size() < ROW_SIZE) {
        why = "ligne trop courte";
        return false;
    }
    const auto a = whole_in(row[0], 0, node_count - 1);
    const auto b = whole_in(row[1], 0, node_count - 1);
    if (!a || !b) {
        why = "nœud hors du tableau";
        return false;
    }
    // Lane counts: elements 2 to 5.
    int lanes[4] = {};
    // Element 4, for instance, lands in lanes[2] and becomes bus_ab.
    for (size_t k = 2; k <= 5; ++k) {
        const auto v = whole_in(row[k], 0, MAX_LANES);
        if (!v) {
            why = engine::format("élément %zu : nombre de voies hors de 0 à %d", k, MAX_LANES);
            return false;
        }
        lanes[k - 2] = static_cast<int>(*v);
    }
    const auto lane_cm = real_in(row[6], MIN_LANE_CM, MAX_LANE_CM);
    if (!lane_cm) {
        why = engine::format("largeur de voie hors de %.0f à %.0f cm", MIN_LANE_CM, MAX_LANE_CM);
        return false;
    }
    const auto speed = real_in(row[7], MIN_SPEED_KMH, MAX_SPEED_KMH);
    if (!speed) {
        why = engine::format("vitesse hors de %.0f à %.0f km/h", MIN_SPEED_KMH, MAX_SPEED_KMH);
        return false;
    }
    // Rank and controls may be whole numbers of whatever size: they are brought into range further
    // down, so an odd value there does not cost the road.
    const auto rank = whole_in(row[8], ANY_MIN, ANY_MAX);
    const auto flags = whole_in(row[9], 0, 255);
    const auto ctl_b = whole_in(row[10], ANY_MIN, ANY_MAX);
    const auto ctl_a = whole_in(row[11], ANY_MIN, ANY_MAX);
    const auto osm = whole_in(row[13], ANY_MIN, ANY_MAX);
    if (!rank || !flags || !ctl_b || !ctl_a || !osm) {
        why = "rang, drapeaux, contrôle ou identifiant de voie non entier";
        return false;
    }
    const Json& inner = row[12];
    if (!inner.is_array()) {
        why = "points intermédiaires absents";
        return false;
    }
    // Tested before the reserve below, so a huge list cannot claim memory beyond the caller's
    // allowance.
    if (inner.size() / 2 > max_inner) {
        why = engine::format("%zu points intermédiaires, plus que les %zu admis", inner.size() / 2, max_inner);
        return false;
    }
    // The caller reuses one object for row after row, so the previous points are wiped first. A
    // trailing odd number is dropped: 5 numbers reserve 4 and give 2 points.
    r = RoadEdgeRow{};
    r.inner.reserve(inner.size() & ~size_t{1});
    for (size_t k = 0; k + 1 < inner.size(); k += 2) {
        const auto lon = real_in(inner[k], -180.0, 180.0);
        const auto lat = real_in(inner[k + 1], -90.0, 90.0);
        if (!lon || !lat) {
            why = "point intermédiaire non numérique ou hors des degrés";
            return false;
        }
        r.inner.push_back(*lon);
        r.inner.push_back(*lat);
    }
    r.a = static_cast<int>(*a);
    r.b = static_cast<int>(*b);
    r.lanes_ab = lanes[0];
    r.lanes_ba = lanes[1];
    r.bus_ab = lanes[2];
    r.bus_ba = lanes[3];
    r.lane_cm = *lane_cm;
    r.speed_kmh = *speed;
    // Clamped before narrowing: 300 becomes 255 and -4 becomes 0.
    r.rank = static_cast<int>(std::clamp<int64_t>(*rank, 0, 255));
    r.flags = static_cast<uint8_t>(*flags);
    r.control_b = control(*ctl_b);
    r.control_a = control(*ctl_a);
    r.osm_id = *osm;
    return true;
}

}  // namespace game
