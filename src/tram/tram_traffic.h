#pragma once
// TramTraffic: the junctions of one guided network (the trams, the buses with the tram lines as
// priority lines, the trains). `analyze` compares every ordered pair of lines once, when the
// network's lines are built: shared runs, where two lines use the same track in the same
// direction, and conflict zones, where vehicles of two lines would touch (crossings, merges and
// splits, single track used both ways, tracks closer than a vehicle is wide). Zones that lie
// within a vehicle length of each other merge into junction clusters. The pair scans are kept in
// the tile cache under a key naming the parameters, every line's geometry and the analysis code.
//
// At run time a cluster is held by one vehicle at a time, or, with `shared_holding`, by vehicles
// that have no zone of it left to meet in: requests are served oldest first, a younger one let in
// beside the holders only when it meets neither them nor an older request waiting for them; a
// vehicle is let in only when its whole body has room beyond the cluster, and a vehicle that does not hold the next
// cluster stops 3 m before it. Vehicles on one track, or on a run two lines
// share, keep their distance through the free distance ahead.
//
// Lines are known everywhere by their index in `lines`; a vehicle's line is its `line()` index
// in that list (-1, or an index past the end, for a line that was not analysed). Main thread
// only for the run-time part, after `analyze` has completed.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/tram/contracts/guided_junctions.h"

namespace game {

class TramLine;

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

// Where a zone of a cluster pairing a line with a priority line lies on both lines.
struct PriorityCrossing {
    int line = -1;      // the line that gives way
    int priority = -1;  // the priority line
    TrafficSpan span;   // the zone's span on the priority line
    TrafficSpan at;     // its span on the line that gives way
};

// A conflict zone between two lines that both wait at their cluster (a < b).
struct Meeting {
    int a = -1;
    int b = -1;
    TrafficSpan on_a;
    TrafficSpan on_b;
};

// Conflict zones close together, reserved by vehicles that do not meet in them.
struct JunctionCluster {
    TrafficSpans spans;
    std::vector<PriorityCrossing> yields;  // one per zone, in the analysis order
    // The zones between two lines whose vehicles wait here: vehicles that have no zone of the
    // cluster left to meet in (their lines never meet in it, or one is past where they do) may
    // hold it together.
    std::vector<Meeting> meetings;
    std::vector<const GuidedVehicle*> holders;
    std::vector<std::pair<const GuidedVehicle*, double>> requests;  // vehicle, time of its request
    double released_at = -std::numeric_limits<double>::infinity();
};

class TramTraffic final : public GuidedJunctions {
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

    static constexpr double APPROACH = 80.0;             // m before a span from which a vehicle requests it
    static constexpr double HOLD_REACH = APPROACH + 10.0;  // m before a span within which a holder keeps it
    static constexpr double SIGNAL_SETBACK = 3.0;        // m, stopping point before a span not held
    static constexpr double SIGNAL_LOOKAHEAD = 200.0;    // m, clusters farther ahead are ignored
    static constexpr double CLEARANCE_DELAY = 2.0;       // s between a release and the next grant
    static constexpr double PRIORITY_APPROACH = 150.0;   // m before a span from which a priority vehicle counts (more for a long one)
    static constexpr double PRIORITY_DWELL = 12.0;       // s of dwell left below which it counts
    static constexpr double STANDING_SPEED = 0.1;        // m/s below which a vehicle stands
    static constexpr double GIVE_WAY_BRAKE = 1.5;        // m/s², firmest braking for a priority vehicle coming
    static constexpr double GIVE_WAY_SLACK = 1.0;        // m a vehicle standing at that stop line may be past it
    static constexpr double PLACE_BACK = 50.0;           // m of free track behind a placed body
    static constexpr double PLACE_FRONT = 20.0;          // m of free track ahead of it
    static constexpr double LEADER_REACH = 60.0;         // m
    static constexpr double STOP_BEFORE = 3.5;           // m: a stop this close before a span is served first
    static constexpr const char* CLASS = "TramTraffic";

    // --- parameters, set by the owning network before `analyze`
    double conflict_distance = CONFLICT_DISTANCE;
    double vehicle_length = VEHICLE_LENGTH;
    double step = STEP;
    double zone_pad = ZONE_PAD;
    double parallel_clearance = std::numeric_limits<double>::infinity();
    double curve_clearance = std::numeric_limits<double>::infinity();
    std::set<int> priority;  // line indices whose vehicles never wait at a cluster
    bool shared_holding = false;  // vehicles that do not meet in a cluster may hold it together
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

    // --- reservation
    double time = 0.0;  // s, the sum of the steps given to `update`

    // Files the running vehicles by line and remembers the order of the list.
    void refresh(std::span<const GuidedVehicle* const> vehicles);
    // Advances `time` and runs the reservation of every cluster.
    void update(double delta, std::span<const GuidedVehicle* const> vehicles);
    // m of free track ahead of the head, counting the other bodies, the first cluster ahead it
    // does not hold and the crossings where it gives way to a priority vehicle coming; infinite
    // when nothing limits it.
    [[nodiscard]] float free_distance(const GuidedVehicle& v) const override;
    // The same counting the bodies only.
    [[nodiscard]] double free_to_trams(const GuidedVehicle& v) const;
    // The nearest other body ahead within `reach`; nullptr when none.
    [[nodiscard]] const GuidedVehicle* leader_of(const GuidedVehicle& v, double reach = LEADER_REACH) const;
    // The holder of the first cluster ahead that v does not hold; nullptr when none.
    [[nodiscard]] const GuidedVehicle* signal_holder_ahead(const GuidedVehicle& v) const;
    // m from v's head to the stop line before the first junction ahead that it does not hold
    // (the one free_distance counts); infinite when that junction is its own or none is ahead.
    [[nodiscard]] double signal_ahead(const GuidedVehicle& v) const;
    // Whether a body with its head at `head` on `line` may be put there now; `ignore` is the
    // vehicle to be placed (its own length is used and it is no obstacle to itself).
    [[nodiscard]] bool can_place(const TramLine& line, double head, std::span<const GuidedVehicle* const> vehicles,
                                 const GuidedVehicle* ignore = nullptr);
    // Takes the vehicle out of every cluster's holders and requests.
    void forget(const GuidedVehicle& v);

    // m, the vehicle's body length.
    [[nodiscard]] static double length_of(const GuidedVehicle& v);
    // One rectangle per section, its four (x, z) corners in the world.
    using Rect = std::array<glm::dvec2, 4>;
    [[nodiscard]] static std::vector<Rect> body_rects(const GuidedVehicle& v, double shrink = 0.0);
    [[nodiscard]] static bool bodies_overlap(const GuidedVehicle& a, const GuidedVehicle& b, double shrink = 0.02);
    // Every pair (i < j) of running vehicles whose bodies overlap, in list order.
    [[nodiscard]] static std::vector<std::pair<int, int>> overlapping_pairs(std::span<const GuidedVehicle* const> vehicles);

    // --- what road traffic reads
    [[nodiscard]] int intrusions() const override { return intrusions_; }
    [[nodiscard]] int cluster_count() const override { return static_cast<int>(clusters.size()); }
    [[nodiscard]] int holder_count(int c) const override;
    [[nodiscard]] const GuidedVehicle& holder(int c, int k) const override;
    [[nodiscard]] std::optional<glm::vec2> span_on(int c, const GuidedVehicle& v) const override;
    // The priority vehicle for which cluster c is not granted to v; nullptr when none.
    [[nodiscard]] const GuidedVehicle* priority_coming(int c, const GuidedVehicle& v) const;
    // Where priority vehicle p waits, though it never waits at a cluster: before a crossing run
    // along its track against it (longer than a body) while a vehicle that gives way to it still
    // stands on it. m from p's head to the stop line there, and that vehicle; infinite and null
    // when none, once p is past the stop line, or where it could no longer stop short of it.
    [[nodiscard]] std::pair<double, const GuidedVehicle*> priority_wait_ahead(const GuidedVehicle& p) const;

private:
    // The vehicle's line index, -1 when its line was not analysed.
    [[nodiscard]] int line_of(const GuidedVehicle& v) const;
    [[nodiscard]] bool exists(const GuidedVehicle* v) const;
    [[nodiscard]] int order_of(const GuidedVehicle* v) const;
    [[nodiscard]] double free_to_bodies(int line, double head, const GuidedVehicle* self) const;
    [[nodiscard]] double distance_ahead(const GuidedVehicle& v) const;
    // m from v's head to the stop line before the nearest zone ahead where its line meets a
    // priority line that a priority vehicle is coming to, even inside a cluster v holds; infinite
    // when none, or where v could no longer stop short of it.
    [[nodiscard]] double give_way_ahead(const GuidedVehicle& v) const;
    // The first cluster entry of the line whose span starts at or after `head` within the
    // lookahead; nullptr when none.
    [[nodiscard]] const std::pair<int, TrafficSpan>* cluster_ahead(int line, double head) const;
    [[nodiscard]] bool requests(const GuidedVehicle& v, const JunctionCluster& c, int line) const;
    [[nodiscard]] bool can_clear(const GuidedVehicle& v, const TrafficSpan& span, int line) const;
    // m before the crossing's span on the priority line from which a priority vehicle counts.
    [[nodiscard]] double priority_reach(const PriorityCrossing& x) const;
    [[nodiscard]] bool priority_close(const GuidedVehicle& v, const PriorityCrossing& x) const;
    [[nodiscard]] bool held_up(const GuidedVehicle& v, const JunctionCluster& c) const;
    // Whether crossing x is a path run along the priority line's track, against its vehicles
    // (longer than a body).
    [[nodiscard]] bool along_track(const PriorityCrossing& x) const { return x.at.second - x.at.first > vehicle_length; }
    // Whether priority vehicle v stands on crossing x where it runs along its track, against it,
    // held there by nothing that gives way to it.
    [[nodiscard]] bool on_track_crossing(const GuidedVehicle& v, const PriorityCrossing& x) const;
    // Whether v and w may not be inside the cluster together: any two without `shared_holding`,
    // else when a zone of it where their lines meet lies ahead of both tails.
    [[nodiscard]] bool meet(const JunctionCluster& c, const GuidedVehicle& v, const GuidedVehicle& w) const;
    // Whether v meets one of the cluster's holders.
    [[nodiscard]] bool meets_holder(const JunctionCluster& c, const GuidedVehicle& v) const;
    [[nodiscard]] const GuidedVehicle* coming_on(const JunctionCluster& c, int line, double head) const;
    [[nodiscard]] bool still_holds(const GuidedVehicle* v, const JunctionCluster& c) const;
    // Whether a running vehicle is inside one of the cluster's spans, or near enough before it
    // to ask for it (priority lines left out).
    [[nodiscard]] bool approached(const JunctionCluster& c) const;
    void reserve(JunctionCluster& c);
    // Calls f(vehicle, from, to) for the body interval on `line` of every vehicle seen from it.
    template <typename F>
    void for_each_body(int line, F&& f) const;

    void scan_pairs();
    void build_clusters();
    void build_neighbours();

    bool adopted_ = false;
    int intrusions_ = 0;
    std::vector<std::vector<const GuidedVehicle*>> running_;  // per line index, the last one for -1
    std::vector<std::vector<std::pair<double, double>>> extents_;  // as running_: tail and head, m
    std::vector<std::pair<const GuidedVehicle*, int>> order_;  // by vehicle, its place in the last list
    std::vector<std::vector<int>> neighbours_;                      // per line index
    std::vector<std::vector<std::vector<SharedRun>>> runs_by_pair_;  // [a][b]
};

}  // namespace game
