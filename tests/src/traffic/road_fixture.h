#pragma once
// Road graph files written from world metres, and the small town the road tests share:
//
//            (0,-260)
//               |            roundabout of four one-way ring edges around (0,-160)
//            (0,-180)
//    (-20,-160)    (20,-160)
//            (0,-140)
//               |
//     N (0,-100)|                    bridge (150,-50)..(150,50) over the dead-end street
//               |        x=-50: a street crossing W-C with no junction
//  W (-100,0) --C (0,0)-- E (100,0) -------- D (200,0) dead end
//        \      |  signalled crossroads
//         \     |
//          \ S (0,100)   one-way S -> W with two lanes and a bus lane
//
// x grows east, z south.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "src/traffic/road_graph.h"
#include "tests/support/ground_fixture.h"

namespace game {

struct EdgeRowFixture {
    int a = 0, b = 0;                 // node indexes
    int fwd = 1, bwd = 1;             // general lanes a to b, b to a
    int bus_f = 0, bus_b = 0;         // bus lanes
    double cm = 300.0;                // lane width
    double kmh = 36.0;                // speed limit (10 m/s)
    int rank = 2;
    int flags = 0;
    int ctl_b = 0, ctl_a = 0;         // control at b (for a to b), at a (for b to a)
    std::vector<glm::dvec2> inner{};  // world points between a and b
    int64_t osm = 0;                  // way id; 0: one of its own
};

class RoadFile {
public:
    int node(double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        nodes_.push_back(engine::io::Json::array({g.x, g.y}));
        return static_cast<int>(nodes_.size()) - 1;
    }
    void row(const EdgeRowFixture& r) {
        engine::io::Json inner = engine::io::Json::array();
        for (const glm::dvec2& p : r.inner) {
            const glm::dvec2 g = TerrainManager::world_to_gps(p);
            inner.push_back(g.x);
            inner.push_back(g.y);
        }
        const int64_t osm = r.osm != 0 ? r.osm : 1000 + static_cast<int64_t>(rows_.size());
        rows_.push_back(engine::io::Json::array({r.a, r.b, r.fwd, r.bwd, r.bus_f, r.bus_b, r.cm, r.kmh, r.rank, r.flags,
                                                 r.ctl_b, r.ctl_a, inner, osm}));
    }
    // A node given as it stands in the file: any value, usually [lon, lat].
    int raw_node(engine::io::Json node) {
        nodes_.push_back(std::move(node));
        return static_cast<int>(nodes_.size()) - 1;
    }
    void raw_row(engine::io::Json row) { rows_.push_back(std::move(row)); }
    [[nodiscard]] engine::io::Json json() const { return {{"nodes", nodes_}, {"edges", rows_}}; }
    [[nodiscard]] int row_count() const { return static_cast<int>(rows_.size()); }

private:
    engine::io::Json nodes_ = engine::io::Json::array();
    engine::io::Json rows_ = engine::io::Json::array();
};

// A one-way street coming into the junction at (0, 0) from the east and a two-way street going
// out of it back east, 14° apart: over their first twenty metres their lanes lie over each other,
// the cars on them running against each other. A street to the west makes the node a junction.
struct SharpFork {
    RoadFile file;
    glm::vec2 c{0, 0}, p{62, -15}, q{72, -38}, w{-40, 15};
    SharpFork() {
        const int nc = file.node(c.x, c.y);
        file.row({.a = file.node(p.x, p.y), .b = nc, .bwd = 0, .cm = 350.0});
        file.row({.a = nc, .b = file.node(q.x, q.y), .cm = 290.0});
        file.row({.a = file.node(w.x, w.y), .b = nc});
    }
};

// The town of the drawing above, with the ids the tests look for.
struct Town {
    RoadFile file;
    int C, N, S, W, E, D, ring_s, ring_e, ring_n, ring_w, far_n, bridge_a, bridge_b, cross_a, cross_b;
    static constexpr int64_t BRIDGE_WAY = 77;
    static constexpr int64_t DEAD_END_WAY = 55;
    static constexpr int64_t ONE_WAY_WAY = 66;

    Town() {
        C = file.node(0, 0);
        N = file.node(0, -100);
        S = file.node(0, 100);
        W = file.node(-100, 0);
        E = file.node(100, 0);
        D = file.node(200, 0);
        constexpr int SIGNAL = 1, GIVE_WAY = 3;
        // The crossroads: north-south is the main road.
        file.row({.a = N, .b = C, .rank = 3, .ctl_b = SIGNAL});
        file.row({.a = S, .b = C, .rank = 3, .ctl_b = SIGNAL});
        file.row({.a = W, .b = C, .ctl_b = SIGNAL});
        file.row({.a = E, .b = C, .ctl_b = SIGNAL});
        file.row({.a = E, .b = D, .osm = DEAD_END_WAY});
        file.row({.a = S, .b = W, .fwd = 2, .bwd = 0, .bus_f = 1, .osm = ONE_WAY_WAY});
        // The roundabout, driven anticlockwise seen from above.
        ring_s = file.node(0, -140);
        ring_e = file.node(20, -160);
        ring_n = file.node(0, -180);
        ring_w = file.node(-20, -160);
        far_n = file.node(0, -260);
        file.row({.a = N, .b = ring_s, .ctl_b = GIVE_WAY});
        constexpr int RING = road_flag::ROUNDABOUT;
        file.row({.a = ring_s, .b = ring_e, .fwd = 2, .bwd = 0, .cm = 350, .flags = RING});
        file.row({.a = ring_e, .b = ring_n, .fwd = 2, .bwd = 0, .cm = 350, .flags = RING});
        file.row({.a = ring_n, .b = ring_w, .fwd = 2, .bwd = 0, .cm = 350, .flags = RING});
        file.row({.a = ring_w, .b = ring_s, .fwd = 2, .bwd = 0, .cm = 350, .flags = RING});
        file.row({.a = far_n, .b = ring_n, .ctl_b = GIVE_WAY});
        // A bridge over the dead-end street, and a street crossing W-C at the same level.
        bridge_a = file.node(150, -50);
        bridge_b = file.node(150, 50);
        file.row({.a = bridge_a, .b = bridge_b, .flags = road_flag::BRIDGE, .osm = BRIDGE_WAY});
        cross_a = file.node(-50, -50);
        cross_b = file.node(-50, 40);
        file.row({.a = cross_a, .b = cross_b});
    }
};

// The junction standing at world point p (within 0.05 m); -1 when none.
[[nodiscard]] inline int junction_at(const RoadGraph& g, glm::vec2 p) {
    for (int n = 0; n < g.node_count(); ++n) {
        const glm::vec2 d = g.node_position(n) - p;
        if (d.x * d.x + d.y * d.y < 0.0025F) return n;
    }
    return -1;
}

// The edge from junction a to junction b of a graph; -1 when none.
[[nodiscard]] inline int edge_between(const RoadGraph& g, int a, int b) {
    for (int e : g.node_out(a)) {
        if (g.e_to(e) == b) return e;
    }
    return -1;
}

// A test that builds graphs from road files in world metres around the centre of Nantes.
class RoadTest : public GroundFixture {
protected:
    [[nodiscard]] std::shared_ptr<RoadGraph> build(const RoadFile& file) const;
    // The junction at (x, z), and the edge between the junctions at two points.
    [[nodiscard]] int at(double x, double z) const { return junction_at(*graph, {x, z}); }
    [[nodiscard]] int edge(glm::vec2 from, glm::vec2 to) const;

    std::shared_ptr<RoadGraph> graph;
};

inline std::shared_ptr<RoadGraph> RoadTest::build(const RoadFile& file) const {
    auto g = std::make_shared<RoadGraph>();
    g->build(file.json());
    return g;
}

inline int RoadTest::edge(glm::vec2 from, glm::vec2 to) const {
    const int a = junction_at(*graph, from), b = junction_at(*graph, to);
    return a < 0 || b < 0 ? -1 : edge_between(*graph, a, b);
}

}  // namespace game
