#pragma once
// One road edge row of the road graph file, checked and decoded: both directions of a stretch
// of road between two nodes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json_file.h"

namespace game {

struct RoadEdgeRow {
    int a = 0;                  // raw id of the start node
    int b = 0;                  // raw id of the end node
    int lanes_ab = 0;           // general lanes a to b
    int lanes_ba = 0;           // general lanes b to a
    int bus_ab = 0;             // bus lanes a to b
    int bus_ba = 0;             // bus lanes b to a
    double lane_cm = 0.0;       // cm, width of one lane
    double speed_kmh = 0.0;     // km/h
    int rank = 0;               // 0 smallest to 6 largest
    uint8_t flags = 0;          // road_flag bits
    uint8_t control_b = 0;      // EdgeControl at b for a to b
    uint8_t control_a = 0;      // EdgeControl at a for b to a
    std::vector<double> inner;  // lon, lat, lon, lat ... of the points between a and b
    int64_t osm_id = 0;         // map way id
};

// What a row may hold.
inline constexpr int MAX_LANES = 255;             // general or bus lanes of one direction
inline constexpr double MIN_LANE_CM = 100.0;      // cm, width of one lane
inline constexpr double MAX_LANE_CM = 2000.0;
inline constexpr double MIN_SPEED_KMH = 1.0;      // km/h, speed limit
inline constexpr double MAX_SPEED_KMH = 300.0;

// Decodes the row into `out`; false, with the reason in `why`, when it is too short, names a
// node outside [0, node_count), has more than `max_inner` intermediate points, or holds
// something other than a number in its range where one is expected (lane counts 0 to
// MAX_LANES, widths and speeds within the bounds above, whole numbers within 64 bits).
[[nodiscard]] bool parse_edge_row(const engine::io::Json& row, int node_count, std::size_t max_inner, RoadEdgeRow& out,
                                  std::string& why);

}  // namespace game
