#pragma once
// What the map streaming component tells the game about the surfaces it lays: how far a tile's
// street surfaces reach past its edges, how high its ground covers and sports pitches stand
// above the ground, and how road ends are capped.

namespace engine::map {

inline constexpr double STREET_MARGIN = 12.0;    // m, street surfaces reach this far beyond a tile's edges
inline constexpr double AREA_LIFT = 0.03;        // m, ground covers (paved squares, parks) above the ground
inline constexpr int ROAD_CAP_SEGMENTS = 6;      // segments of a road end's half disc
inline constexpr double ROAD_CAP_DROP = 0.0;     // m, a road end's cap below the carriageway
inline constexpr double PITCH_SLAB = 0.05;       // m, a sports pitch above the ground
inline constexpr double SKATEPARK_SLAB = 0.25;   // m, a skatepark above the ground

}  // namespace engine::map
