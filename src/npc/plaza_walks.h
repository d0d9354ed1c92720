#pragma once
// PlazaWalks: the walking loops of the squares. Squares have no sidewalk centre lines, so
// seeded closed loops are laid inside each square near the population centre and registered
// in the sidewalk network under OWNER_ID; people stroll and pause on them, and the spawner
// places its pairs and groups there. The squares come from data/npc/places.json, an outline
// ("ring") or an axis with a rounded band around it ("line", "buffer"). A loop keeps off the
// tram tracks and bus lines that cross a square (`NpcKeepClear`), as people strolling round
// do not walk along the rails, and is laid again when those change. Class-level state,
// rebuilt when the world's reference moves; the spawner drives it once per population check,
// two squares per call. Main thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"

namespace engine::physics {
class PhysicsWorld;
}

namespace game {

class WaterMap;

// What a loop point must keep clear of; with neither, every point inside the square is free.
struct PlazaSpace {
    const engine::physics::PhysicsWorld* physics = nullptr;  // obstacle rays; none: no ray
    const WaterMap* water = nullptr;                          // none: no water
};

// One square, in world metres.
struct PlazaSquare {
    engine::geom::Ring ring;   // the outline (x, z)
    glm::dvec2 center{0.0};    // the mean of the outline's vertices
    double area = 0.0;         // m²
    uint32_t seed = 0;         // from the square's map identifier
};

class PlazaWalks {
public:
    static constexpr int OWNER_ID = -77;          // sidewalk owner of every loop
    static constexpr double RADIUS = 300.0;       // m, squares within this reach get loops
    static constexpr double MOVE = 60.0;          // m the centre moves before a refresh
    static constexpr double INSET = 2.0;          // m, loops keep this far inside the outline
    static constexpr float LIFT = 0.04f;          // m above the ground
    static constexpr double AREA_PER_LOOP = 600.0;  // m² per loop
    static constexpr int MAX_LOOPS = 4;
    static constexpr int64_t REFRESH_MS = 5000;   // ms between refreshes for new tiles
    static constexpr int PER_CALL = 2;            // squares built per ordinary call
    static constexpr float OBSTACLE = 0.6f;       // m, anything taller on the ground blocks a point
    static constexpr float KEEP_CLEAR = 2.5f;     // m from a tram track (from a bus's line, NpcKeepClear's most)
    static constexpr int MAX_POINTS = 5;          // drawn points per loop
    static constexpr int MAX_TRIES = 30;          // draws per loop
    static constexpr double LEG = 4.0;            // m, longest leg between registered points
    static constexpr double BUFFER = 15.0;        // m, default half-width of a "line" square
    // Bounds of a square of the file, a square past them skipped with a warning: its area (the
    // demo's largest is 0.4 ha), a "line" square's half-width and the points of an outline.
    static constexpr double MAX_AREA = 100'000.0;  // m², 10 ha
    static constexpr double MAX_BUFFER = 100.0;    // m
    static constexpr size_t MAX_POINTS_READ = 10'000;
    static constexpr float RAY_TOP = 40.0f;       // m above the ground the obstacle ray starts
    static constexpr float RAY_BELOW = 0.5f;      // m below the ground it ends
    static constexpr std::string_view FILE = "npc/places.json";
    static constexpr std::string_view CLASS = "PlazaWalks";

    // The squares, read for the current world reference (once per reference, even when the
    // file is missing or malformed).
    [[nodiscard]] static const std::vector<PlazaSquare>& plazas();
    // Refreshes the loops for the population centre (x, z): after a move of MOVE m, a change
    // in the count of loaded tiles (at most every REFRESH_MS), a change of the lanes and tracks
    // to keep clear of, or when forced (every square at once).
    static void update_around(glm::vec3 center, bool force = false, const PlazaSpace& space = {});
    // A polyline of more than 3 points whose ends meet (a loop of a square, or any closed line).
    [[nodiscard]] static bool is_loop(std::span<const glm::vec3> pts);
    // The square's loops, closed, points at most LEG apart on the pedestrians' ground.
    [[nodiscard]] static std::vector<std::vector<glm::vec3>> loops_for(const PlazaSquare& square, const PlazaSpace& space = {});
    // Withdraws the loops and forgets the squares and the last refresh.
    static void clear();
    // ms, the last building and registration step.
    [[nodiscard]] static double last_update_ms();

private:
    [[nodiscard]] static float ground_at(double x, double z);
    [[nodiscard]] static bool point_blocked(double x, double z, const PlazaSpace& space);
    // Whether the leg from `a` to `b` passes within KEEP_CLEAR of a track or a bus's line.
    [[nodiscard]] static bool leg_on_lane(glm::dvec2 a, glm::dvec2 b);
};

}  // namespace game
