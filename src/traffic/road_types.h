#pragma once
// The small records of the road graph: controls, flags, crossing entries, line joins, and the
// guided lines and level crossings handed to it.

#include <cstdint>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

// The control where an edge ends.
enum class EdgeControl : uint8_t { NONE = 0, SIGNAL = 1, STOP = 2, GIVE_WAY = 3 };

// Edge flag bits, for both directions of a road.
namespace road_flag {
inline constexpr uint8_t ROUNDABOUT = 1;   // part of a roundabout ring
inline constexpr uint8_t AXIS = 2;         // a main traffic axis
inline constexpr uint8_t BRIDGE = 4;       // runs on a bridge
inline constexpr uint8_t DESTINATION = 8;  // a road for local access
}  // namespace road_flag

enum class CrossingKind : uint8_t {
    LINE,   // a tram line or bus route crosses the edge
    ROAD,   // another road crosses it without a shared junction
    BEND,   // a narrow two-way road bends sharply: one direction at a time
    GATE,   // a railway level crossing near the edge
};

// One crossing entry along an edge. Which fields mean something depends on the kind.
struct CrossingEntry {
    CrossingKind kind = CrossingKind::ROAD;
    float at = 0.0F;       // m along the edge
    int road = -1;         // ROAD, BEND: the crossing edge (the reverse for a bend)
    float oat = 0.0F;      // m along `road`
    float setback = 0.0F;  // m before `at` where a waiting car stops (not for LINE)
    float clear = 0.0F;    // m past `at` where a car has cleared it (not for LINE)
    int line = -1;         // LINE: index of the line in the list given to attach_crossings
    float s = 0.0F;        // LINE: m along the line
    bool tram = false;     // LINE: a tram line, not a bus route
    // LINE: the tram line does not cross the edge but runs against it on a stretch from `at`,
    // which a car has cleared once its rear is `clear` m past `at`; `s` is one point of the line
    // that the stretch waits for (a stretch has several entries, one per point).
    bool against = false;
    float stretch_from = 0.0F;  // LINE, against: m along the line where the stretch itself starts
    // LINE, against: m along the line where a tram waits while a car is on the stretch (the start
    // of the stretch it runs on into over the next edges)
    float stretch_wait = 0.0F;
    int gate = -1;         // GATE: index of the level crossing in the list given to attach_level_crossings
};

// Where an edge starts on a guided line.
struct LineJoin {
    int line = -1;      // index of the line in the list given to attach_crossings
    float s = 0.0F;     // m along the line, at the point closest to the edge's start
    bool tram = false;  // a tram line, not a bus route
};

// A guided line (tram line or bus route) as the graph reads it.
struct GuidedPath {
    std::span<const glm::vec3> points;  // world points along the line; x and z are used
    std::span<const float> distances;   // m along the line at each point
    bool tram = false;                  // a tram line, not a bus route
};

}  // namespace game
