#pragma once
// TrafficCar: the record of one traffic car, a position along an edge of the lane graph or along
// a junction curve. Plain data, moved by TrafficSim; moves and edges are graph ids (-1: none).

#include <array>
#include <cstdint>
#include <limits>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

// A crossing reserved by a car, and the metres it must still drive before its rear is clear.
struct CrossHold {
    uint64_t key = 0;
    float left = 0.0F;  // m
    float at_line = 0.0F;  // m `left` was when the front reached its stop line: below, it stands across
};

struct TrafficCar {
    static constexpr int MAX_HOLDS = 6;

    int id = -1;
    int slot = -1;                     // place in the simulation's store
    int model = 0;                     // index into ParkedCars::MODELS
    glm::vec3 color{1.0F};
    float length = 4.2F;               // m
    int edge = -1;                     // still the in-edge while driving a junction curve
    int lane = 0;                      // 0 = rightmost
    int lane_from = 0;                 // lane being left during a lane change
    float lane_t = 1.0F;               // lane change progress, 1 = none under way
    float s = 0.0F;                    // m, the front along the edge
    float v = 0.0F;                    // m/s
    float acc = 0.0F;                  // m/s², of the last update
    float temper = 1.0F;               // driver factor on the edge's speed
    int next_move = -1;                // the move planned at the end of the edge
    int next_lane = 0;                 // lane on the move's out-edge
    bool on_move = false;              // driving the move's curve
    float u = 0.0F;                    // m, the front along the curve
    std::array<glm::vec2, 3> curve{};  // quadratic Bézier of the move between the lanes
    float curve_len = 1.0F;            // m
    bool committed = false;            // allowed into the junction of next_move
    int leaving = -1;                  // the move last driven, until the rear clears the junction
    std::array<CrossHold, MAX_HOLDS> cross_holds{};
    int hold_count = 0;                // used entries of cross_holds
    bool stopped_at_sign = false;      // made its full stop at a STOP line
    float wait = 0.0F;                 // s stopped before a junction without a commit
    float stuck = 0.0F;                // s continuously stopped
    float in_way = 0.0F;               // s stopped inside a junction or flagged in the way
    double flagged_until = -std::numeric_limits<double>::infinity();  // s, simulation time
    bool dead_end = false;             // the current edge has no move
    double since = 0.0;                // s since the last update
    double step = 0.0;                 // s, phase of the first update
    bool braking = false;              // brake lights on
    float blocked_by_player = 0.0F;    // s
    bool honk = false;                 // one-shot horn request
    float dist2 = 0.0F;                // m², to the camera at the last step
    double born = 0.0;                 // s, simulation time of creation

    glm::vec3 pos{0.0F};               // road surface under the middle of the car
    float yaw = 0.0F;                  // rad, 0 faces +z
    float pitch = 0.0F;                // rad, positive nose down
    bool pose_valid = false;
    glm::mat4 xform{1.0F};             // basis z is the forward direction
};

}  // namespace game
