#pragma once
// The records the swim and the climb out pass around: the poses measured on the swim clips, a
// quay edge found ahead of a swimmer, and the plan of a way out of the water. Positions are
// world metres unless a field says otherwise.

#include <glm/vec3.hpp>

namespace game {

// Measured once on the swim clips; every field keeps its default when the clip is missing.
// Points are in the player's own frame (y up, -z forward).
struct SwimPoses {
    glm::vec3 neck{0.0f, 0.9f, -0.55f};       // mean neck of the swim clip
    float angle = 0.20944f;                   // rad, the swim clip's own body angle (12°)
    float stroke = 2.27f;                     // s, one arm stroke (half the swim clip)
    glm::vec3 exit_neck{0.0f, 1.65f, -0.55f}; // neck at the start of the swim-exit clip
    glm::vec3 hang_hand{0.0f, 1.77f, -0.58f}; // mean of both hands while hanging on the edge
    float hang_start = 2.4f;                  // s into the swim-exit clip when the hands hang
    float hang_end = 4.9f;                    // s, the swim-exit clip's length less 0.05 s
};

// Where a search ray leaves the water over a shore.
struct QuayEdge {
    glm::dvec3 point{0.0};   // on the shore outline, at the height `top`
    glm::dvec3 normal{0.0};  // horizontal unit vector toward the water the swimmer is in
    double top = 0.0;        // m, the higher of the wall top and the ground just inland
    double wall_top = 0.0;   // m, the quay wall's top alone
    double level = 0.0;      // m, the water level of the piece crossed
    double distance = 0.0;   // m, horizontal, from the searching position
};

// How "SwimExit" takes the player out of the water.
struct SwimExitPlan {
    enum class Kind { NONE, WADE, HOIST };
    Kind kind = Kind::NONE;   // NONE: no plan
    glm::dvec3 edge{0.0};     // the edge point (the swimmer's own position for a wade where it is)
    glm::dvec3 normal{0.0};   // horizontal, toward the water
    double top = 0.0;         // m
    double level = 0.0;       // m
    double yaw = 0.0;         // rad, the heading the body turns to
    glm::dvec3 stand{0.0};    // where the player stands at the end
    glm::dvec3 hang{0.0};     // hoist: the body origin while hanging on the edge
    double reach_y = 0.0;     // hoist: m, origin height where the climb starts
    double water_y = 0.0;     // hoist: m, origin height that puts the exit clip's neck at the water line
    float start_pitch = 0.0f; // rad, model pitch when the exit started

    [[nodiscard]] bool empty() const { return kind == Kind::NONE; }
};

}  // namespace game
