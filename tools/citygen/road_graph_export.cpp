#include "tools/citygen/road_graph_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace citygen {
namespace {

using engine::io::Json;

// Row flags and controls, as the game reads them.
constexpr int ROUNDABOUT = 1, AXIS = 2, BRIDGE = 4, DESTINATION = 8;
constexpr int NONE = 0, SIGNAL = 1, STOP = 2, GIVE_WAY = 3;

// Streets of the centre with a bus lane each way they run.
const std::set<std::string> BUS_STREETS = {"Cours des Cinquante Otages", "Cours des 50-Otages", "Rue de Strasbourg",
                                           "Quai de la Fosse", "Cours Franklin-Roosevelt", "Boulevard de Stalingrad"};

bool drivable(RoadKind k) {
    switch (k) {
        case RoadKind::trunk: case RoadKind::primary: case RoadKind::secondary: case RoadKind::tertiary:
        case RoadKind::residential: case RoadKind::living_street: case RoadKind::service: case RoadKind::unclassified:
            return true;
        default:
            return false;
    }
}

bool walkable(RoadKind k) {
    return k == RoadKind::pedestrian || k == RoadKind::footway || k == RoadKind::steps || k == RoadKind::path;
}

int rank_of(RoadKind k) {
    switch (k) {
        case RoadKind::trunk: return 6;
        case RoadKind::primary: return 5;
        case RoadKind::secondary: return 4;
        case RoadKind::tertiary: return 3;
        case RoadKind::residential: case RoadKind::unclassified: return 2;
        case RoadKind::living_street: return 1;
        default: return 0;
    }
}

double default_speed(RoadKind k) {
    switch (k) {
        case RoadKind::trunk: return 70.0;
        case RoadKind::primary: case RoadKind::secondary: return 50.0;
        case RoadKind::living_street: case RoadKind::service: return 20.0;
        default: return 30.0;
    }
}

int level_of(const Road& r) {
    if ((r.info.flags & engine::map::ROAD_BRIDGE) != 0 || r.info.layer > 0) return 1;
    if ((r.info.flags & engine::map::ROAD_TUNNEL) != 0 || r.info.layer < 0) return -1;
    return 0;
}

int64_t key_of(Vec2 p) {
    const auto x = static_cast<int64_t>(std::llround(p.x * 2.0));
    const auto z = static_cast<int64_t>(std::llround(p.z * 2.0));
    return (x << 32) ^ (z & 0xFFFFFFFFLL);
}

struct Way {
    const Road* road = nullptr;
    Polyline line;
    int level = 0;
    bool ring = false;
};

// A one-way "Rond-Point", or a closed one-way loop, is a roundabout ring.
bool is_ring(const Road& r) {
    if (r.info.oneway == 0) return false;
    if (r.info.name.rfind("Rond-Point", 0) == 0 || r.info.name.rfind("Rond-point", 0) == 0) return true;
    if (r.line.size() < 4) return false;
    return (r.line.front() - r.line.back()).length() < 1.0 && polyline_length(r.line) < 400.0;
}

// Adds a vertex where two ways of the same level cross or touch between their vertices.
void split_crossings(std::vector<Way>& ways) {
    constexpr double CELL = 32.0;
    std::unordered_map<int64_t, std::vector<std::pair<int, int>>> cells;
    auto cell = [](int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xFFFFFFFFLL); };
    for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
        const Polyline& l = ways[w].line;
        for (int k = 0; k + 1 < static_cast<int>(l.size()); ++k) {
            const auto x0 = static_cast<int64_t>(std::floor(std::min(l[k].x, l[k + 1].x) / CELL));
            const auto x1 = static_cast<int64_t>(std::floor(std::max(l[k].x, l[k + 1].x) / CELL));
            const auto z0 = static_cast<int64_t>(std::floor(std::min(l[k].z, l[k + 1].z) / CELL));
            const auto z1 = static_cast<int64_t>(std::floor(std::max(l[k].z, l[k + 1].z) / CELL));
            for (int64_t x = x0; x <= x1; ++x) {
                for (int64_t z = z0; z <= z1; ++z) cells[cell(x, z)].emplace_back(w, k);
            }
        }
    }
    // (way, segment) -> fractions along the segment where a vertex goes in.
    std::map<std::pair<int, int>, std::vector<double>> cuts;
    std::set<std::pair<std::pair<int, int>, std::pair<int, int>>> seen;
    for (const auto& [key, segs] : cells) {
        for (size_t i = 0; i < segs.size(); ++i) {
            for (size_t j = i + 1; j < segs.size(); ++j) {
                const auto [wa, ka] = segs[i];
                const auto [wb, kb] = segs[j];
                if (wa == wb || ways[wa].level != ways[wb].level) continue;
                if (!seen.insert({segs[i], segs[j]}).second) continue;
                const Vec2 a0 = ways[wa].line[ka], a1 = ways[wa].line[ka + 1];
                const Vec2 b0 = ways[wb].line[kb], b1 = ways[wb].line[kb + 1];
                const Vec2 r = a1 - a0, s = b1 - b0;
                const double den = r.cross(s);
                if (std::abs(den) < 1e-9) continue;
                const double t = (b0 - a0).cross(s) / den;
                const double u = (b0 - a0).cross(r) / den;
                if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) continue;
                cuts[{wa, ka}].push_back(t);
                cuts[{wb, kb}].push_back(u);
            }
        }
    }
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        const auto [w, k] = it->first;
        auto ts = it->second;
        std::sort(ts.begin(), ts.end());
        Polyline& l = ways[w].line;
        const Vec2 a = l[k], b = l[k + 1];
        std::vector<Vec2> inserted;
        for (double t : ts) {
            const Vec2 p = a + (b - a) * t;
            if ((p - a).length() < 0.5 || (p - b).length() < 0.5) continue;  // already a vertex
            if (!inserted.empty() && (p - inserted.back()).length() < 0.5) continue;
            inserted.push_back(p);
        }
        l.insert(l.begin() + k + 1, inserted.begin(), inserted.end());
    }
}

struct Stretch {
    int way = 0;
    int a = 0, b = 0;
    std::vector<Vec2> inner;
};

Json lonlat_pair(Vec2 p) {
    const LonLat g = to_lonlat(p);
    return Json::array({std::round(g.lon * 1e7) / 1e7, std::round(g.lat * 1e7) / 1e7});
}

}  // namespace

RoadGraphFiles make_road_graph(const CityModel& city) {
    std::vector<Way> ways;
    for (const Road& r : city.roads) {
        if (!drivable(r.info.kind) || r.line.size() < 2) continue;
        ways.push_back({&r, r.line, level_of(r), is_ring(r)});
    }
    split_crossings(ways);

    // Junctions: the ends of every way and every point two ways (or one way twice) share.
    std::unordered_map<int64_t, int> uses;
    for (const Way& w : ways) {
        std::set<int64_t> mine;
        for (size_t k = 0; k < w.line.size(); ++k) {
            const int64_t key = key_of(w.line[k]);
            // A ring's first and last points are one.
            const bool repeat = !mine.insert(key).second && !(w.ring && k + 1 == w.line.size());
            uses[key] += repeat ? 2 : 1;
        }
        uses[key_of(w.line.front())] += 2;
        uses[key_of(w.line.back())] += 2;
    }
    std::unordered_map<int64_t, int> node_of;
    Json nodes = Json::array();
    std::vector<Vec2> node_pos;
    auto node_at = [&](Vec2 p) {
        const auto [it, fresh] = node_of.try_emplace(key_of(p), static_cast<int>(node_pos.size()));
        if (fresh) {
            node_pos.push_back(p);
            nodes.push_back(lonlat_pair(p));
        }
        return it->second;
    };
    std::vector<Stretch> stretches;
    for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
        const Polyline& l = ways[w].line;
        Stretch cur{w, node_at(l.front()), 0, {}};
        for (size_t k = 1; k < l.size(); ++k) {
            if (k + 1 < l.size() && uses[key_of(l[k])] < 2) {
                cur.inner.push_back(l[k]);
                continue;
            }
            cur.b = node_at(l[k]);
            if (cur.b != cur.a || !cur.inner.empty()) stretches.push_back(cur);
            cur = Stretch{w, cur.b, 0, {}};
        }
    }

    // What meets at each junction: arms, the highest rank, a ring through it.
    std::vector<int> arms(node_pos.size(), 0), top_rank(node_pos.size(), 0), big_arms(node_pos.size(), 0);
    std::vector<bool> on_ring(node_pos.size(), false);
    for (const Stretch& s : stretches) {
        const Way& w = ways[s.way];
        const int rank = rank_of(w.road->info.kind);
        for (int n : {s.a, s.b}) {
            ++arms[n];
            top_rank[n] = std::max(top_rank[n], rank);
            big_arms[n] += rank >= 3 ? 1 : 0;
            if (w.ring) on_ring[n] = true;
        }
    }
    auto control_at = [&](int n, const Way& w) {
        if (w.ring) return NONE;
        if (on_ring[n]) return GIVE_WAY;
        const int rank = rank_of(w.road->info.kind);
        if (arms[n] >= 4 && big_arms[n] >= 2 && rank >= 2) return SIGNAL;
        if (arms[n] >= 3 && rank + 2 <= top_rank[n]) return rank == 0 ? STOP : GIVE_WAY;
        return NONE;
    };

    Json edges = Json::array();
    for (const Stretch& s : stretches) {
        const Way& w = ways[s.way];
        const TileRoad& info = w.road->info;
        int lanes = std::max<int>(info.lanes, 1);
        int fwd = 0, bwd = 0;
        if (info.oneway > 0) fwd = lanes;
        else if (info.oneway < 0) bwd = lanes;
        else {
            lanes = std::max(lanes, 2);
            fwd = lanes / 2;
            bwd = lanes - fwd;
        }
        const bool bus = BUS_STREETS.contains(info.name) && rank_of(info.kind) >= 3;
        const int bus_f = bus && fwd > 0 ? 1 : 0, bus_b = bus && bwd > 0 ? 1 : 0;
        const int total = fwd + bwd + bus_f + bus_b;
        const double width = info.width > 0.0F ? info.width : 3.0 * total;
        const double lane_cm = std::clamp(std::round(width * 100.0 / total), 250.0, 400.0);
        int flags = 0;
        if (w.ring) flags |= ROUNDABOUT;
        // The main axes of the centre: its primary and secondary roads.
        if (rank_of(info.kind) >= 4) flags |= AXIS;
        if (w.level > 0) flags |= BRIDGE;
        if (info.kind == RoadKind::service || info.kind == RoadKind::living_street) flags |= DESTINATION;
        Json inner = Json::array();
        for (const Vec2& p : s.inner) {
            const Json g = lonlat_pair(p);
            inner.push_back(g[0]);
            inner.push_back(g[1]);
        }
        const double speed = info.maxspeed > 0 ? info.maxspeed : default_speed(info.kind);
        edges.push_back(Json::array({s.a, s.b, fwd, bwd, bus_f, bus_b, lane_cm, speed, rank_of(info.kind), flags,
                                     fwd > 0 ? control_at(s.b, w) : NONE, bwd > 0 ? control_at(s.a, w) : NONE, inner,
                                     static_cast<int64_t>(info.id)}));
    }

    // Street names, one row per way: the drivable ones, then the named walks (pedestrian
    // streets, footways, steps), which the graph leaves out.
    std::vector<const Road*> named;
    for (const Way& w : ways) named.push_back(w.road);
    for (const Road& r : city.roads) {
        if (walkable(r.info.kind) && !r.info.name.empty()) named.push_back(&r);
    }
    Json names = Json::array();
    std::unordered_map<std::string, int> name_index;
    Json rows = Json::array();
    std::set<uint64_t> listed;
    for (const Road* road : named) {
        const TileRoad& info = road->info;
        if (!listed.insert(info.id).second) continue;
        int k = -1;
        if (!info.name.empty()) {
            const auto [it, fresh] = name_index.try_emplace(info.name, static_cast<int>(names.size()));
            if (fresh) names.push_back(info.name);
            k = it->second;
        }
        rows.push_back(Json::array({static_cast<int64_t>(info.id), static_cast<int>(info.kind), info.lanes, info.oneway,
                                    info.maxspeed, k}));
    }
    RoadGraphFiles out;
    out.traffic = {{"nodes", nodes}, {"edges", edges}};
    out.streets = {{"names", names}, {"roads", rows}};
    return out;
}

bool write_road_graph(const CityModel& city, const std::filesystem::path& dir) {
    const RoadGraphFiles files = make_road_graph(city);
    const engine::io::JsonWriteStyle compact{.indent = -1};
    return engine::io::write_json(dir / "roads" / "traffic.json", files.traffic, "CityGen", compact) &&
           engine::io::write_json(dir / "roads" / "streets.json", files.streets, "CityGen", compact);
}

}  // namespace citygen
