#pragma once
// RideRouter: the fastest road routes across the lane graph, for everything that needs one
// (cabs, the driver mode, missions, police cars, the GPS guide, test cars), plus snapping
// points to the nearest road and the speed limit at a point. A router wraps one graph; each
// user makes its own on the shared graph that the traffic node publishes, and keeps it.
//
// find_route and find_path hold the router's lock from building the search graph to the end of
// the search, so they may be called from worker tasks while the main thread routes on the same
// router. Snapping, project, speed_limit_at and the polyline helpers take no lock: they only
// read the graph, which never changes once published.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "src/rides/route_search.h"
#include "src/traffic/road_graph.h"

namespace game {

// The edge nearest to a point.
struct EdgeHit {
    int edge = -1;           // edge id
    float s = 0.0F;          // m along it
    glm::vec2 point{0.0F};   // nearest point of its centre line
    float distance = 0.0F;   // m from the point asked
};

// A point projected on one edge's centre line.
struct EdgeProjection {
    float s = 0.0F;          // m along the edge
    glm::vec2 point{0.0F};   // nearest point of the centre line
    float distance = 0.0F;   // m
    bool right = false;      // the point lies to the right of the edge's segment
};

// A route across the graph.
struct RoutePath {
    std::vector<int> edges;          // in driving order, each joined to the next by a move
    float s0 = 0.0F;                 // m along the first edge
    float s1 = 0.0F;                 // m along the last
    double cost = 0.0;               // s, at the edges' speed limits
    std::vector<glm::vec2> points;   // the route polyline along the centre lines
    double length = 0.0;             // m, of `points`
};

class RideRouter : public std::enable_shared_from_this<RideRouter> {
public:
    using RouteDone = std::function<void(std::vector<glm::vec2>)>;

    static constexpr float SNAP_DISTANCE = 60.0F;  // m, reach of snapping for routes
    static constexpr float SAME_AXIS = 0.05F;      // m, snapping distances closer than this tie
    static constexpr const char* TASK = "RideRouter";

    // The graph of the traffic node (first of group "traffic_cars") once it is ready, runs a
    // simulation and its graph has an edge; null otherwise.
    [[nodiscard]] static std::shared_ptr<const RoadGraph> graph_in(const engine::SceneTree& tree);
    [[nodiscard]] static std::shared_ptr<RideRouter> create(std::shared_ptr<const RoadGraph> graph);
    explicit RideRouter(std::shared_ptr<const RoadGraph> graph);

    [[nodiscard]] const std::shared_ptr<const RoadGraph>& graph() const { return graph_; }

    // --- snapping (no lock)
    [[nodiscard]] std::optional<EdgeHit> nearest_edge(glm::vec2 p, float max_d = SNAP_DISTANCE) const;
    [[nodiscard]] static EdgeProjection project(const RoadGraph& g, int e, glm::vec2 p);
    // km/h of the nearest edge within 30 m; 0 when none.
    [[nodiscard]] float speed_limit_at(glm::vec2 p) const;

    // --- routes (under the lock)
    // The fastest route between the roads nearest to the two points; empty when either is
    // farther than SNAP_DISTANCE from every edge or no route exists.
    [[nodiscard]] std::vector<glm::vec2> find_route(glm::vec2 from, glm::vec2 to);
    // As find_route, but an end given as an edge (>= 0) and a distance is used unchanged.
    [[nodiscard]] std::optional<RoutePath> find_path(glm::vec2 from, glm::vec2 to, int from_edge = -1, float from_s = 0.0F,
                                                     int to_edge = -1, float to_s = 0.0F);
    // find_route on the worker task "RideRouter"; `done(route)` later on the main thread,
    // unless `owner` (when given) no longer exists by then.
    void find_route_async(glm::vec2 from, glm::vec2 to, const engine::Object* owner, RouteDone done);

    // --- polylines
    [[nodiscard]] static double polyline_length(std::span<const glm::vec2> pts);
    // m still to drive from the point of the polyline nearest to `at` to its end.
    [[nodiscard]] static double remaining_m(std::span<const glm::vec2> pts, glm::vec2 at);
    // The point of a polyline of two points or more nearest to `at`: the segment it lies on
    // (from point `segment` to the next, the first of equally near ones) and its distance.
    struct PolylineHit {
        size_t segment = 0;
        glm::vec2 point{0.0F};
        float distance = 0.0F;
    };
    [[nodiscard]] static PolylineHit nearest_on_polyline(std::span<const glm::vec2> pts, glm::vec2 at);

private:
    struct End {
        int edge = -1;
        float s = 0.0F;
    };
    struct Found {
        std::vector<int> edges;
        double cost = 0.0;
    };

    [[nodiscard]] std::vector<End> end_candidates(glm::vec2 p, const EdgeHit& hit) const;
    [[nodiscard]] std::optional<Found> route_between(End a, End b);
    [[nodiscard]] double exact_cost(const std::vector<int>& chain, float s0, float s1) const;
    [[nodiscard]] std::vector<glm::vec2> polyline(const std::vector<int>& chain, float s0, float s1) const;
    void ensure_search();

    std::shared_ptr<const RoadGraph> graph_;
    std::mutex lock_;
    RouteSearch search_;                // guarded by lock_
    std::vector<int> chain_;            // guarded by lock_: reused by every search
};

}  // namespace game
