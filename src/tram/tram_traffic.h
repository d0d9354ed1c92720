#pragma once
// TramTraffic: the junctions of one guided network (the trams, the buses with the tram lines as
// priority lines, the trains). `analyze` compares every ordered pair of lines once, when the
// network's lines are built: shared runs, where two lines use the same track in the same
// direction, and conflict zones, where vehicles of two lines would touch (crossings, merges and
// splits, single track used both ways, tracks closer than a vehicle is wide). Zones that lie
// within a vehicle length of each other merge into junction clusters. The pair scans are kept in
// the tile cache under a key naming the parameters, every line's geometry and the analysis code.
//
// Lines are known everywhere by their index in `lines`.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/json_file.h"

namespace game {

class TramLine;
class GuidedVehicle;

// A stretch where line `b` runs on the same track as the line it is listed under, in the same
// direction: from `a_from` to `a_to` along this line, from `b_from` to `b_to` along `b`.
struct SharedRun {
    int b = -1;
    double a_from = 0.0;
    double a_to = 0.0;
    double b_from = 0.0;
    double b_to = 0.0;
};

// m along a line, from and to.
using TrafficSpan = std::pair<double, double>;
// Line index -> span, by line index.
using TrafficSpans = std::map<int, TrafficSpan>;

// Where vehicles of two lines would touch: one span on each.
struct ConflictZone {
    TrafficSpans spans;
};

// Conflict zones close together, reserved by one vehicle at a time.
struct JunctionCluster {
    TrafficSpans spans;
    std::vector<const GuidedVehicle*> holders;
    std::vector<std::pair<const GuidedVehicle*, double>> requests;  // vehicle, time of its request
    double released_at = -std::numeric_limits<double>::infinity();
};

class TramTraffic {
public:
    static constexpr double CONFLICT_DISTANCE = 2.55;  // m: tram width 2.4 m + 0.15 m
    static constexpr double VEHICLE_LENGTH = 42.5;     // m, a whole tram
    static constexpr double STEP = 1.0;                // m between samples
    static constexpr double ZONE_PAD = 2.0;            // m added at both ends of a zone
    static constexpr double SHARE_TOLERANCE = 0.5;     // m: closer samples may be on shared track
    static constexpr double SHARE_ALIGN = 0.9;         // cosine above which two tracks run parallel
    static constexpr double MIN_SHARED = 5.0;          // m, shortest shared run kept
    static constexpr double CURVE_ANGLE = 0.2;         // rad of turn above which the curve clearance holds
    static constexpr double CLUSTER_MARGIN = 8.0;      // m added to the vehicle length for the cluster gap
    static constexpr double GRID_CELL = 10.0;          // m, side of the segment grid cells
    static constexpr const char* CACHE_LAYER = "circulation_";
    static constexpr const char* CLASS = "TramTraffic";

    // --- parameters, set by the owning network before `analyze`
    double conflict_distance = CONFLICT_DISTANCE;
    double vehicle_length = VEHICLE_LENGTH;
    double step = STEP;
    double zone_pad = ZONE_PAD;
    double parallel_clearance = std::numeric_limits<double>::infinity();
    double curve_clearance = std::numeric_limits<double>::infinity();
    std::set<int> priority;  // line indices whose vehicles never wait at a cluster
    std::string cache_name;  // suffix of the cache layer; empty: no cache

    // --- results of `analyze`
    std::vector<std::shared_ptr<const TramLine>> lines;
    std::vector<std::vector<SharedRun>> shared_by_line;  // per line index
    std::vector<ConflictZone> zones;
    std::vector<JunctionCluster> clusters;
    // Per line index: (cluster index, its span on the line), by span start.
    std::vector<std::vector<std::pair<int, TrafficSpan>>> clusters_by_line;

    // Replaces every result (and every reservation) by the analysis of `lines`.
    void analyze(std::vector<std::shared_ptr<const TramLine>> lines);

    // Index of the line in `lines`; -1 for a line that was not analysed.
    [[nodiscard]] int index_of(const TramLine* line) const;
    // The shared runs of line a whose other line is b.
    [[nodiscard]] const std::vector<SharedRun>& shared_runs(int a, int b) const;
    // Line a itself, then every line it shares a run with.
    [[nodiscard]] const std::vector<int>& neighbours_of(int a) const;

    // Whether the last `analyze` took its runs and zones from the cache.
    [[nodiscard]] bool adopted_from_cache() const { return adopted_; }
    // The cache key of the current parameters and lines (the code fingerprint included).
    [[nodiscard]] std::string cache_key() const;

    // The value stored in the cache, and its reading back (false, nothing changed, when the
    // value is not of the stored form or has another number of lines).
    [[nodiscard]] engine::io::Json to_cache_value() const;
    [[nodiscard]] bool adopt_cache_value(const engine::io::Json& value);

private:
    void scan_pairs();
    void build_clusters();
    void build_neighbours();

    bool adopted_ = false;
    std::vector<std::vector<int>> neighbours_;                      // per line index
    std::vector<std::vector<std::vector<SharedRun>>> runs_by_pair_;  // [a][b]
};

}  // namespace game
