#include "tools/citygen/road_graph_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "tools/citygen/parking_export.h"
#include "tools/citygen/spatial_index.h"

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

// Joins pieces of road that no other road reaches to the nearest road of their level. The
// layout stops some roads short of the street they serve: a service alley ends at the kerb, a
// quay where the network's own road takes over, an underpass ramp beside the street it rises
// to. Such a piece gets one short link, from the loose end (an end no other way shares) nearest
// a way of another piece, when the link stays within JOIN_REACH and crosses no building, water
// or other road; the point joined becomes a junction. The piece holding most of the ways (the
// city's network) is left as it is: its dead ends are real ones.
constexpr double JOIN_REACH = 30.0;  // m, longest link
constexpr double JOIN_CLEAR = 0.75;  // m kept free of buildings and water on each side of a link
constexpr double SNAP = 0.5;         // m: a target this near a vertex takes that vertex

class Pieces {
public:
    explicit Pieces(const std::vector<Way>& ways) : parent_(ways.size()) {
        for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = static_cast<int>(i);
        std::unordered_map<int64_t, int> first;
        for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
            for (const Vec2& p : ways[w].line) {
                const auto [it, fresh] = first.try_emplace(key_of(p), w);
                if (!fresh) unite(it->second, w);
            }
        }
        // The first of the largest pieces, in the ways' order.
        std::vector<int> size(ways.size(), 0);
        for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
            const int root = find(w);
            if (++size[root] > (main_ < 0 ? 0 : size[main_])) main_ = root;
        }
    }
    [[nodiscard]] int find(int w) {
        while (parent_[w] != w) w = parent_[w] = parent_[parent_[w]];
        return w;
    }
    [[nodiscard]] bool in_main(int w) { return find(w) == main_; }

private:
    void unite(int a, int b) { parent_[find(a)] = find(b); }
    std::vector<int> parent_;
    int main_ = -1;
};

struct Link {
    int from = 0;        // the way with the loose end
    bool at_start = false;
    int to = 0;          // the way joined
    int seg = 0;         // its segment
    double t = 0.0;      // where along it, 0..1
    Vec2 q;              // the point joined
};

// Whether the link from p to q keeps clear of buildings, water and every way but its two ends'.
bool link_clear(Vec2 p, Vec2 q, const Link& l, const std::vector<Way>& ways, const CellGrid& grid,
                const std::vector<std::pair<int, int>>& segs, const RingIndex& obstacles) {
    if (obstacles.overlaps(segment_box(p, q, JOIN_CLEAR))) return false;
    return !grid.any_cell(bounds_of({p, q}), [&](const std::vector<int>& ids) {
        for (const int id : ids) {
            const auto [w, k] = segs[static_cast<std::size_t>(id)];
            if (w == l.from || w == l.to) continue;
            if (segments_cross(p, q, ways[w].line[k], ways[w].line[k + 1])) return true;
        }
        return false;
    });
}

std::vector<Link> find_links(const std::vector<Way>& ways, const CityModel& city) {
    // Which way owns each point; -1 when several share it.
    std::unordered_map<int64_t, int> owner;
    for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
        for (const Vec2& p : ways[w].line) {
            const auto [it, fresh] = owner.try_emplace(key_of(p), w);
            if (!fresh && it->second != w) it->second = -1;
        }
    }
    CellGrid grid(32.0);
    std::vector<std::pair<int, int>> segs;
    for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
        for (int k = 0; k + 1 < static_cast<int>(ways[w].line.size()); ++k) {
            grid.add(bounds_of({ways[w].line[k], ways[w].line[k + 1]}), static_cast<int>(segs.size()));
            segs.emplace_back(w, k);
        }
    }
    RingIndex obstacles(32.0);
    for (const Building& b : city.buildings) {
        for (const Ring& r : b.rings) obstacles.add(r);
    }
    for (const WaterPiece& piece : city.water) obstacles.add(piece.ring);

    Pieces pieces(ways);
    std::map<int, std::pair<double, Link>> shortest;  // by piece
    for (int w = 0; w < static_cast<int>(ways.size()); ++w) {
        const Polyline& line = ways[w].line;
        if (pieces.in_main(w) || key_of(line.front()) == key_of(line.back())) continue;
        for (const bool at_start : {true, false}) {
            const Vec2 p = at_start ? line.front() : line.back();
            if (owner[key_of(p)] != w) continue;
            Link best{w, at_start, -1, 0, 0.0, p};
            double best_d = JOIN_REACH;
            grid.any_cell(Rect{p.x, p.z, p.x, p.z}.grown(JOIN_REACH), [&](const std::vector<int>& ids) {
                for (const int id : ids) {
                    const auto [o, k] = segs[static_cast<std::size_t>(id)];
                    if (pieces.find(o) == pieces.find(w) || ways[o].level != ways[w].level) continue;
                    const Vec2 a = ways[o].line[k], b = ways[o].line[k + 1];
                    const double len2 = (b - a).dot(b - a);
                    const double t = len2 > 0.0 ? std::clamp((p - a).dot(b - a) / len2, 0.0, 1.0) : 0.0;
                    const Vec2 q = a + (b - a) * t;
                    const double d = (q - p).length();
                    if (d >= best_d) continue;
                    const Link l{w, at_start, o, k, t, q};
                    if (!link_clear(p, q, l, ways, grid, segs, obstacles)) continue;
                    best = l;
                    best_d = d;
                }
                return false;
            });
            if (best.to < 0) continue;
            // One link per piece, its shortest: a piece is joined, not made a short cut.
            const int piece = pieces.find(w);
            const auto it = shortest.find(piece);
            if (it == shortest.end() || best_d < it->second.first) shortest[piece] = {best_d, best};
        }
    }
    std::vector<Link> links;
    for (const auto& [piece, link] : shortest) links.push_back(link.second);
    return links;
}

// Puts each link's far point into the way it joins, then adds the links as ways of their own,
// with the attributes of the piece they serve and running the way its traffic runs.
void join_loose_ends(std::vector<Way>& ways, const CityModel& city) {
    std::vector<Link> links = find_links(ways, city);
    // Last segments first, and along a segment the farthest first, so that indices hold.
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
        return std::tie(a.to, a.seg, a.t) > std::tie(b.to, b.seg, b.t);
    });
    for (Link& l : links) {
        Polyline& line = ways[l.to].line;
        const Vec2 a = line[l.seg], b = line[l.seg + 1];
        if ((l.q - a).length() < SNAP) {
            l.q = a;
        } else if ((l.q - b).length() < SNAP) {
            l.q = b;
        } else {
            line.insert(line.begin() + l.seg + 1, l.q);
        }
    }
    for (const Link& l : links) {
        const Way& from = ways[l.from];
        const Vec2 p = l.at_start ? from.line.front() : from.line.back();
        Way link{from.road, l.at_start ? Polyline{l.q, p} : Polyline{p, l.q}, from.level, false};
        ways.push_back(std::move(link));
    }
}

struct Stretch {
    int way = 0;
    int a = 0, b = 0;
    std::vector<Vec2> inner;
};

// Lanes of a stretch each way.
struct Flow {
    int fwd = 0;  // a to b
    int bwd = 0;  // b to a
    [[nodiscard]] bool one_way() const { return (fwd > 0) != (bwd > 0); }
};

Flow flow_of(const TileRoad& info) {
    const int lanes = std::max<int>(info.lanes, 1);
    if (info.oneway > 0) return {lanes, 0};
    if (info.oneway < 0) return {0, lanes};
    const int both = std::max(lanes, 2);
    return {both / 2, both - both / 2};
}

// The stretches as road traffic drives them: directed edge 2i runs stretch i from a to b, 2i + 1
// from b to a; from the end of one a car goes on along any other edge leaving that junction, and
// turns back along the same stretch only where nothing else leaves.
std::vector<std::vector<int>> driven_moves(const std::vector<Stretch>& st, const std::vector<Flow>& flow, std::size_t nodes) {
    const auto exists = [&](int d) { return (d % 2 == 0 ? flow[d / 2].fwd : flow[d / 2].bwd) > 0; };
    const auto from = [&](int d) { return d % 2 == 0 ? st[d / 2].a : st[d / 2].b; };
    const auto to = [&](int d) { return d % 2 == 0 ? st[d / 2].b : st[d / 2].a; };
    std::vector<std::vector<int>> leaving(nodes);
    for (int d = 0; d < static_cast<int>(2 * st.size()); ++d) {
        if (exists(d)) leaving[from(d)].push_back(d);
    }
    std::vector<std::vector<int>> next(2 * st.size());
    for (int d = 0; d < static_cast<int>(next.size()); ++d) {
        if (!exists(d)) continue;
        const std::vector<int>& out = leaving[to(d)];
        const bool dead_end = std::all_of(out.begin(), out.end(), [d](int o) { return o / 2 == d / 2; });
        for (const int o : out) {
            if (o / 2 != d / 2 || dead_end) next[d].push_back(o);
        }
    }
    return next;
}

// The largest set of directed edges that all reach one another (Tarjan, without recursion).
std::vector<int> main_component(const std::vector<std::vector<int>>& next) {
    const int n = static_cast<int>(next.size());
    std::vector<int> index(n, -1), low(n, 0), stack, best;
    std::vector<char> on(n, 0);
    std::vector<std::pair<int, std::size_t>> calls;
    int counter = 0;
    for (int root = 0; root < n; ++root) {
        if (index[root] >= 0) continue;
        calls.emplace_back(root, 0);
        while (!calls.empty()) {
            auto& [v, k] = calls.back();
            if (k == 0 && index[v] < 0) {
                index[v] = low[v] = counter++;
                stack.push_back(v);
                on[v] = 1;
            }
            if (k < next[v].size()) {
                const int w = next[v][k++];
                if (index[w] < 0) {
                    calls.emplace_back(w, 0);
                } else if (on[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                std::vector<int> comp;
                int w = -1;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on[w] = 0;
                    comp.push_back(w);
                } while (w != v);
                if (comp.size() > best.size()) best = std::move(comp);
            }
            const int done = v;
            calls.pop_back();
            if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
        }
    }
    return best;
}

// A one-way chain that cars of the city's main network cannot enter (a one-way street that
// starts from nowhere: the end of a cut street, a grid of one-way streets all flowing out of
// a district) is opened both ways, stretch by stretch from where the network reaches it,
// until no more of it can be reached. Roundabout rings keep their way.
void open_unreached_one_ways(const std::vector<Stretch>& st, const std::vector<Way>& ways, std::vector<Flow>& flow,
                             std::size_t nodes) {
    std::vector<int> seeds;
    for (int wave = 0; wave < static_cast<int>(st.size()); ++wave) {
        const std::vector<std::vector<int>> next = driven_moves(st, flow, nodes);
        if (wave == 0) seeds = main_component(next);
        std::vector<char> reached(next.size(), 0);
        std::vector<int> open(seeds.begin(), seeds.end());
        for (const int d : seeds) reached[d] = 1;
        std::vector<char> node_reached(nodes, 0);
        while (!open.empty()) {
            const int d = open.back();
            open.pop_back();
            node_reached[d % 2 == 0 ? st[d / 2].b : st[d / 2].a] = 1;
            for (const int o : next[d]) {
                if (!reached[o]) {
                    reached[o] = 1;
                    open.push_back(o);
                }
            }
        }
        int opened = 0;
        for (std::size_t i = 0; i < st.size(); ++i) {
            Flow& f = flow[i];
            if (!f.one_way() || ways[st[i].way].ring) continue;
            const int d = static_cast<int>(2 * i) + (f.fwd > 0 ? 0 : 1);
            const int end = f.fwd > 0 ? st[i].b : st[i].a;
            if (reached[d] || !node_reached[end]) continue;
            const int lanes = std::max((f.fwd + f.bwd) / 2, 1);
            f = {lanes, lanes};
            ++opened;
        }
        if (opened == 0) break;
    }
}

Json lonlat_pair(Vec2 p) {
    const LonLat g = to_lonlat(p);
    return Json::array({std::round(g.lon * 1e7) / 1e7, std::round(g.lat * 1e7) / 1e7});
}

bool has_bus_lanes(const TileRoad& info) { return BUS_STREETS.contains(info.name) && rank_of(info.kind) >= 3; }

}  // namespace

bool is_ring(const Road& r) {
    if (r.info.oneway == 0) return false;
    if (r.info.name.rfind("Rond-Point", 0) == 0 || r.info.name.rfind("Rond-point", 0) == 0) return true;
    if (r.line.size() < 4) return false;
    return (r.line.front() - r.line.back()).length() < 1.0 && polyline_length(r.line) < 400.0;
}

int driven_lanes(const TileRoad& info) {
    const Flow f = flow_of(info);
    const int bus = has_bus_lanes(info) ? (f.fwd > 0 ? 1 : 0) + (f.bwd > 0 ? 1 : 0) : 0;
    return f.fwd + f.bwd + bus;
}

RoadGraphFiles make_road_graph(const CityModel& city) {
    std::vector<Way> ways;
    for (const Road& r : city.roads) {
        if (!drivable(r.info.kind) || r.line.size() < 2) continue;
        ways.push_back({&r, r.line, level_of(r), is_ring(r)});
    }
    split_crossings(ways);
    join_loose_ends(ways, city);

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

    std::vector<Flow> flows;
    flows.reserve(stretches.size());
    for (const Stretch& s : stretches) flows.push_back(flow_of(ways[s.way].road->info));
    open_unreached_one_ways(stretches, ways, flows, node_pos.size());

    Json edges = Json::array();
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& s = stretches[i];
        const Way& w = ways[s.way];
        const TileRoad& info = w.road->info;
        const int fwd = flows[i].fwd, bwd = flows[i].bwd;
        const bool bus = has_bus_lanes(info);
        const int bus_f = bus && fwd > 0 ? 1 : 0, bus_b = bus && bwd > 0 ? 1 : 0;
        const int total = fwd + bwd + bus_f + bus_b;
        // The rows of cars parked along the kerbs take their share of the carriageway; the lanes
        // beside them may be narrower than elsewhere.
        const double parked = info.width > 0.0F ? kerb_parking_depth(*w.road, driven_lanes(info)) : 0.0;
        const double width = info.width > 0.0F ? info.width - 2.0 * parked : 3.0 * total;
        const double narrowest = parked > 0.0 ? std::round(PARKING_MIN_LANE * 100.0) : 250.0;
        const double lane_cm = std::clamp(std::round(width * 100.0 / total), narrowest, 400.0);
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
