/*
 * Turns tab-separated rows of directed links into undirected streets. Each row is checked and
 * parsed on its own, then links of the same way between the same two nodes are merged into one
 * edge, whichever direction they run. The edges are walked from node to node into the longest runs
 * that stay on one street, and each run becomes a street with its points and nodes. Node ids alone
 * decide what touches what; coordinates are only carried along. The directed links are also kept
 * beside the streets, since merging loses their separate directions and bus access.
 */
#include "tools/citygen/road_network.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/compression.h"
#include "engine/io/file_system.h"
#include "tools/citygen/tsv.h"

namespace citygen {

namespace {

struct Link {
    std::uint64_t from = 0, to = 0;
    LonLat a, b;
    double lanes = 1.0;
    double speed = 50.0;
    std::uint64_t way = 0;
    std::string highway;
    std::string name;
    bool bus = false, car = false;
};

// One street piece between two nodes, whichever way its links run.
struct Edge {
    std::uint64_t u = 0, v = 0;  // u < v
    LonLat pu, pv;
    bool forward = false;        // a link u -> v exists
    bool backward = false;       // a link v -> u exists
    double lanes_forward = 0.0, lanes_backward = 0.0;
    double speed = 0.0;
    std::uint64_t way = 0;
    std::string highway;
    std::string name;

    // join_links sets at least one direction on each edge it makes, so unequal flags mean exactly
    // one direction is open.
    [[nodiscard]] bool one_way() const { return forward != backward; }
    [[nodiscard]] std::uint64_t other(std::uint64_t n) const { return n == u ? v : u; }
    // Whether traffic may leave node n along this edge.
    [[nodiscard]] bool leaves(std::uint64_t n) const { return n == u ? forward : backward; }
    // Lanes are compared as a sum because forward and backward depend on node numbering, not on
    // the street: 2 + 1 on one edge and 1 + 2 on the next still match.
    [[nodiscard]] bool same_street(const Edge& o) const {
        return way == o.way && name == o.name && highway == o.highway && one_way() == o.one_way() &&
               speed == o.speed && lanes_forward + lanes_backward == o.lanes_forward + o.lanes_backward;
    }
};

// A row needs exactly 14 fields, a readable number in each numeric one and a road class. The name
// may be empty. Any failure gives nullopt, which the caller counts as a bad row.
std::optional<Link> parse_link(std::string_view line) {
    const std::vector<std::string_view> f = tsv::split(line);
    if (f.size() != 14) return std::nullopt;
    Link l;
    using tsv::number;
    if (!number(f[0], l.from) || !number(f[1], l.to) || !number(f[2], l.a.lat) || !number(f[3], l.a.lon) ||
        !number(f[4], l.b.lat) || !number(f[5], l.b.lon) || !number(f[7], l.lanes) || !number(f[8], l.speed) ||
        !number(f[11], l.way) || f[12].empty()) {
        return std::nullopt;
    }
    if (std::abs(l.a.lat) > 90.0 || std::abs(l.b.lat) > 90.0 || std::abs(l.a.lon) > 180.0 ||
        std::abs(l.b.lon) > 180.0 || !(l.lanes > 0.0 && l.lanes < 20.0) || !(l.speed >= 0.0 && l.speed < 200.0)) {
        return std::nullopt;
    }
    l.highway = std::string(f[12]);
    l.name = std::string(f[13]);
    // A row that lists neither mode is still kept, with both flags false.
    for (const std::string_view mode : tsv::split(f[10], ',')) {
        l.bus = l.bus || mode == "bus";
        l.car = l.car || mode == "car";
    }
    return l;
}

// Node pair and way: two ways may join the same two nodes.
using EdgeKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

// Links 5 -> 9 and 9 -> 5 of way 7 share the key (5, 9, 7) and fill the two directions of one
// edge. Class and name come from the first link seen; a repeated link in the same direction
// overwrites that direction's lanes.
std::map<EdgeKey, Edge> join_links(const std::vector<Link>& links) {
    std::map<EdgeKey, Edge> edges;
    for (const Link& l : links) {
        if (l.from == l.to) continue;  // a link that turns back on its own node has no length
        const bool fwd = l.from < l.to;
        const EdgeKey key = fwd ? EdgeKey{l.from, l.to, l.way} : EdgeKey{l.to, l.from, l.way};
        auto [it, fresh] = edges.try_emplace(key);
        Edge& e = it->second;
        if (fresh) {
            e.u = std::get<0>(key);
            e.v = std::get<1>(key);
            // Positions follow the node order, not the link: for 9 -> 5 the lower node is the
            // link's end, so pu takes b.
            e.pu = fwd ? l.a : l.b;
            e.pv = fwd ? l.b : l.a;
            e.way = l.way;
            e.highway = l.highway;
            e.name = l.name;
        }
        (fwd ? e.forward : e.backward) = true;
        (fwd ? e.lanes_forward : e.lanes_backward) = l.lanes;
        e.speed = std::max(e.speed, l.speed);
    }
    return edges;
}

// Each open direction is rounded by itself and counts at least one lane, so 1.5 lanes each way
// give 2 + 2 = 4. The total is capped at 12 before the width is worked out from it.
NetworkStreet make_street(const Edge& e) {
    NetworkStreet s;
    s.way = e.way;
    s.name = e.name;
    s.highway = e.highway;
    s.kind = kind_of_highway(e.highway);
    const auto lanes = [](double l) { return std::max(1, static_cast<int>(std::lround(l))); };
    const int total = e.one_way() ? lanes(std::max(e.lanes_forward, e.lanes_backward))
                                  : lanes(e.lanes_forward) + lanes(e.lanes_backward);
    s.lanes = static_cast<std::uint8_t>(std::min(total, 12));
    s.oneway = e.one_way() ? 1 : 0;
    s.maxspeed = static_cast<std::uint8_t>(std::clamp(std::lround(e.speed), 0L, 130L));
    s.width = carriageway_width(s.kind, s.lanes, e.one_way());
    return s;
}

// Chains of edges of one street between junctions. A node joins two edges into one chain
// when it has exactly those two, they belong to the same street and one-way traffic flows on
// through it.
std::vector<NetworkStreet> chain_edges(const std::map<EdgeKey, Edge>& edges) {
    // The pointers stay valid because the map is not changed here. No edge joins a node to itself,
    // so each edge is listed once at both of its ends.
    std::map<std::uint64_t, std::vector<const Edge*>> at;
    for (const auto& [key, e] : edges) {
        at[e.u].push_back(&e);
        at[e.v].push_back(&e);
    }
    const auto through = [&](std::uint64_t n, const Edge* from) -> const Edge* {
        const std::vector<const Edge*>& list = at[n];
        if (list.size() != 2) return nullptr;
        const Edge* next = list[0] == from ? list[1] : list[0];
        if (next == from || !next->same_street(*from)) return nullptr;
        // On a one-way street, traffic must come in by one edge and go out by the other. If both
        // leave the node, or both arrive, the chain ends there.
        if (from->one_way() && from->leaves(n) == next->leaves(n)) return nullptr;
        return next;
    };
    std::map<const Edge*, bool> used;
    std::vector<NetworkStreet> out;
    for (const auto& [key, first] : edges) {
        if (used[&first]) continue;
        // Back up to the chain's start (or once round a loop).
        const Edge* e = &first;
        std::uint64_t n = first.u;
        // A loop has no start, so backing up stops when the next step would be the first edge
        // again. With edges 1-2, 1-3 and 2-3, it starts from 1-2, backs up through 3 to 2, and the
        // street then runs 2, 3, 1, 2, repeating its first node at the end.
        for (std::size_t guard = 0; guard < edges.size(); ++guard) {
            const Edge* prev = through(n, e);
            if (prev == nullptr || prev == &first) break;
            n = prev->other(n);
            e = prev;
        }
        NetworkStreet s = make_street(*e);
        s.nodes.push_back(n);
        s.points.push_back(n == e->u ? e->pu : e->pv);
        // The used check ends the walk on a loop, where through would go on giving edges forever.
        while (e != nullptr && !used[e]) {
            used[e] = true;
            n = e->other(n);
            s.nodes.push_back(n);
            s.points.push_back(n == e->u ? e->pu : e->pv);
            e = through(n, e);
        }
        // One-way streets run along their traffic.
        const EdgeKey k0 = s.nodes[0] < s.nodes[1] ? EdgeKey{s.nodes[0], s.nodes[1], s.way} : EdgeKey{s.nodes[1], s.nodes[0], s.way};
        const Edge& e0 = edges.at(k0);
        if (e0.one_way() && !e0.leaves(s.nodes[0])) {
            std::reverse(s.points.begin(), s.points.end());
            std::reverse(s.nodes.begin(), s.nodes.end());
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// Slip roads take the kind of their main road: "primary_link" becomes primary. Classes not listed
// here count as residential.
RoadKind kind_of_highway(std::string_view h) {
    if (h.ends_with("_link")) h.remove_suffix(5);
    if (h == "motorway" || h == "trunk") return RoadKind::trunk;
    if (h == "primary") return RoadKind::primary;
    if (h == "secondary") return RoadKind::secondary;
    if (h == "tertiary") return RoadKind::tertiary;
    if (h == "living_street") return RoadKind::living_street;
    if (h == "service") return RoadKind::service;
    if (h == "pedestrian") return RoadKind::pedestrian;
    if (h == "unclassified") return RoadKind::unclassified;
    return RoadKind::residential;
}

// The width is lanes times lane width, but no less than the kind's minimum: a one-way secondary
// street of one lane gets 5.0 rather than 3.25, while a two-way residential street of two lanes
// gets 5.8, above its 5.5. Kinds without a case keep the starting values.
double carriageway_width(RoadKind kind, int lanes, bool oneway) {
    double lane = 2.9, least = oneway ? 3.5 : 5.5;
    switch (kind) {
        case RoadKind::trunk: lane = 3.5; least = 7.0; break;
        case RoadKind::primary: lane = 3.5; least = oneway ? 6.5 : 7.0; break;
        case RoadKind::secondary: lane = 3.25; least = oneway ? 5.0 : 6.5; break;
        case RoadKind::tertiary: lane = 3.0; least = oneway ? 4.0 : 6.0; break;
        case RoadKind::living_street: lane = 2.75; least = oneway ? 3.5 : 5.0; break;
        case RoadKind::service: lane = 3.0; least = 3.0; break;
        case RoadKind::pedestrian: lane = 3.0; least = 6.0; break;
        default: break;
    }
    return std::max(least, lane * std::max(1, lanes));
}

std::filesystem::path default_network_path() {
    return std::filesystem::path(CITYGEN_SOURCE_DATA) / "nantes_roads.tsv.zst";
}

std::optional<RoadNetwork> parse_road_network(std::string_view text) {
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos || text.substr(0, eol).rfind("from_node\tto_node\t", 0) != 0) {
        engine::log::warning("CityGen", "réseau routier sans en-tête reconnu");
        return std::nullopt;
    }
    std::vector<Link> links;
    std::size_t bad = 0;
    tsv::for_each_row(text, [&](std::string_view line) {
        if (std::optional<Link> l = parse_link(line)) links.push_back(std::move(*l));
        else ++bad;
    });
    if (bad > 0) engine::log::warning("CityGen", "réseau routier : " + std::to_string(bad) + " lignes illisibles ignorées");
    if (links.empty()) {
        engine::log::warning("CityGen", "réseau routier vide");
        return std::nullopt;
    }
    RoadNetwork net;
    net.links = links.size();
    // The box starts inside out so that the first point sets all four sides; the empty check above
    // ensures there is one.
    net.west = net.south = 1e9;
    net.east = net.north = -1e9;
    for (const Link& l : links) {
        for (const LonLat p : {l.a, l.b}) {
            net.west = std::min(net.west, p.lon);
            net.east = std::max(net.east, p.lon);
            net.south = std::min(net.south, p.lat);
            net.north = std::max(net.north, p.lat);
        }
    }
    // The edge map is a temporary that lasts until chain_edges returns, so streets must hold
    // copies and no pointers to edges.
    net.streets = chain_edges(join_links(links));
    net.directed.reserve(links.size());
    // Links that begin and end on the same node stay in this list, though join_links leaves them
    // out of the streets.
    for (const Link& l : links) net.directed.push_back({l.from, l.to, l.a, l.b, l.way, l.bus, l.bus && !l.car});
    return net;
}

std::optional<RoadNetwork> read_road_network(const std::filesystem::path& path) {
    const std::optional<std::string> text = engine::io::read_zstd_file(path, "CityGen");
    if (!text) {
        engine::log::warning("CityGen", "réseau routier illisible : " + path.string());
        return std::nullopt;
    }
    return parse_road_network(*text);
}

}  // namespace citygen
