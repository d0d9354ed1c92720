#pragma once
// What the map streaming component tells the game about the surfaces it lays: how far a tile's
// street surfaces reach past its edges, how high its ground covers and sports pitches stand
// above the ground, how road ends are capped, and which surface class a street "surface" value
// belongs to.

#include <array>
#include <string_view>
#include <utility>

namespace engine::map {

inline constexpr double STREET_MARGIN = 12.0;    // m, street surfaces reach this far beyond a tile's edges
inline constexpr double AREA_LIFT = 0.03;        // m, ground covers (paved squares, parks) above the ground
inline constexpr int ROAD_CAP_SEGMENTS = 6;      // segments of a road end's half disc
inline constexpr double ROAD_CAP_DROP = 0.0;     // m, a road end's cap below the carriageway
inline constexpr double PITCH_SLAB = 0.05;       // m, a sports pitch above the ground
inline constexpr double SKATEPARK_SLAB = 0.25;   // m, a skatepark above the ground

// The map's street "surface" values and the surface class each belongs to ("asphalt", "paving",
// "sett", "concrete", "grass", "gravel"); a value not listed has none.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 22> SURFACE_CLASSES = {{
    {"asphalt", "asphalt"}, {"paved", "asphalt"}, {"chipseal", "asphalt"},
    {"paving_stones", "paving"}, {"paving_stones:30", "paving"}, {"bricks", "paving"},
    {"sett", "sett"}, {"cobblestone", "sett"}, {"unhewn_cobblestone", "sett"}, {"cobblestone:flattened", "sett"},
    {"concrete", "concrete"}, {"concrete:plates", "concrete"}, {"concrete:lanes", "concrete"},
    {"grass", "grass"}, {"grass_paver", "grass"},
    {"gravel", "gravel"}, {"fine_gravel", "gravel"}, {"compacted", "gravel"}, {"pebblestone", "gravel"},
    {"unpaved", "gravel"}, {"dirt", "gravel"}, {"ground", "gravel"},
}};

// The surface class of a street "surface" value, "" when it has none.
[[nodiscard]] constexpr std::string_view surface_class(std::string_view value) {
    for (const auto& entry : SURFACE_CLASSES) {
        if (entry.first == value) return entry.second;
    }
    return {};
}

}  // namespace engine::map
