/*
 * Builds the driving graph from the road file and answers which edges lie near a point or in a
 * rectangle. build() turns each accepted row into one directed edge per direction that has general
 * lanes, stored across parallel arrays indexed by edge id, and makes junctions as rows first use
 * their nodes. finish() then flattens the adjacency and derives what needs the whole network:
 * pass-through nodes, trims, weights, the grid and the moves. The steps of finish() depend on one
 * another's results, so their order matters. Queries read the grid that the trims step fills.
 */
#include "src/traffic/road_graph.h"

#include <algorithm>
#include <cmath>

#include <glm/ext/vector_int2_sized.hpp>
#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/systems/data_rows.h"
#include "src/systems/world_json.h"
#include "src/systems/underpasses.h"
#include "src/traffic/plane_geometry.h"
#include "src/traffic/road_edge_row.h"
#include "src/traffic/road_graph_views.h"

namespace game {

using engine::io::Json;

// One directed edge on its way to add_edge(). `a` and `b` are junction ids, not the file's raw
// node ids; `opp` and `obus` count the lanes of the other direction. One draft serves both
// directions of a row.
struct RoadGraph::EdgeDraft {
    int a = 0, b = 0;
    std::vector<glm::vec2> points;
    int lanes = 0, opp = 0, bus = 0, obus = 0;
    float lane_w = 0.0F, speed = 0.0F;
    int rank = 0;
    uint8_t flags = 0, control = 0;
    int64_t osm = 0;
    int8_t level = 0;
};

// Grows by one list in each vector whenever a junction is made, so the junction id indexes both.
// finish() flattens them.
struct RoadGraph::BuildState {
    std::vector<std::vector<int>> in, out;  // per junction
};

namespace {

constexpr const char* CLASS = "RoadGraph";
// Indexed by the edge's rank, 0 to 6; a factor of the edge's weight.
constexpr float CLASS_WEIGHT[7] = {0.3F, 0.4F, 1.0F, 1.6F, 2.4F, 3.0F, 3.0F};

// West and south borders belong to the rectangle, east and north ones do not, so a point on the
// line between two adjoining areas falls in one of them.
bool inside(const GpsRect& r, double lon, double lat) {
    return lon >= r.west && lon < r.west + r.width && lat >= r.south && lat < r.south + r.height;
}

// A road node: its longitude and latitude and its world point, or none when it has no
// position within the map's reach.
struct RawNode {
    glm::dvec2 lonlat;
    glm::dvec2 world;
};

std::optional<RawNode> raw_node(const Json& node) {
    if (!node.is_array() || node.size() < 2 || !node[0].is_number() || !node[1].is_number()) return std::nullopt;
    const glm::dvec2 lonlat(node[0].get<double>(), node[1].get<double>());
    const std::optional<glm::dvec2> world = world_point_in_reach(lonlat.x, lonlat.y);
    if (!world) return std::nullopt;
    return RawNode{lonlat, *world};
}

// x fills the high 32 bits and z the low 32. Without the mask, a negative z would spread its sign
// bits over x. Cell (-1, -2) gives 0xFFFFFFFFFFFFFFFE, from which cell_coords() reads -1 and -2
// again.
int64_t cell_key(int64_t cx, int64_t cz) { return static_cast<int64_t>((static_cast<uint64_t>(cx) << 32) ^ static_cast<uint64_t>(cz & 0xFFFFFFFFLL)); }
// The cell of a key (both coordinates within 32 bits, as cell_of() gives them).
glm::i64vec2 cell_coords(int64_t key) { return {key >> 32, static_cast<int32_t>(static_cast<uint32_t>(key & 0xFFFFFFFFLL))}; }

// Far beyond any map point; a point past it (or not finite) lies in no cell.
constexpr float GRID_REACH = 1.0e8F;

// The grid cell of a point; none for a point that is not finite or beyond GRID_REACH.
std::optional<int64_t> cell_of(glm::vec2 p) {
    // Written as a negated "within reach" so that NaN, which fails both comparisons, is turned
    // away too. Casting such a value to an integer would be undefined.
    if (!(std::abs(p.x) <= GRID_REACH && std::abs(p.y) <= GRID_REACH)) return std::nullopt;
    return cell_key(static_cast<int64_t>(std::floor(p.x / RoadGraph::CELL)), static_cast<int64_t>(std::floor(p.y / RoadGraph::CELL)));
}

// A stretch of a way that runs through an underpass, where the underpass really lies.
bool sunken(const RoadLevels& levels, int64_t way, const std::vector<glm::vec2>& points) {
    // The way's id alone is not enough when floors can be looked up: a long way may pass through
    // an underpass on just one of its stretches. Midpoints are tested as well as points, since a
    // segment from 0 to 40 m over a floor lying from 15 to 25 m has neither end on it. Without a
    // floor lookup the id decides.
    if (!levels.sunken_ways.contains(way)) return false;
    if (!levels.over_floor) return true;
    for (size_t i = 0; i < points.size(); ++i) {
        if (levels.over_floor(points[i])) return true;
        if (i + 1 < points.size() && levels.over_floor((points[i] + points[i + 1]) * 0.5F)) return true;
    }
    return false;
}

}  // namespace

RoadGraph::RoadGraph() = default;
RoadGraph::~RoadGraph() { release(); }

// Returns a graph in every case; one that could not be read has no edges, and a warning gives the
// reason.
std::shared_ptr<RoadGraph> RoadGraph::load_default(const GpsRect& area, const Limits& limits) {
    auto graph = std::make_shared<RoadGraph>();
    const DataFile file = read_data_file(FILE, limits.max_file_bytes);
    if (file.value) {
        RoadLevels levels;
        for (const UnderpassRecord& u : Underpasses::all()) levels.sunken_ways.insert(u.ways.begin(), u.ways.end());
        // A NaN floor height means that no underpass lies under the point.
        levels.over_floor = [](glm::vec2 p) { return !std::isnan(Underpasses::floor_along(glm::dvec2(p))); };
        graph->build(*file.value, area, levels, limits);
    }
    if (graph->edge_count() == 0) {
        const std::string why = file.value ? std::string("aucune arête utilisable") : file.error;
        engine::log::warning(CLASS, engine::format("graphe routier vide ou illisible : %s (%s)", FILE, why.c_str()));
    }
    return graph;
}

// Replaces whatever the graph held. Rows are read in file order: a bad one is skipped and counted
// in malformed_, while reaching a total limit ends the reading and keeps what came before.
void RoadGraph::build(const Json& data, const GpsRect& area, const RoadLevels& levels, const Limits& limits) {
    release();
    grid_.clear();
    crossings_.clear();
    joins_.clear();
    height_step_ = 0.0F;
    hoff_.clear();
    hstore_.clear();
    hset_.clear();
    malformed_ = 0;

    static const Json EMPTY = Json::array();
    const Json& nodes = data.contains("nodes") && data["nodes"].is_array() ? data["nodes"] : EMPTY;
    const Json& rows = data.contains("edges") && data["edges"].is_array() ? data["edges"] : EMPTY;
    RowWarnings warnings(CLASS, FILE);
    if (nodes.size() > limits.max_nodes) {
        engine::log::warning(CLASS, engine::format("%s : %zu nœuds, seuls les %zu premiers sont lus", FILE, nodes.size(), limits.max_nodes));
    }
    std::vector<std::optional<RawNode>> raw_nodes;
    raw_nodes.reserve(std::min(nodes.size(), limits.max_nodes));
    // An unusable node still takes its slot, as an empty optional, so that positions in this list
    // stay equal to the raw ids the rows name.
    for (size_t i = 0; i < nodes.size() && i < limits.max_nodes; ++i) raw_nodes.push_back(raw_node(nodes[i]));
    // Raw node id to junction id, -1 until a kept row uses the node; nodes of rejected rows get no
    // junction.
    std::vector<int> junction_of(raw_nodes.size(), -1);
    // An area without width or height means no clipping: the whole file is taken.
    const bool clip = area.width > 0.0 && area.height > 0.0;

    BuildState state;
    std::vector<glm::dvec2> lonlat;
    std::vector<glm::dvec2> world;
    RoadEdgeRow parsed;
    const RoadEdgeRow* row = &parsed;
    size_t points_kept = 0;
    double length_kept = 0.0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r >= limits.max_rows) {
            warnings.cap(r, rows.size() - r, "lignes d'arête", limits.max_rows);
            break;
        }
        std::string why;
        // Points still allowed, the min keeping the unsigned subtraction from wrapping. The two
        // end nodes need 2 of them, hence room - 2 below: with 5 left, a row may bring 3
        // intermediate points.
        const size_t room = limits.max_points - std::min(limits.max_points, points_kept);
        if (room < 2) {
            warnings.cap(r, rows.size() - r, "points", limits.max_points);
            break;
        }
        bool ok = parse_edge_row(rows[r], static_cast<int>(raw_nodes.size()), room - 2, parsed, why);
        // The parser checked that the ids are in range, not that the nodes have a position. `ok`
        // comes first because the ids mean nothing after a failed parse.
        if (ok && (!raw_nodes[parsed.a] || !raw_nodes[parsed.b])) {
            why = "nœud sans position valable";
            ok = false;
        }
        lonlat.clear();
        world.clear();
        if (ok) {
            // lonlat and world stay in step, one entry per point from a to b: the clip test below
            // reads both at the same index.
            lonlat.push_back(raw_nodes[row->a]->lonlat);
            world.push_back(raw_nodes[row->a]->world);
            for (size_t k = 0; k + 1 < row->inner.size(); k += 2) {
                const std::optional<glm::dvec2> w = world_point_in_reach(row->inner[k], row->inner[k + 1]);
                if (!w) {
                    why = engine::format("point intermédiaire %zu hors de portée de la carte", k / 2);
                    ok = false;
                    break;
                }
                lonlat.emplace_back(row->inner[k], row->inner[k + 1]);
                world.push_back(*w);
            }
            lonlat.push_back(raw_nodes[row->b]->lonlat);
            world.push_back(raw_nodes[row->b]->world);
        }
        double row_length = 0.0;
        // Stops at the first segment that is too long, since `ok` is part of the loop's condition.
        for (size_t k = 1; ok && k < world.size(); ++k) {
            const double seg = glm::length(world[k] - world[k - 1]);
            if (seg > limits.max_segment_m) {
                why = engine::format("segment de %.0f m, plus que les %.0f m admis", seg, limits.max_segment_m);
                ok = false;
            }
            row_length += seg;
        }
        if (!ok) {
            ++malformed_;
            warnings.skip(r, why);
            continue;
        }
        if (clip) {
            bool keep = false;
            // One point that is in the area and outside the hole keeps the whole row; the road is
            // not cut at the border. Dropping a row here is normal, so it is neither warned about
            // nor counted as malformed.
            for (size_t k = 0; k < lonlat.size() && !keep; ++k) {
                keep = inside(area, lonlat[k].x, lonlat[k].y) && !PlayZone::in_hole_world(world[k]);
            }
            if (!keep) continue;
        }
        // Bus lanes alone do not open a direction. A 300 m road with general lanes both ways
        // counts as 600 m against the length limit.
        const int directions = (row->lanes_ab > 0 ? 1 : 0) + (row->lanes_ba > 0 ? 1 : 0);
        if (length_kept + row_length * directions > limits.max_total_length_m) {
            warnings.cap(r, rows.size() - r, "mètres de route", static_cast<size_t>(limits.max_total_length_m));
            break;
        }
        // A junction holds a bounded number of edges: its moves grow as their square.
        const auto degree = [&](int raw) {
            const int j = junction_of[raw];
            return j < 0 ? 0 : static_cast<int>(state.in[j].size() + state.out[j].size());
        };
        // Each direction adds one edge at both end nodes, out of one and into the other. This is
        // tested before junctions are made, so a refused row leaves no trace in the graph.
        if (degree(row->a) + directions > limits.max_junction_edges || degree(row->b) + directions > limits.max_junction_edges) {
            ++malformed_;
            warnings.skip(r, engine::format("carrefour de plus de %d arêtes", limits.max_junction_edges));
            continue;
        }
        points_kept += world.size();
        length_kept += row_length * directions;
        EdgeDraft draft;
        for (const glm::dvec2& p : world) draft.points.emplace_back(p);
        // A junction takes its position from the row that first uses it. Its id is read before the
        // pushes, and the per-junction arrays must grow together to keep that id valid; npass_
        // gets its real value in set_pass_through().
        for (const int* raw : {&row->a, &row->b}) {
            int& j = junction_of[*raw];
            if (j < 0) {
                j = node_count();
                npos_.push_back(*raw == row->a ? draft.points.front() : draft.points.back());
                npass_.push_back(0);
                nctrl_.push_back(-1);
                state.in.emplace_back();
                state.out.emplace_back();
            }
        }
        // Centimetres to metres and km/h to m/s: 350 becomes 3.5, and 50 becomes about 13.9.
        draft.lane_w = static_cast<float>(row->lane_cm / 100.0);
        draft.speed = static_cast<float>(row->speed_kmh / 3.6);
        draft.rank = row->rank;
        draft.flags = row->flags;
        draft.osm = row->osm_id;
        // 1 on a bridge, -1 in an underpass, 0 otherwise. The bridge flag wins when both would
        // apply.
        draft.level = (row->flags & road_flag::BRIDGE) != 0 ? 1 : sunken(levels, row->osm_id, draft.points) ? -1 : 0;
        const int ja = junction_of[row->a], jb = junction_of[row->b];
        int forward = -1;
        if (row->lanes_ab > 0) {
            draft.a = ja;
            draft.b = jb;
            draft.lanes = row->lanes_ab;
            draft.opp = row->lanes_ba;
            draft.bus = row->bus_ab;
            draft.obus = row->bus_ba;
            // An edge carries the control of the end it arrives at: b here, a for the way back.
            draft.control = row->control_b;
            forward = edge_count();
            add_edge(draft, state);
        }
        if (row->lanes_ba > 0) {
            // Reversed in place, which is fine because add_edge() has already copied the forward
            // points. Width, speed, rank, flags and level carry over unchanged.
            std::reverse(draft.points.begin(), draft.points.end());
            draft.a = jb;
            draft.b = ja;
            draft.lanes = row->lanes_ba;
            draft.opp = row->lanes_ab;
            draft.bus = row->bus_ba;
            draft.obus = row->bus_ab;
            draft.control = row->control_a;
            const int backward = edge_count();
            add_edge(draft, state);
            // Linked once both ids exist. A one-way edge keeps the -1 that add_edge() gave it.
            if (forward >= 0) {
                erev_[forward] = backward;
                erev_[backward] = forward;
            }
        }
    }
    warnings.finish();
    finish(state);
}

// Appends one entry to every per-edge array; leaving one out would shift the ids of the edges that
// follow. Points (0,0), (30,0), (30,40) give running distances 0, 30, 70 and a length of 70.
void RoadGraph::add_edge(const EdgeDraft& draft, BuildState& state) {
    const int id = edge_count();
    ea_.push_back(draft.a);
    eb_.push_back(draft.b);
    float run = 0.0F;
    for (size_t k = 0; k < draft.points.size(); ++k) {
        if (k > 0) run += glm::length(draft.points[k] - draft.points[k - 1]);
        pts_.push_back(draft.points[k]);
        cum_.push_back(run);
    }
    // The index just past this edge's last point, which is also where the next edge's points
    // begin.
    eoff_.push_back(static_cast<int>(pts_.size()));
    elen_.push_back(run);
    // Trims and weight stay 0 until set_trims_weights_grid(): they depend on the other edges at
    // both junctions, which may not have been read yet.
    et0_.push_back(0.0F);
    et1_.push_back(0.0F);
    int lanes = draft.lanes;
    float lane_w = draft.lane_w;
    // A roundabout ring is driven as one wide lane.
    if ((draft.flags & road_flag::ROUNDABOUT) != 0 && lanes > 1) {
        // The total width is kept: two lanes of 3.5 m become one of 7 m.
        lane_w *= static_cast<float>(lanes);
        lanes = 1;
    }
    elw_.push_back(lane_w);
    espd_.push_back(draft.speed);
    ewt_.push_back(0.0F);
    elanes_.push_back(static_cast<uint8_t>(lanes));
    eopp_.push_back(static_cast<uint8_t>(draft.opp));
    ebus_.push_back(static_cast<uint8_t>(draft.bus));
    eobus_.push_back(static_cast<uint8_t>(draft.obus));
    erank_.push_back(static_cast<uint8_t>(draft.rank));
    eflags_.push_back(draft.flags);
    ectl_.push_back(draft.control);
    erev_.push_back(-1);
    eosm_.push_back(draft.osm);
    elevel_.push_back(draft.level);
    state.out[draft.a].push_back(id);
    state.in[draft.b].push_back(id);
}

// The flat lists come first, as the later steps walk the edges of a junction. Pass-through flags
// come before the trims, which read them.
void RoadGraph::finish(BuildState& state) {
    // Packs the lists end to end with their bounds: {3,5}, {}, {7} become 3 5 7 with offsets 0 2 2
    // 3, so list i runs from off[i] to off[i + 1].
    auto flatten = [](const std::vector<std::vector<int>>& lists, std::vector<int>& off, std::vector<int>& flat) {
        off.assign(1, 0);
        flat.clear();
        for (const auto& l : lists) {
            flat.insert(flat.end(), l.begin(), l.end());
            off.push_back(static_cast<int>(flat.size()));
        }
    };
    flatten(state.in, ninoff_, nin_);
    flatten(state.out, noutoff_, nout_);
    set_pass_through();
    set_trims_weights_grid();
    drop_lanes_over_oncoming();
    build_moves();
    road_crossings_ = attach_road_crossings();
}

// Marks the nodes where traffic has no choice but to carry on: at most one edge in and one out, or
// two two-way roads meeting end to end. A two-way road meeting a one-way road has three edges
// there and does not pass.
void RoadGraph::set_pass_through() {
    for (int n = 0; n < node_count(); ++n) {
        const auto in = node_in(n);
        const auto out = node_out(n);
        bool pass = in.size() <= 1 && out.size() <= 1;
        if (!pass && in.size() == 2 && out.size() == 2) {
            pass = std::all_of(in.begin(), in.end(), [&](int e) {
                return erev_[e] >= 0 && std::find(out.begin(), out.end(), erev_[e]) != out.end();
            });
        }
        npass_[n] = pass ? 1 : 0;
    }
}

// Half the width of the widest other road at n, plus a margin, within fixed bounds. Edge e and its
// reverse are left out, as a road does not have to clear itself; a missing reverse is -1 and
// matches no edge.
float RoadGraph::junction_radius(int n, int e) const {
    if (npass_[n] != 0) return 0.5F;
    float widest = 0.0F;
    for (const auto edges : {node_in(n), node_out(n)}) {
        for (int o : edges) {
            if (o != e && o != erev_[e]) widest = std::max(widest, e_half_width(o));
        }
    }
    return std::clamp(widest + JUNCTION_MARGIN, JUNCTION_MIN, JUNCTION_MAX);
}

float RoadGraph::parting_setback(int n, int e) const {
    // Edge e and the edges that carry traffic against it at n (out of n when e comes in, into n
    // when e goes out), their directions taken away from n. Two of them leaving n at a sharp
    // angle lie over each other for metres beyond the junction radius: a car coming up to the
    // line of one drives through the body of a car coming out on the other. Their set-backs
    // reach to where their lanes part, so that the junction's conflicts keep the cars apart.
    if (npass_[n] != 0) return 0.0F;
    const bool ends_here = eb_[e] == n;
    // Directions are read 1 cm in from the junction end. An edge coming into n points towards it,
    // so its direction is negated to compare both as leaving n.
    const auto away = [&](int x, bool into) { return into ? -e_direction(x, elen_[x] - 0.01F) : e_direction(x, 0.01F); };
    // Distance from n to distance along the edge: 10 m from n is 70 on an 80 m edge that ends
    // there, and 10 on one that starts there.
    const auto at = [&](int x, bool into, float d) { return into ? elen_[x] - d : d; };
    const glm::vec2 mine = away(e, ends_here);
    float reach = 0.0F;
    for (int o : ends_here ? node_out(n) : node_in(n)) {
        // A dot product below the cosine means an angle wider than PARTING_ANGLE: such roads part
        // at once and need no extra set-back.
        if (o == e || o == erev_[e] || glm::dot(mine, away(o, !ends_here)) < std::cos(PARTING_ANGLE)) continue;
        // From the farthest sample in, the first where the lanes still meet.
        const float far = std::min({PARTING_MAX, elen_[e], elen_[o]});
        // Samples no farther out than `reach` are not tried, since another edge has already pushed
        // the set-back that far. With a step of 1 and lanes last meeting at 7, the set-back
        // becomes 8, or `far` if that is less.
        for (float d = std::floor(far / PARTING_STEP) * PARTING_STEP; d > reach; d -= PARTING_STEP) {
            if (lanes_meet(e, at(e, ends_here, d), o, at(o, !ends_here, d))) {
                reach = std::min(d + PARTING_STEP, far);
                break;
            }
        }
    }
    return reach;
}

// Compares the lanes of e at se with those of o at so, pair by pair. The cross product with o's
// direction measures how far the two points lie apart sideways: for p - q = (3, 1) and direction
// (1, 0) it is -1, so 1 m, and the 3 m along the road do not count.
bool RoadGraph::lanes_meet(int e, float se, int o, float so) const {
    const glm::vec2 dir = e_direction(o, so);
    for (int k = 0; k < elanes_[e]; ++k) {
        const glm::vec2 p = e_lane_point(e, se, e_lane_offset(e, static_cast<float>(k)));
        for (int j = 0; j < elanes_[o]; ++j) {
            const glm::vec2 q = e_lane_point(o, so, e_lane_offset(o, static_cast<float>(j)));
            if (std::fabs(plane::cross(p - q, dir)) < PARTING_GAP) return true;
        }
    }
    return false;
}

// Each end is cut back by the larger of radius and set-back, up to 40% of the length, so at least
// a fifth of the edge remains: a 20 m edge wanting 12 m at both ends loses 8 and 8.
void RoadGraph::set_trims_weights_grid() {
    for (int e = 0; e < edge_count(); ++e) {
        const float len = elen_[e];
        et0_[e] = std::min(std::max(junction_radius(ea_[e], e), parting_setback(ea_[e], e)), 0.4F * len);
        et1_[e] = std::min(std::max(junction_radius(eb_[e], e), parting_setback(eb_[e], e)), 0.4F * len);
        const float cls = CLASS_WEIGHT[std::clamp<int>(erank_[e], 0, 6)];
        const float dest = (eflags_[e] & road_flag::DESTINATION) != 0 ? 0.2F : 1.0F;
        // Drivable length times lanes times class: 100 m less 10 m at both ends, 2 lanes and rank
        // 3 give 80 * 2 * 1.6 = 256, or 51.2 on a destination-only road.
        ewt_[e] = std::max(len - et0_[e] - et1_[e], 0.0F) * static_cast<float>(elanes_[e]) * cls * dest;
        register_in_grid(e);
    }
}

// Lists the edge in the cells where its samples fall, one per half cell of length. Must be called
// in rising id order, since a repeat is spotted by looking at a cell's last entry alone.
void RoadGraph::register_in_grid(int e) {
    const float len = elen_[e];
    auto add = [&](float s) {
        const std::optional<int64_t> key = cell_of(e_point(e, s));
        if (!key) return;
        auto& cell = grid_[*key];
        if (cell.empty() || cell.back() != e) cell.push_back(e);  // edges come in id order
    };
    // Counted in whole steps: a float sum would stop growing on a very long edge.
    const auto steps = static_cast<int64_t>(std::ceil(len / (CELL / 2.0F)));
    for (int64_t k = 0; k < steps; ++k) add(static_cast<float>(k) * (CELL / 2.0F));
    // The steps stop short of the end, so the last point is added apart. An edge of length 0 gets
    // this sample alone.
    add(len);
}

// Looks in the one cell that holds p, not in its neighbours. The span points into the grid and
// must not be kept across a build().
std::span<const int> RoadGraph::edges_near(glm::vec2 p) const {
    const std::optional<int64_t> key = cell_of(p);
    if (!key) return {};
    const auto it = grid_.find(*key);
    if (it == grid_.end()) return {};
    return it->second;
}

std::vector<int> RoadGraph::edges_in(const GroundRect& rect) const {
    std::vector<int> out;
    const glm::vec2 end = rect.position + rect.size;
    // These keys serve to reject corners that are not finite or out of reach before the casts
    // below.
    const std::optional<int64_t> lo = cell_of(rect.position), hi = cell_of(end);
    if (!lo || !hi || grid_.empty()) return out;
    const auto x0 = static_cast<int64_t>(std::floor(rect.position.x / CELL));
    const auto x1 = static_cast<int64_t>(std::floor(end.x / CELL));
    const auto z0 = static_cast<int64_t>(std::floor(rect.position.y / CELL));
    const auto z1 = static_cast<int64_t>(std::floor(end.y / CELL));
    if (x1 < x0 || z1 < z0) return out;
    // Each edge once, in the order the cells give them: a stamp per edge, of this thread and
    // this call, stands for the set of edges seen.
    thread_local std::vector<uint32_t> stamps;
    thread_local uint32_t call = 0;
    // The stamps outlive the call and serve whichever graph this thread asks, so they grow to the
    // largest and do not shrink. New entries are 0, a value `call` does not have while edges are
    // taken.
    if (stamps.size() < ea_.size()) stamps.resize(ea_.size(), 0);
    // When the 32-bit counter wraps to 0, stamps from long ago could equal new call numbers and
    // hide edges, so they are wiped and counting restarts at 1.
    if (++call == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        call = 1;
    }
    const auto take = [&](const std::vector<int>& cell) {
        for (int e : cell) {
            if (e < 0 || static_cast<size_t>(e) >= stamps.size() || stamps[static_cast<size_t>(e)] == call) continue;
            stamps[static_cast<size_t>(e)] = call;
            out.push_back(e);
        }
    };
    // A box with more cells than the grid holds is answered from the grid's own cells, in the
    // same order: the work never exceeds what the file put in the grid.
    const double box_cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(z1 - z0 + 1);
    if (box_cells > static_cast<double>(grid_.size())) {
        std::vector<std::pair<glm::i64vec2, const std::vector<int>*>> cells;
        for (const auto& [key, cell] : grid_) {
            const glm::i64vec2 c = cell_coords(key);
            if (c.x >= x0 && c.x <= x1 && c.y >= z0 && c.y <= z1) cells.emplace_back(c, &cell);
        }
        // By x, then z, as the loops below go, so the result does not depend on which branch was
        // taken.
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y < b.first.y;
        });
        for (const auto& c : cells) take(*c.second);
        return out;
    }
    for (int64_t x = x0; x <= x1; ++x) {
        for (int64_t z = z0; z <= z1; ++z) {
            const auto it = grid_.find(cell_key(x, z));
            if (it != grid_.end()) take(it->second);
        }
    }
    return out;
}

}  // namespace game
