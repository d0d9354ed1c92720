#pragma once
// RoadGraph: the directed lane graph of the city's roads, read once from "roads/traffic.json",
// clipped to the play area, then only queried. Edges are one direction of a stretch of road
// between two junctions; moves are the allowed ways through a junction from an in-edge to an
// out-edge; crossings are the places along an edge where something else must be let through.
//
// World points are (x, z) metres, x east, z south; the right of a direction (dx, dz) is
// (-dz, dx), and lateral offsets are positive to the right of travel. Traffic drives on the
// right; lane 0 of an edge is its rightmost general lane.
//
// Data lives in packed columns indexed by id, with offset tables for the lists (the list of
// item i runs from off[i] to off[i + 1] - 1 of a flat array). Built on one worker task; after
// that the id-based queries are safe from any thread. The views (edge(), node(), move()) are a
// convenience for the main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/systems/play_zone.h"
#include "src/traffic/road_types.h"
#include "src/train/contracts/level_crossing_entry.h"

namespace game {

// What the build asks of the ground besides the file: which map ways run sunken below the
// street level (underpasses). Roads on a bridge are known by their flag.
struct RoadLevels {
    std::unordered_set<int64_t> sunken_ways;  // way ids
    // Whether a ground point lies over an underpass floor. When set, an edge of a listed way
    // is sunken only where one of its points does: the rest of the way runs at street level.
    std::function<bool(glm::vec2)> over_floor;
};

// A rectangle in the ground plane, metres.
struct GroundRect {
    glm::vec2 position{0.0F};  // lowest x and z
    glm::vec2 size{0.0F};      // extent on x and z
};

// What one road graph file may hold: caps far above a play zone's network, so that a
// damaged file costs bounded time and memory. Rows past a cap are skipped with a warning.
struct RoadGraphLimits {
    size_t max_file_bytes = size_t{64} << 20;
    size_t max_nodes = 1'000'000;
    size_t max_rows = 1'000'000;
    size_t max_points = 2'500'000;        // kept points of every row, its two nodes included
    double max_segment_m = 10'000.0;      // m, between two points of a row
    double max_total_length_m = 2.0e7;    // m, of every edge (a two-way row counts twice)
    int max_junction_edges = 64;          // edges in and out of one junction
};

class RoadGraph {
public:
    struct Edge;
    struct Junction;
    struct Move;

    // The road graph file in the data folder.
    static constexpr const char* FILE = "roads/traffic.json";

    static constexpr float CELL = 64.0F;             // m, side of a grid cell
    static constexpr float LANE_BLEND = 4.0F;        // m over which lane normals turn at a corner
    static constexpr float JUNCTION_MARGIN = 1.0F;   // m added to the widest road at a junction
    static constexpr float JUNCTION_MIN = 2.5F;      // m, least junction radius
    static constexpr float JUNCTION_MAX = 14.0F;     // m, greatest junction radius
    // An edge into a junction and one out of it that leave it this close in angle run against
    // each other side by side over their first metres: the junction holds them until their
    // lanes are PARTING_GAP apart (a car's width and a margin), at most PARTING_MAX from it.
    static constexpr float PARTING_ANGLE = 0.5F;     // rad
    static constexpr float PARTING_GAP = 2.0F;       // m between the two lanes' centres
    static constexpr float PARTING_STEP = 0.5F;      // m between the samples
    static constexpr float PARTING_MAX = 25.0F;      // m
    static constexpr float ONCOMING_OVERLAP = 2.0F;  // m, a lane this close to an oncoming lane overlaps it
    static constexpr float ONCOMING_STEP = 4.0F;     // m between overlap samples
    static constexpr int ONCOMING_HITS = 2;          // overlapping samples that drop a lane

    static constexpr float CONFLICT_DISTANCE = 3.0F;  // m
    static constexpr float TURN_SWEEP = 0.6F;         // m added when a move turns
    static constexpr int CURVE_SAMPLES = 8;           // segments of a sampled move curve
    static constexpr float NEAR_JUNCTION = 25.0F;     // m
    static constexpr float MINI_RING = 10.0F;         // m, a shorter ring edge is a mini-roundabout
    static constexpr float CROSS_ANGLE = 0.5F;        // rad, least angle of a guided-line crossing
    static constexpr float JOIN_REACH = 4.0F;         // m
    static constexpr float GATE_REACH = 8.0F;         // m
    static constexpr float SHARP_BEND = 1.0F;         // rad
    static constexpr float NARROW_ROAD = 7.5F;        // m
    static constexpr float BEND_SETBACK = 5.0F;       // m
    static constexpr float BEND_LINK = 15.0F;         // m, bends joined by a shorter link are one
    static constexpr int MAX_BEND_LINKS = 8;          // links of one run of bends
    static constexpr float GATE_SETBACK = 6.5F;       // m
    // A lane running against a tram line this close to it shares its track: a tram and a car
    // facing each other there would each wait for the other for good. The tram takes a car
    // within its clearance (1.8 m) for an obstacle; the stretch is held from where the car would
    // take the tram's body for one (its half width, the tram's 1.3 m and a margin).
    static constexpr float SHARED_TRACK = 1.8F;       // m
    static constexpr float SHARED_REACH = 2.65F;      // m
    static constexpr float SHARED_STEP = 1.0F;        // m between the samples of a lane
    static constexpr float SHARED_SPACING = 40.0F;    // m between the line points a stretch waits for
    static constexpr float SHARED_CLEAR = 4.0F;       // m past the stretch a car's rear must reach
    static constexpr float SHARED_JOIN = 10.0F;       // m along the line between stretches that make one

    using Limits = RoadGraphLimits;

    RoadGraph();
    ~RoadGraph();
    RoadGraph(const RoadGraph&) = delete;
    RoadGraph& operator=(const RoadGraph&) = delete;

    // --- building
    // Reads the road graph file and builds a graph clipped to `area` (empty: every row). Always
    // returns a graph; an empty one, with a warning naming the file and the reason, when the
    // file is missing, too large, unreadable or gives no edge.
    [[nodiscard]] static std::shared_ptr<RoadGraph> load_default(const GpsRect& area = {}, const Limits& limits = {});
    // Builds from the parsed file; called once, on a new graph. A row that is malformed, whose
    // points are not within the map's reach, or that passes a limit is skipped with a warning
    // naming it; the other rows load.
    void build(const engine::io::Json& data, const GpsRect& area = {}, const RoadLevels& levels = {},
               const Limits& limits = {});
    // Rows skipped by the build as malformed or out of reach (not those past a file cap).
    [[nodiscard]] int malformed_rows() const { return malformed_; }

    // --- counts
    [[nodiscard]] int edge_count() const { return static_cast<int>(ea_.size()); }
    [[nodiscard]] int node_count() const { return static_cast<int>(npos_.size()); }
    [[nodiscard]] int move_count() const { return static_cast<int>(mfrom_.size()); }
    // Road crossing and sharp-bend entries made by the build.
    [[nodiscard]] int road_crossings() const { return road_crossings_; }

    // --- edges, by id
    [[nodiscard]] int e_from(int i) const { return ea_[i]; }
    [[nodiscard]] int e_to(int i) const { return eb_[i]; }
    [[nodiscard]] float e_length(int i) const { return elen_[i]; }  // m
    [[nodiscard]] float e_speed(int i) const { return espd_[i]; }   // m/s
    [[nodiscard]] uint8_t e_flags(int i) const { return eflags_[i]; }
    [[nodiscard]] int e_reverse(int i) const { return erev_[i]; }   // -1 for a one-way road
    [[nodiscard]] int64_t e_osm_id(int i) const { return eosm_[i]; }
    [[nodiscard]] int e_lanes(int i) const { return elanes_[i]; }
    [[nodiscard]] int e_opp_lanes(int i) const { return eopp_[i]; }
    [[nodiscard]] int e_bus(int i) const { return ebus_[i]; }
    [[nodiscard]] int e_opp_bus(int i) const { return eobus_[i]; }
    [[nodiscard]] float e_lane_w(int i) const { return elw_[i]; }   // m
    [[nodiscard]] int e_rank(int i) const { return erank_[i]; }
    [[nodiscard]] EdgeControl e_control(int i) const { return static_cast<EdgeControl>(ectl_[i]); }
    [[nodiscard]] float e_weight(int i) const { return ewt_[i]; }   // spawn weight
    [[nodiscard]] float e_trim0(int i) const { return et0_[i]; }    // m
    [[nodiscard]] float e_trim1(int i) const { return et1_[i]; }    // m
    [[nodiscard]] float e_start_at(int i) const { return et0_[i]; }
    [[nodiscard]] float e_stop_at(int i) const { return elen_[i] - et1_[i]; }  // the stop line, m
    [[nodiscard]] float e_half_width(int i) const;                   // m
    // m, the centre of lane `lane` from the centre line, positive to the right.
    [[nodiscard]] float e_lane_offset(int i, float lane) const;
    [[nodiscard]] glm::vec2 e_point(int i, float s) const;
    [[nodiscard]] glm::vec2 e_direction(int i, float s) const;
    [[nodiscard]] glm::vec2 e_lane_point(int i, float s, float offset) const;
    [[nodiscard]] std::span<const glm::vec2> e_polyline(int i) const;
    // m along the edge at each of its points.
    [[nodiscard]] std::span<const float> e_cum(int i) const;
    [[nodiscard]] std::span<const int> e_moves(int i) const;
    // The out-edges of the edge's moves, in move order.
    [[nodiscard]] std::vector<int> e_next_edges(int i) const;
    // The edge's crossing entries, by distance along it; empty when none.
    [[nodiscard]] std::span<const CrossingEntry> e_crossings(int i) const;
    [[nodiscard]] std::span<const LineJoin> e_joins(int i) const;
    // Height samples along the edge, stored by the simulation on first use; empty until then.
    [[nodiscard]] std::span<const float> e_heights(int i) const;
    // Makes room for every edge's samples, one every `step` m at most along it, so that storing
    // them later allocates nothing. Stored samples stay when the step is the same.
    void reserve_heights(float step);
    // The number of samples an edge stores: one every `step` m at most, both ends included.
    [[nodiscard]] static int height_samples(float length, float step);
    // Stores an edge's samples; false when room was not made for that many.
    bool set_heights(int i, std::span<const float> heights);

    // --- junctions, by id
    [[nodiscard]] glm::vec2 node_position(int n) const { return npos_[n]; }
    [[nodiscard]] bool node_pass_through(int n) const { return npass_[n] != 0; }
    [[nodiscard]] std::span<const int> node_in(int n) const { return list(ninoff_, nin_, n); }
    [[nodiscard]] std::span<const int> node_out(int n) const { return list(noutoff_, nout_, n); }
    [[nodiscard]] std::span<const int> node_moves(int n) const { return list(nmvoff_, nmv_, n); }
    [[nodiscard]] std::span<const int> node_near(int n) const { return list(nnearoff_, nnear_, n); }
    [[nodiscard]] int node_controller(int n) const { return nctrl_[n]; }
    void set_controller(int n, int c) { nctrl_[n] = c; }

    // --- moves, by id
    [[nodiscard]] int m_from(int m) const { return mfrom_[m]; }
    [[nodiscard]] int m_to(int m) const { return mto_[m]; }
    [[nodiscard]] int m_node(int m) const { return mnode_[m]; }
    // 0 straight, 1 right, -1 left, 2 U-turn.
    [[nodiscard]] int m_turn(int m) const { return static_cast<int>(mturn_[m]) - 1; }
    [[nodiscard]] float m_length(int m) const { return mlen_[m]; }
    [[nodiscard]] glm::vec2 m_p0(int m) const { return mp0_[m]; }
    [[nodiscard]] glm::vec2 m_p1(int m) const { return mp1_[m]; }
    [[nodiscard]] glm::vec2 m_p2(int m) const { return mp2_[m]; }
    [[nodiscard]] std::span<const int> m_conflicts(int m) const { return list(mcoff_, mc_, m); }
    // b is in a's conflict list (the lists are symmetric).
    [[nodiscard]] bool conflict(int a, int b) const;
    // b is move a driven the other way: from a's out-edge back into a's in-edge.
    [[nodiscard]] bool is_way_back(int a, int b) const {
        return mfrom_[b] == erev_[mto_[a]] && mto_[b] == erev_[mfrom_[a]];
    }
    // The move from edge `edge_id` to out-edge `to`; -1 when none.
    [[nodiscard]] int move_between_id(int edge_id, int to) const;
    // The curve from lane `lane_in` of `ein` to lane `lane_out` of `eout`: p0, p1, p2.
    [[nodiscard]] std::array<glm::vec2, 3> move_curve_ids(int ein, float lane_in, int eout, float lane_out) const;

    // --- curves
    [[nodiscard]] static glm::vec2 bezier(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float t);
    [[nodiscard]] static glm::vec2 bezier_dir(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float t);
    [[nodiscard]] static float curve_length(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2);

    // --- the grid
    // Edges registered in the cell of p.
    [[nodiscard]] std::span<const int> edges_near(glm::vec2 p) const;
    // Edges registered in every cell the rectangle touches, each once.
    [[nodiscard]] std::vector<int> edges_in(const GroundRect& rect) const;

    // --- attached after the build, on the building task
    // Replaces every guided-line crossing (with the stretches where a lane runs against a tram
    // line on its track) and line join; returns the crossing entries made.
    int attach_crossings(std::span<const GuidedPath> lines);
    // Replaces the level crossings: each entry is attached by its `pos` to every edge within
    // GATE_REACH, its stop line GATE_SETBACK before the nearest point; returns the attachments.
    // The entries are kept, so that each later change of their `closed` is seen at once.
    int attach_level_crossings(std::span<const std::shared_ptr<const LevelCrossingEntry>> gates);
    // Whether the level crossing `gate` (its index among the attached entries) is closed now.
    [[nodiscard]] bool gate_closed(int gate) const;
    [[nodiscard]] int gate_count() const { return static_cast<int>(gates_.size()); }
    // Replaces every road crossing and sharp-bend entry; returns their number.
    int attach_road_crossings();
    // For each tram line (by index), the distances along it where it crosses an edge (a stretch
    // run against it is not a crossing: the cars wait there, the tram does not slow down).
    [[nodiscard]] std::unordered_map<int, std::vector<float>> tram_crossings() const;

    // --- views (main thread), made on demand and cached until release()
    [[nodiscard]] std::shared_ptr<const Edge> edge(int i) const;
    [[nodiscard]] std::shared_ptr<const Junction> node(int i) const;
    // None for a negative id.
    [[nodiscard]] std::shared_ptr<const Move> move(int i) const;
    [[nodiscard]] std::vector<std::shared_ptr<const Edge>> all_edges() const;
    [[nodiscard]] std::shared_ptr<const Move> move_between(int edge_id, int to) const;
    // Detaches every cached view from the graph and empties the caches.
    void release();

private:
    struct EdgeDraft;
    struct BuildState;

    template <class T>
    [[nodiscard]] static std::span<const T> list(const std::vector<int>& off, const std::vector<T>& flat, int i) {
        return {flat.data() + off[i], static_cast<size_t>(off[i + 1] - off[i])};
    }
    [[nodiscard]] int segment_at(int i, float s) const;

    // Build steps.
    void add_edge(const EdgeDraft& draft, BuildState& state);
    void finish(BuildState& state);
    void set_pass_through();
    void set_trims_weights_grid();
    [[nodiscard]] float junction_radius(int n, int e) const;
    [[nodiscard]] float parting_setback(int n, int e) const;
    [[nodiscard]] bool lanes_meet(int e, float se, int o, float so) const;
    void register_in_grid(int e);
    void drop_lanes_over_oncoming();
    [[nodiscard]] bool leftmost_lane_overlaps(int e) const;
    // The sharp bends at nodes between two narrow two-way streets; the entries made.
    int attach_node_bends();
    // The street a narrow two-way street passes on into through a sharp bend at its end; -1 none.
    [[nodiscard]] int bend_through(int e) const;
    [[nodiscard]] bool narrow_two_way(int e) const;
    void build_moves();
    void add_junction_moves(int n, std::vector<std::vector<int>>& conflicts);
    void link_near_junctions(std::vector<std::vector<int>>& conflicts);
    void flatten_moves(const std::vector<std::vector<int>>& conflicts);
    [[nodiscard]] float conflict_distance(int a, int b) const;
    [[nodiscard]] bool touches_ring(int m, bool mini) const;
    void attach_joins(std::span<const GuidedPath> lines);
    // The stretches where a lane runs against a tram line on its track; the entries made.
    int attach_shared_tracks(std::span<const GuidedPath> lines);
    void sort_crossings();
    void erase_crossings(CrossingKind kind);
    [[nodiscard]] int level_of(int e) const;

    // Edge columns.
    std::vector<int> ea_, eb_;
    std::vector<int> eoff_{0};
    std::vector<glm::vec2> pts_;
    std::vector<float> cum_;
    std::vector<float> elen_, et0_, et1_, elw_, espd_, ewt_;
    std::vector<uint8_t> elanes_, eopp_, ebus_, eobus_, erank_, eflags_, ectl_;
    std::vector<int> erev_;
    std::vector<int64_t> eosm_;
    std::vector<int8_t> elevel_;  // -1 sunken, 0 street level, 1 on a bridge
    std::vector<int> emoff_{0}, emv_;
    std::unordered_map<int, std::vector<CrossingEntry>> crossings_;
    std::vector<std::shared_ptr<const LevelCrossingEntry>> gates_;
    std::unordered_map<int, std::vector<LineJoin>> joins_;
    float height_step_ = 0.0F;      // m, of the room made for height samples; 0 when none
    std::vector<int> hoff_;         // per edge, its first sample in hstore_; one more at the end
    std::vector<float> hstore_;
    std::vector<uint8_t> hset_;     // per edge, whether its samples are stored

    // Junction columns.
    std::vector<glm::vec2> npos_;
    std::vector<uint8_t> npass_;
    std::vector<int> nctrl_;
    std::vector<int> ninoff_{0}, nin_, noutoff_{0}, nout_;
    std::vector<int> nmvoff_{0}, nmv_, nnearoff_{0}, nnear_;

    // Move columns.
    std::vector<int> mfrom_, mto_, mnode_;
    std::vector<uint8_t> mturn_;
    std::vector<float> mlen_;
    std::vector<glm::vec2> mp0_, mp1_, mp2_;
    std::vector<int> mcoff_{0}, mc_;

    std::unordered_map<int64_t, std::vector<int>> grid_;
    int road_crossings_ = 0;
    int malformed_ = 0;

    // View caches, filled on the main thread only.
    mutable std::vector<std::shared_ptr<Edge>> edge_views_;
    mutable std::vector<std::shared_ptr<Move>> move_views_;
    mutable std::vector<std::shared_ptr<Junction>> node_views_;
};

}  // namespace game
