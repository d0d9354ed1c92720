/*
 * Finds the quickest way by road between two points, on a graph whose edges are one-way lanes.
 * Both ends are first snapped to edges, in each direction the street has; then the pairs of start
 * and end are routed and the cheapest chain of edges wins. Costs are seconds at the edges' speeds,
 * with the undriven parts of the first and last edge taken off. The chain is finally turned into
 * points along the centre lines. The search structure is built on first use and shares one scratch
 * chain, so searches on a router run one at a time under its lock.
 */
#include "src/rides/ride_router.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "src/traffic/contracts/road_traffic.h"

namespace game {
namespace {

// Speeds under 0.5 m/s count as 0.5, so an edge with speed 0 gets a finite time: 100 m takes 200
// s. exact_cost and route_between use the same floor, which keeps their sums consistent.
double edge_time(const RoadGraph& g, int e) { return g.e_length(e) / std::max(static_cast<double>(g.e_speed(e)), 0.5); }

}  // namespace

std::shared_ptr<const RoadGraph> RideRouter::graph_in(const engine::SceneTree& tree) {
    const auto* traffic = tree.first_in_group<RoadTraffic>(RoadTraffic::GROUP);
    // Null here can mean "not yet": the traffic node may become ready later, so a caller can ask
    // again.
    if (!traffic || !traffic->ready_all()) return nullptr;
    auto graph = traffic->road_graph();
    if (!graph || graph->edge_count() == 0) return nullptr;
    return graph;
}

std::shared_ptr<RideRouter> RideRouter::create(std::shared_ptr<const RoadGraph> graph) {
    return std::make_shared<RideRouter>(std::move(graph));
}

RideRouter::RideRouter(std::shared_ptr<const RoadGraph> graph) : graph_(std::move(graph)) {}

EdgeProjection RideRouter::project(const RoadGraph& g, int e, glm::vec2 p) {
    const auto pts = g.e_polyline(e);
    const auto cum = g.e_cum(e);
    EdgeProjection best;
    float best_d = -1.0F;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const glm::vec2 a = pts[k], b = pts[k + 1];
        const glm::vec2 d = b - a;
        const float l2 = glm::dot(d, d);
        // t is how far along the segment the foot of the perpendicular falls, clamped to its ends;
        // a segment of zero length uses its start.
        const float t = l2 > 0.0F ? std::clamp(glm::dot(p - a, d) / l2, 0.0F, 1.0F) : 0.0F;
        const glm::vec2 q = a + d * t;
        const float dist = glm::length(q - p);
        // Only a strictly nearer segment replaces the best, so the first of equally near ones
        // stays.
        if (best_d >= 0.0F && dist >= best_d) continue;
        best_d = dist;
        // The cap keeps rounding in the sum from placing s past the end of the edge.
        best.s = std::min(cum[k] + std::sqrt(l2) * t, g.e_length(e));
        best.point = q;
        best.distance = dist;
        // For a segment running towards +y, the points with a smaller x are on the right: with d =
        // (0, 1) and p - a = (-2, 0) the product is 2.
        best.right = glm::dot(p - a, glm::vec2(-d.y, d.x)) > 0.0F;
    }
    return best;
}

std::optional<EdgeHit> RideRouter::nearest_edge(glm::vec2 p, float max_d) const {
    if (!graph_) return std::nullopt;
    const RoadGraph& g = *graph_;
    std::optional<EdgeHit> best;
    bool best_right = false;
    // The query is a square of side 2 * max_d, whose corners reach beyond max_d: with 60 m they
    // are about 85 m away. The distance check below drops such edges.
    for (int e : g.edges_in({p - glm::vec2(max_d), glm::vec2(2.0F * max_d)})) {
        const EdgeProjection pr = project(g, e, p);
        if (pr.distance > max_d) continue;
        // Both directions of a two-way street tie: the one with p on its right wins.
        const bool better = !best || pr.distance < best->distance - SAME_AXIS ||
                            (std::abs(pr.distance - best->distance) <= SAME_AXIS && pr.right && !best_right);
        // With the 0.05 m tolerance, 4.00 m and 4.03 m are a tie: the later edge wins only if p is
        // on its right and was not on the right of the best so far. This picks the lane that
        // drives on p's side, whatever order the edges come in.
        if (!better) continue;
        best = EdgeHit{e, pr.s, pr.point, pr.distance};
        best_right = pr.right;
    }
    return best;
}

float RideRouter::speed_limit_at(glm::vec2 p) const {
    const auto hit = nearest_edge(p, 30.0F);
    // Edge speeds are in m/s: 13.9 gives about 50 km/h.
    return hit ? graph_->e_speed(hit->edge) * 3.6F : 0.0F;
}

std::vector<RideRouter::End> RideRouter::end_candidates(glm::vec2 p, const EdgeHit& hit) const {
    std::vector<End> out{{hit.edge, hit.s}};
    const int r = graph_->e_reverse(hit.edge);
    // The reverse edge measures s from its own start, so the point is projected again: 30 m along
    // a 100 m street is about 70 m along its reverse.
    if (r >= 0) out.push_back({r, project(*graph_, r, p).s});
    return out;
}

double RideRouter::exact_cost(const std::vector<int>& chain, float s0, float s1) const {
    const RoadGraph& g = *graph_;
    double cost = 0.0;
    // Sums the edges whole, then takes off the part before s0 and the part after s1. For edges of
    // 100 m and 50 m at 10 m/s with s0 = 40 and s1 = 20: 15 - 4 - 3 = 8 s, the time for the 80 m
    // driven. The chain must not be empty, as its first and last edges are read.
    for (int e : chain) cost += edge_time(g, e);
    cost -= s0 / std::max(static_cast<double>(g.e_speed(chain.front())), 0.5);
    cost -= (g.e_length(chain.back()) - s1) / std::max(static_cast<double>(g.e_speed(chain.back())), 0.5);
    return cost;
}

std::optional<RideRouter::Found> RideRouter::route_between(End a, End b) {
    const RoadGraph& g = *graph_;
    // The target is ahead on the same edge, so no search is needed.
    if (a.edge == b.edge && b.s >= a.s) {
        return Found{{a.edge}, (b.s - a.s) / std::max(static_cast<double>(g.e_speed(a.edge)), 0.5)};
    }
    if (a.edge == b.edge) {
        // The target lies behind on the same edge: leave by a move and come back.
        std::optional<Found> best;
        // Every move out of the edge is tried, since the quickest first turn depends on the whole
        // way back. The edge then stands in the chain twice: going from 80 m to 20 m of a 100 m
        // edge drives its last 20 m, the loop, and its first 20 m.
        for (int m : g.e_moves(a.edge)) {
            if (!search_.search(g.m_to(m), b.edge, chain_)) continue;
            std::vector<int> edges{a.edge};
            edges.insert(edges.end(), chain_.begin(), chain_.end());
            // The cost is taken before edges is moved into the result.
            const double cost = exact_cost(edges, a.s, b.s);
            if (!best || cost < best->cost) best = Found{std::move(edges), cost};
        }
        return best;
    }
    if (!search_.search(a.edge, b.edge, chain_)) return std::nullopt;
    // chain_ is copied, not moved, because the next search reuses it.
    return Found{chain_, exact_cost(chain_, a.s, b.s)};
}

void RideRouter::ensure_search() {
    // Call with lock_ held, as two threads could otherwise build the search at once.
    if (!search_.built()) search_.build(*graph_);
}

std::vector<glm::vec2> RideRouter::polyline(const std::vector<int>& chain, float s0, float s1) const {
    const RoadGraph& g = *graph_;
    std::vector<glm::vec2> out;
    auto append = [&](glm::vec2 p) {
        // Points closer than 1 cm to the last one are dropped. This removes the double point where
        // one edge ends and the next begins.
        if (out.empty() || glm::length(p - out.back()) >= 0.01F) out.push_back(p);
    };
    for (size_t i = 0; i < chain.size(); ++i) {
        const int e = chain[i];
        // Only the first edge starts at s0 and only the last stops at s1; a chain of one edge uses
        // both.
        const float a = i == 0 ? s0 : 0.0F;
        const float b = i + 1 == chain.size() ? s1 : g.e_length(e);
        append(g.e_point(e, a));
        const auto pts = g.e_polyline(e);
        const auto cum = g.e_cum(e);
        for (size_t k = 0; k < pts.size(); ++k) {
            // Strictly between the bounds, since both ends are added on their own: with corners at
            // 0, 50 and 100 m, a = 30 and b = 70 give the points at 30, 50 and 70 m.
            if (cum[k] > a && cum[k] < b) append(pts[k]);
        }
        append(g.e_point(e, b));
    }
    return out;
}

std::vector<glm::vec2> RideRouter::find_route(glm::vec2 from, glm::vec2 to) {
    if (!graph_) return {};
    const auto ha = nearest_edge(from, SNAP_DISTANCE);
    const auto hb = nearest_edge(to, SNAP_DISTANCE);
    if (!ha || !hb) return {};
    const auto starts = end_candidates(from, *ha);
    const auto ends = end_candidates(to, *hb);
    // Snapping above only reads the graph. From here search_ and chain_ are used, so the lock is
    // held until the route is built.
    std::lock_guard guard(lock_);
    ensure_search();
    // Keep the ends with the route: each candidate pair is routed, the cheapest kept.
    std::optional<Found> best;
    float s0 = 0.0F, s1 = 0.0F;
    for (const End& a : starts) {
        for (const End& b : ends) {
            // With two-way streets at both ends there are four pairs to route, so the direction of
            // departure and arrival follows from the total time, not from the snapping.
            auto found = route_between(a, b);
            if (found && (!best || found->cost < best->cost)) {
                best = std::move(found);
                s0 = a.s;
                s1 = b.s;
            }
        }
    }
    if (!best) return {};
    return polyline(best->edges, s0, s1);
}

std::optional<RoutePath> RideRouter::find_path(glm::vec2 from, glm::vec2 to, int from_edge, float from_s, int to_edge,
                                               float to_s) {
    if (!graph_) return std::nullopt;
    const RoadGraph& g = *graph_;
    auto ends_of = [&](glm::vec2 p, int edge, float s) -> std::vector<End> {
        // A given edge is the only candidate for its end, so its direction is kept. An id outside
        // the graph falls back to snapping the point.
        if (edge >= 0 && edge < g.edge_count()) return {{edge, s}};
        const auto hit = nearest_edge(p, SNAP_DISTANCE);
        if (!hit) return {};
        return end_candidates(p, *hit);
    };
    const auto starts = ends_of(from, from_edge, from_s);
    auto ends = ends_of(to, to_edge, to_s);
    if (starts.empty() || ends.empty()) return std::nullopt;

    std::lock_guard guard(lock_);
    ensure_search();
    // a_out and b_out are written only together with a new best, so they match the returned route;
    // when nothing is found they must not be read.
    auto pick = [&](const std::vector<End>& tails, End& a_out, End& b_out) {
        std::optional<Found> best;
        for (const End& a : starts) {
            for (const End& b : tails) {
                auto found = route_between(a, b);
                if (found && (!best || found->cost < best->cost)) {
                    best = std::move(found);
                    a_out = a;
                    b_out = b;
                }
            }
        }
        return best;
    };
    End a, b;
    auto best = pick(ends, a, b);
    if (!best && to_edge >= 0 && to_edge < g.edge_count() && g.e_reverse(to_edge) >= 0) {
        // The given end cannot be reached in its direction: the same point on its reverse.
        const int r = g.e_reverse(to_edge);
        // The distance given for to_edge does not hold on its reverse, so the point itself is
        // found first and projected there. Only the target is turned round; the starts stay as
        // they were.
        ends = {{r, project(g, r, g.e_point(to_edge, to_s)).s}};
        best = pick(ends, a, b);
    }
    if (!best) return std::nullopt;
    RoutePath path;
    path.edges = std::move(best->edges);
    path.s0 = a.s;
    path.s1 = b.s;
    path.cost = best->cost;
    path.points = polyline(path.edges, a.s, b.s);
    // Measured on the finished points, so it is the length of the line returned, not a sum of edge
    // lengths.
    path.length = polyline_length(path.points);
    return path;
}

void RideRouter::find_route_async(glm::vec2 from, glm::vec2 to, const engine::Object* owner, RouteDone done) {
    // Keeps the router alive until the task has run. shared_from_this needs the router to be held
    // by a shared_ptr already, as create returns it.
    auto self = shared_from_this();
    auto handle = std::make_shared<engine::jobs::TaskHandle>();
    auto route = std::make_shared<std::vector<glm::vec2>>();
    // Tells "no owner given" from "owner gone": without an owner the result is delivered in any
    // case.
    const bool owned = owner != nullptr;
    engine::ObjectRef<engine::Object> who(owner);
    *handle = engine::jobs::WorkerPool::shared().submit(TASK, [self, from, to, handle, route, owned, who, done = std::move(done)] {
        *route = self->find_route(from, to);
        engine::jobs::post_to_main([handle, route, owned, who, done] {
            // The posted function can run before the task that posted it has returned; the wait
            // lets that task finish first.
            handle->wait();
            if (owned && !who.alive()) return;
            if (done) done(std::move(*route));
        });
    });
}

double RideRouter::polyline_length(std::span<const glm::vec2> pts) {
    double len = 0.0;
    for (size_t k = 1; k < pts.size(); ++k) len += glm::length(pts[k] - pts[k - 1]);
    return len;
}

double RideRouter::remaining_m(std::span<const glm::vec2> pts, glm::vec2 at) {
    if (pts.empty()) return 0.0;
    // One point has no segment to project on, so the straight distance to it is used.
    if (pts.size() == 1) return glm::length(pts[0] - at);
    const PolylineHit hit = nearest_on_polyline(pts, at);
    // Counted from the nearest point of the line, so the distance off the route is not included.
    // For (0, 0), (100, 0), (100, 50) and a position of (30, 5), the rest is 70 + 50 = 120 m.
    double rest = glm::length(pts[hit.segment + 1] - hit.point);
    for (size_t k = hit.segment + 1; k + 1 < pts.size(); ++k) rest += glm::length(pts[k + 1] - pts[k]);
    return rest;
}

RideRouter::PolylineHit RideRouter::nearest_on_polyline(std::span<const glm::vec2> pts, glm::vec2 at) {
    PolylineHit best;
    // -1 marks that no segment has been measured yet, and it is what a line of fewer than two
    // points returns.
    best.distance = -1.0F;
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const glm::vec2 d = pts[k + 1] - pts[k];
        const float l2 = glm::dot(d, d);
        const float t = l2 > 0.0F ? std::clamp(glm::dot(at - pts[k], d) / l2, 0.0F, 1.0F) : 0.0F;
        const glm::vec2 q = pts[k] + d * t;
        const float dist = glm::length(q - at);
        if (best.distance >= 0.0F && dist >= best.distance) continue;
        best = {k, q, dist};
    }
    return best;
}

}  // namespace game
