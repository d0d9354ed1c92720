#include "tools/citygen/bus_routing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <utility>

namespace citygen {

namespace {

// Cost per metre: a bus keeps to its lanes and busways, to the streets buses use, and takes a
// street of cars only when nothing else leads there.
constexpr double COST_BUS_ONLY = 0.75;
constexpr double COST_BUS = 1.0;
constexpr double COST_CAR = 1.8;
// Turning back along the same street costs as much as this many metres.
constexpr double U_TURN = 1500.0;
// A snap farther from its pole costs this much per metre: the nearest kerb wins between equals.
constexpr double OFFSET_COST = 2.0;
// Legs are searched up to this many times their straight length, plus a margin.
constexpr double DETOUR = 3.0;
constexpr double DETOUR_MARGIN = 600.0;  // m
// At most this many links are tried for one stop (the two directions of the nearest streets).
constexpr std::size_t SNAPS = 6;

// A bus street's end this near a node of the network is laid on it.
constexpr double NODE_SNAP = 0.5;  // m

// The one-way streets on which the buses run against the cars in a lane of their own: the
// network, made for cars, holds only the cars' direction of them. Avenue Camus, one way toward
// Rue Paul Doumer, is run down by the C6 toward Mondésir, its stop Camus on the way.
constexpr std::uint64_t CONTRAFLOW_WAYS[] = {162257522};

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// Parameter of the point of segment a-b nearest p.
double param_on(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double l2 = d.dot(d);
    return l2 > 1e-12 ? std::clamp((p - a).dot(d) / l2, 0.0, 1.0) : 0.0;
}

}  // namespace

BusRoads::BusRoads(const RoadNetwork& net, const CityModel& city) {
    std::map<std::uint64_t, std::vector<const Road*>> roads_of_way;
    for (const Road& r : city.roads) {
        if (r.line.size() >= 2) roads_of_way[r.info.id].push_back(&r);
    }
    std::map<std::uint64_t, std::size_t> nodes;
    const auto node = [&](std::uint64_t id) {
        const auto [it, fresh] = nodes.try_emplace(id, nodes.size());
        if (fresh) out_.emplace_back();
        return it->second;
    };
    std::set<std::pair<std::uint64_t, std::uint64_t>> ends;
    for (const NetworkLink& l : net.directed) ends.emplace(l.from, l.to);
    const auto add = [&](const NetworkLink& l, bool contraflow) {
        const auto roads = roads_of_way.find(l.way);
        if (roads == roads_of_way.end()) return;
        Link k;
        k.a = to_map(contraflow ? l.b : l.a);
        k.b = to_map(contraflow ? l.a : l.b);
        k.length = (k.b - k.a).length();
        if (k.length < 0.01) return;
        k.way = l.way;
        k.bus_only = l.bus_only || contraflow;
        k.cost = k.bus_only ? COST_BUS_ONLY : (l.bus ? COST_BUS : COST_CAR);
        // The drawing direction of the way is that of the city road laid along it, here.
        const Vec2 mid = (k.a + k.b) * 0.5;
        double best = INF;
        for (const Road* r : roads->second) {
            for (std::size_t i = 1; i < r->line.size(); ++i) {
                const double d = distance_to_segment(mid, r->line[i - 1], r->line[i]);
                if (d < best) {
                    best = d;
                    k.reversed = (r->line[i] - r->line[i - 1]).dot(k.b - k.a) < 0.0;
                    k.kerb = 0.5 * r->info.width + BUS_PLATFORM_PAVEMENT;
                }
            }
        }
        k.from = node(contraflow ? l.to : l.from);
        k.to = node(contraflow ? l.from : l.to);
        out_[k.from].push_back(links_.size());
        links_.push_back(k);
    };
    for (const NetworkLink& l : net.directed) {
        if (l.from == l.to) continue;
        add(l, false);
        const bool contraflow = std::find(std::begin(CONTRAFLOW_WAYS), std::end(CONTRAFLOW_WAYS), l.way) != std::end(CONTRAFLOW_WAYS);
        if (contraflow && !ends.contains({l.to, l.from})) add(l, true);
    }
    add_bus_streets(city);
}

void BusRoads::add_bus_streets(const CityModel& city) {
    // Where the nodes stand: those of the network's links, then those of the bus streets.
    std::vector<Vec2> at(out_.size());
    for (const Link& l : links_) {
        at[l.from] = l.a;
        at[l.to] = l.b;
    }
    const auto link = [&](std::size_t from, std::size_t to, std::uint64_t way, bool reversed, double road_width) {
        Link k;
        k.a = at[from];
        k.b = at[to];
        k.length = (k.b - k.a).length();
        if (k.length < 0.01) return;
        k.way = way;
        k.reversed = reversed;
        k.cost = COST_BUS;
        k.kerb = 0.5 * road_width + BUS_PLATFORM_PAVEMENT;
        k.beyond = true;
        k.from = from;
        k.to = to;
        out_[from].push_back(links_.size());
        links_.push_back(k);
    };
    const std::size_t network_nodes = at.size();
    // A network node under the point (within NODE_SNAP), or none.
    const auto node_at = [&](Vec2 p) {
        for (std::size_t n = 0; n < network_nodes; ++n) {
            if ((at[n] - p).length() < NODE_SNAP) return n;
        }
        return NONE;
    };
    std::vector<std::pair<const Road*, std::vector<std::size_t>>> streets;
    for (const Road& r : city.roads) {
        if (!r.bus || r.line.size() < 2) continue;
        std::vector<std::size_t> nodes;
        for (std::size_t i = 0; i < r.line.size(); ++i) {
            // An end laid on a node of the network is that node.
            const std::size_t shared = i == 0 || i + 1 == r.line.size() ? node_at(r.line[i]) : NONE;
            if (shared != NONE) {
                nodes.push_back(shared);
                continue;
            }
            nodes.push_back(out_.size());
            out_.emplace_back();
            at.push_back(r.line[i]);
        }
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            link(nodes[i - 1], nodes[i], r.info.id, false, r.info.width);
            if (r.info.oneway == 0) link(nodes[i], nodes[i - 1], r.info.id, true, r.info.width);
        }
        streets.emplace_back(&r, std::move(nodes));
    }
    // Each end of a piece is joined, both ways, to the nearest node of any other piece or of
    // the network in reach: the layout stops a street short of the network's last node.
    for (const auto& [road, nodes] : streets) {
        const std::vector<std::size_t>& own = nodes;
        for (const std::size_t end : {nodes.front(), nodes.back()}) {
            if (end < network_nodes) continue;
            std::size_t best = NONE;
            double best_d = BUS_JOIN;
            for (std::size_t n = 0; n < at.size(); ++n) {
                if (std::find(own.begin(), own.end(), n) != own.end()) continue;
                const double d = (at[n] - at[end]).length();
                if (d < best_d) {
                    best_d = d;
                    best = n;
                }
            }
            if (best == NONE) continue;
            link(end, best, road->info.id, end == nodes.front(), road->info.width);
            link(best, end, road->info.id, end != nodes.front(), road->info.width);
        }
    }
}

bool BusRoads::beyond_network(Vec2 p) const {
    return std::any_of(links_.begin(), links_.end(), [&](const Link& l) {
        return l.beyond && distance_to_segment(p, l.a, l.b) <= BUS_STOP_REACH;
    });
}

std::vector<BusRoads::Snap> BusRoads::snaps(Vec2 p) const {
    std::vector<Snap> found;
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const Link& l = links_[i];
        const double t = param_on(p, l.a, l.b);
        const Vec2 q = l.a + (l.b - l.a) * t;
        const double off = (q - p).length();
        if (off - l.kerb <= BUS_STOP_REACH) found.push_back({i, t, q, off});
    }
    std::stable_sort(found.begin(), found.end(), [](const Snap& x, const Snap& y) { return x.offset < y.offset; });
    if (found.size() > SNAPS) found.resize(SNAPS);
    return found;
}

void BusRoads::search(std::size_t from, double bound, std::vector<double>& cost, std::vector<std::size_t>& prev,
                      const std::vector<std::size_t>& targets) const {
    cost.assign(links_.size(), INF);
    prev.assign(links_.size(), NONE);
    using Item = std::pair<double, std::size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const auto relax = [&](std::size_t at, double c) {
        const Link& here = links_[at];
        for (const std::size_t next : out_[here.to]) {
            const Link& n = links_[next];
            const bool back = n.to == here.from && n.way == here.way;
            const double nc = c + n.length * n.cost + (back ? U_TURN : 0.0);
            if (nc < cost[next] && nc <= bound) {
                cost[next] = nc;
                prev[next] = at;
                open.push({nc, next});
            }
        }
    };
    relax(from, 0.0);
    std::size_t left = targets.size();
    std::vector<bool> done(links_.size(), false);
    while (!open.empty() && left > 0) {
        const auto [c, at] = open.top();
        open.pop();
        if (done[at] || c > cost[at]) continue;
        done[at] = true;
        if (std::find(targets.begin(), targets.end(), at) != targets.end()) --left;
        relax(at, c);
    }
}

BusPath BusRoads::route(const std::vector<Vec2>& stops) const {
    // One layer per stop that has links in reach: its snaps, and for each the least cost of a
    // path from the run's first stop, the snap of the previous layer it came from and the links
    // between the two.
    struct State {
        double cost = INF;
        std::size_t from = NONE;
        std::vector<std::size_t> via;
    };
    struct Layer {
        std::size_t stop = 0;
        std::vector<Snap> snaps;
        std::vector<State> states;
    };
    std::vector<std::vector<Layer>> runs(1);
    std::vector<double> cost;
    std::vector<std::size_t> prev;
    for (std::size_t s = 0; s < stops.size(); ++s) {
        Layer layer{s, snaps(stops[s]), {}};
        if (layer.snaps.empty()) continue;
        layer.states.resize(layer.snaps.size());
        std::vector<Layer>& run = runs.back();
        bool reached = false;
        if (!run.empty()) {
            const Layer& last = run.back();
            std::vector<std::size_t> targets;
            for (const Snap& g : layer.snaps) targets.push_back(g.link);
            const double straight = (stops[s] - stops[last.stop]).length();
            const double bound = DETOUR * straight + DETOUR_MARGIN;
            for (std::size_t i = 0; i < last.snaps.size(); ++i) {
                if (last.states[i].cost == INF) continue;
                const Snap& src = last.snaps[i];
                const Link& sl = links_[src.link];
                search(src.link, bound, cost, prev, targets);
                for (std::size_t j = 0; j < layer.snaps.size(); ++j) {
                    const Snap& g = layer.snaps[j];
                    const Link& gl = links_[g.link];
                    double leg = INF;
                    std::vector<std::size_t> via;
                    if (g.link == src.link && g.t >= src.t) {
                        leg = (g.t - src.t) * sl.length * sl.cost;
                    } else if (cost[g.link] < INF) {
                        leg = (1.0 - src.t) * sl.length * sl.cost + cost[g.link] - (1.0 - g.t) * gl.length * gl.cost;
                        for (std::size_t at = prev[g.link]; at != src.link && at != NONE; at = prev[at]) via.push_back(at);
                        std::reverse(via.begin(), via.end());
                    }
                    const double total = last.states[i].cost + leg + OFFSET_COST * g.offset;
                    if (total < layer.states[j].cost) layer.states[j] = {total, i, std::move(via)};
                }
            }
            reached = std::any_of(layer.states.begin(), layer.states.end(), [](const State& st) { return st.cost < INF; });
        }
        if (!reached) {
            if (!run.empty()) runs.emplace_back();
            for (std::size_t j = 0; j < layer.snaps.size(); ++j) layer.states[j] = {OFFSET_COST * layer.snaps[j].offset, NONE, {}};
        }
        runs.back().push_back(std::move(layer));
    }
    // The run joining the most stops (the first of equals).
    const std::vector<Layer>* best = nullptr;
    for (const std::vector<Layer>& run : runs) {
        if (best == nullptr || run.size() > best->size()) best = &run;
    }
    BusPath path;
    if (best == nullptr || best->size() < 2) return path;
    const std::vector<Layer>& run = *best;
    // Back from the cheapest end.
    std::vector<std::size_t> pick(run.size());
    const std::vector<State>& end = run.back().states;
    pick.back() = static_cast<std::size_t>(std::min_element(end.begin(), end.end(), [](const State& x, const State& y) { return x.cost < y.cost; }) - end.begin());
    for (std::size_t k = run.size() - 1; k > 0; --k) pick[k - 1] = run[k].states[pick[k]].from;

    const auto add = [&](Vec2 a, Vec2 b, std::size_t link) {
        if ((b - a).length() < 0.05) return;
        path.segments.push_back({a, b, link});
    };
    for (std::size_t k = 0; k < run.size(); ++k) {
        const Snap& here = run[k].snaps[pick[k]];
        path.stops.push_back(run[k].stop);
        path.stop_segment.push_back(path.segments.size());
        if (k + 1 == run.size()) break;
        const Layer& next = run[k + 1];
        const Snap& g = next.snaps[pick[k + 1]];
        const State& st = next.states[pick[k + 1]];
        if (g.link == here.link && g.t >= here.t && st.via.empty()) {
            add(here.point, g.point, here.link);
            continue;
        }
        add(here.point, links_[here.link].b, here.link);
        for (const std::size_t v : st.via) add(links_[v].a, links_[v].b, v);
        add(links_[g.link].a, g.point, g.link);
    }
    return path;
}

}  // namespace citygen
