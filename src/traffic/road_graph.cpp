#include "src/traffic/road_graph.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/os/folders.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/underpasses.h"
#include "src/traffic/road_edge_row.h"
#include "src/traffic/road_graph_views.h"

namespace game {

using engine::io::Json;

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

struct RoadGraph::BuildState {
    std::vector<std::vector<int>> in, out;  // per junction
};

namespace {

constexpr const char* CLASS = "RoadGraph";
constexpr float CLASS_WEIGHT[7] = {0.3F, 0.4F, 1.0F, 1.6F, 2.4F, 3.0F, 3.0F};

bool inside(const GpsRect& r, double lon, double lat) {
    return lon >= r.west && lon < r.west + r.width && lat >= r.south && lat < r.south + r.height;
}

std::optional<glm::dvec2> node_lonlat(const Json& node) {
    if (!node.is_array() || node.size() < 2 || !node[0].is_number() || !node[1].is_number()) return std::nullopt;
    return glm::dvec2(node[0].get<double>(), node[1].get<double>());
}

int64_t cell_key(int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xFFFFFFFFLL); }

// A stretch of a way that runs through an underpass, where the underpass really lies.
bool sunken(const RoadLevels& levels, int64_t way, const std::vector<glm::vec2>& points) {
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

std::shared_ptr<RoadGraph> RoadGraph::load_default(const GpsRect& area) {
    auto graph = std::make_shared<RoadGraph>();
    const auto path = engine::os::Folders::data_path(FILE);
    std::optional<Json> data;
    if (path && std::filesystem::is_regular_file(*path)) {
        std::ifstream in(*path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Json parsed = Json::parse(text.str(), nullptr, false);
        if (parsed.is_object()) data = std::move(parsed);
    }
    if (data) {
        RoadLevels levels;
        for (const UnderpassRecord& u : Underpasses::all()) levels.sunken_ways.insert(u.ways.begin(), u.ways.end());
        levels.over_floor = [](glm::vec2 p) { return !std::isnan(Underpasses::floor_along(glm::dvec2(p))); };
        graph->build(*data, area, levels);
    }
    if (graph->edge_count() == 0) engine::log::warning(CLASS, "graphe routier vide ou illisible");
    return graph;
}

void RoadGraph::build(const Json& data, const GpsRect& area, const RoadLevels& levels) {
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
    std::vector<std::optional<glm::dvec2>> raw_nodes;
    raw_nodes.reserve(nodes.size());
    for (const Json& n : nodes) raw_nodes.push_back(node_lonlat(n));
    std::vector<int> junction_of(raw_nodes.size(), -1);
    const bool clip = area.width > 0.0 && area.height > 0.0;

    BuildState state;
    int first_bad = -1;
    std::string first_why;
    std::vector<glm::dvec2> lonlat;
    RoadEdgeRow parsed;
    const RoadEdgeRow* row = &parsed;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string why;
        bool ok = parse_edge_row(rows[r], static_cast<int>(raw_nodes.size()), parsed, why);
        if (ok && (!raw_nodes[parsed.a] || !raw_nodes[parsed.b])) {
            why = "nœud sans position";
            ok = false;
        }
        if (!ok) {
            if (malformed_++ == 0) {
                first_bad = static_cast<int>(r);
                first_why = why;
            }
            continue;
        }
        lonlat.clear();
        lonlat.push_back(*raw_nodes[row->a]);
        for (size_t k = 0; k + 1 < row->inner.size(); k += 2) lonlat.emplace_back(row->inner[k], row->inner[k + 1]);
        lonlat.push_back(*raw_nodes[row->b]);
        if (clip) {
            const bool keep = std::any_of(lonlat.begin(), lonlat.end(), [&](const glm::dvec2& p) {
                return inside(area, p.x, p.y) && !PlayZone::in_hole_world(TerrainManager::gps_to_world(p.x, p.y));
            });
            if (!keep) continue;
        }
        EdgeDraft draft;
        for (const glm::dvec2& p : lonlat) draft.points.emplace_back(TerrainManager::gps_to_world(p.x, p.y));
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
        draft.lane_w = static_cast<float>(row->lane_cm / 100.0);
        draft.speed = static_cast<float>(row->speed_kmh / 3.6);
        draft.rank = row->rank;
        draft.flags = row->flags;
        draft.osm = row->osm_id;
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
            draft.control = row->control_b;
            forward = edge_count();
            add_edge(draft, state);
        }
        if (row->lanes_ba > 0) {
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
            if (forward >= 0) {
                erev_[forward] = backward;
                erev_[backward] = forward;
            }
        }
    }
    if (malformed_ > 0) {
        engine::log::warning(CLASS, engine::format("%d ligne(s) d'arête mal formée(s) ignorée(s), la première (n° %d) : %s",
                                                   malformed_, first_bad, first_why.c_str()));
    }
    finish(state);
}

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
    eoff_.push_back(static_cast<int>(pts_.size()));
    elen_.push_back(run);
    et0_.push_back(0.0F);
    et1_.push_back(0.0F);
    int lanes = draft.lanes;
    float lane_w = draft.lane_w;
    // A roundabout ring is driven as one wide lane.
    if ((draft.flags & road_flag::ROUNDABOUT) != 0 && lanes > 1) {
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

void RoadGraph::finish(BuildState& state) {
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

void RoadGraph::set_trims_weights_grid() {
    for (int e = 0; e < edge_count(); ++e) {
        const float len = elen_[e];
        et0_[e] = std::min(junction_radius(ea_[e], e), 0.4F * len);
        et1_[e] = std::min(junction_radius(eb_[e], e), 0.4F * len);
        const float cls = CLASS_WEIGHT[std::clamp<int>(erank_[e], 0, 6)];
        const float dest = (eflags_[e] & road_flag::DESTINATION) != 0 ? 0.2F : 1.0F;
        ewt_[e] = std::max(len - et0_[e] - et1_[e], 0.0F) * static_cast<float>(elanes_[e]) * cls * dest;
        register_in_grid(e);
    }
}

void RoadGraph::register_in_grid(int e) {
    const float len = elen_[e];
    auto add = [&](float s) {
        const glm::vec2 p = e_point(e, s);
        auto& cell = grid_[cell_key(static_cast<int64_t>(std::floor(p.x / CELL)),
                                    static_cast<int64_t>(std::floor(p.y / CELL)))];
        if (cell.empty() || cell.back() != e) cell.push_back(e);  // edges come in id order
    };
    for (float s = 0.0F; s < len; s += CELL / 2.0F) add(s);
    add(len);
}

std::span<const int> RoadGraph::edges_near(glm::vec2 p) const {
    const auto it = grid_.find(cell_key(static_cast<int64_t>(std::floor(p.x / CELL)),
                                        static_cast<int64_t>(std::floor(p.y / CELL))));
    if (it == grid_.end()) return {};
    return it->second;
}

std::vector<int> RoadGraph::edges_in(const GroundRect& rect) const {
    std::vector<int> out;
    const auto x0 = static_cast<int64_t>(std::floor(rect.position.x / CELL));
    const auto x1 = static_cast<int64_t>(std::floor((rect.position.x + rect.size.x) / CELL));
    const auto z0 = static_cast<int64_t>(std::floor(rect.position.y / CELL));
    const auto z1 = static_cast<int64_t>(std::floor((rect.position.y + rect.size.y) / CELL));
    std::unordered_set<int> seen;
    for (int64_t x = x0; x <= x1; ++x) {
        for (int64_t z = z0; z <= z1; ++z) {
            const auto it = grid_.find(cell_key(x, z));
            if (it == grid_.end()) continue;
            for (int e : it->second) {
                if (seen.insert(e).second) out.push_back(e);
            }
        }
    }
    return out;
}

}  // namespace game
