#pragma once
// A traffic simulation over a test road file, stepped at the physics rate with the camera at the
// origin, so every car within 60 m is updated each 1/30 s.

#include <memory>

#include <glm/vec3.hpp>

#include "src/traffic/traffic_sim.h"
#include "tests/src/traffic/road_fixture.h"

namespace game {

class TrafficTest : public RoadTest {
protected:
    static constexpr double TICK = 1.0 / 60.0;

    void start(const RoadFile& file, uint64_t seed = 1) {
        graph = build(file);
        sim = std::make_unique<TrafficSim>(graph, nullptr, seed);
    }
    // Steps the simulation for `seconds`, calling `each` after every tick when given.
    template <class F>
    void run(double seconds, F&& each) {
        const int ticks = static_cast<int>(seconds / TICK + 0.5);
        for (int i = 0; i < ticks; ++i) {
            sim->step(TICK, cam);
            each();
        }
    }
    void run(double seconds) {
        run(seconds, [] {});
    }
    // A car on the edge between two points, with a straight move planned when there is one.
    TrafficSim::Car& car_on(glm::vec2 from, glm::vec2 to, float before_line, float v, glm::vec2 then = {NAN, NAN}) {
        const int e = edge(from, to);
        TrafficSim::Car& c = sim->add_car(e, graph->e_stop_at(e) - before_line, 0, v, 1);
        if (!std::isnan(then.x)) {
            const int out = edge(to, then);
            c.next_move = graph->move_between_id(e, out);
            c.next_lane = 0;
        }
        sim->update_pose(c);
        return c;
    }

    glm::vec3 cam{0.0F};
    std::unique_ptr<TrafficSim> sim;
};

}  // namespace game
