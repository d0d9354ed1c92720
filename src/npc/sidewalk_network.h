#pragma once
// SidewalkNetwork: the registry of the polylines the pedestrians walk: the sidewalk centre lines
// of the loaded map tiles, the open walks and the loops laid out on squares. Producers register
// their lines under an owner id (map tiles under positive ids, one per tile; built-in producers
// under negative ones); consumers ask for lines near a point, a random walking spot, the nearest
// point on any line, or where a walker goes on at the end of its line.
//
// Lines are filed in a grid of 50 m cells, so every query touches only the cells around its
// point; a tile is replaced without rebuilding the index (removal swaps with the last entry).
// Widths are keyed by a line's first point, so a walker that holds only its route finds its
// sidewalk's width. Class-level state for the whole run; main thread only: a registration made
// off the main thread is refused with a warning.

#include <memory>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/rng.h"
#include "src/npc/contracts/sidewalk_line.h"

namespace game {

class SidewalkNetwork {
public:
    static constexpr float CELL = 50.0f;            // m, side of a grid cell
    static constexpr float JOIN = 2.5f;             // m, a line's end this close to another line's end joins it
    static constexpr float CROSS = 16.0f;           // m, the farthest reach of a street crossing
    static constexpr float CROSS_MIN_LENGTH = 6.0f; // m, a line offered as a crossing is longer than this
    static constexpr float OPEN_WIDTH = 5.0f;       // m, an open walk is at least this wide
    static constexpr int TRIES = 24;                // draws of `random_point`
    static constexpr double JOIN_SHARE = 0.7;       // chance of a join when joins and crossings are both there
    static constexpr float MIN_WEIGHT = 0.5f;       // m, the least weight of a line in `random_point`
    static constexpr float SAMPLE_STEP = 25.0f;     // m between the points a segment is filed by
    // m: a segment with an end farther from the world origin on an axis is not filed (the play
    // zone's walks lie within some 10 km of it).
    static constexpr float MAX_REACH = 50'000.0f;
    static constexpr float TRACK_CLEAR = 2.5f;      // m, no crossing wait starts closer to a tram track or bus lane

    // --- registration
    // Replaces everything `owner_id` had registered with `lines` and, when there is one per
    // line, their walkable widths (m). Lines of fewer than 2 points are kept for the owner but
    // not indexed. An empty `lines` withdraws the owner.
    static void register_lines(int owner_id, std::vector<std::vector<glm::vec3>> lines, std::span<const float> widths = {});
    // Withdraws the owner's lines and widths; an owner that holds nothing is ignored.
    static void unregister(int owner_id);
    // Empties everything (ids keep counting).
    static void clear();

    // --- queries
    // Owners with a positive id that hold a registration (the tiles whose sidewalks are in).
    [[nodiscard]] static int owner_count();
    // m, the width registered for a line with the same first point; -1 when none is known.
    [[nodiscard]] static float width_of(std::span<const glm::vec3> pts);
    // Every indexed line.
    [[nodiscard]] static std::vector<std::shared_ptr<const SidewalkLine>> lines();
    [[nodiscard]] static bool is_empty();
    // Every line filed in a cell that overlaps the square of half-side `radius` around `center`,
    // each once, in the order of the cells (x outer, z inner, ascending) and of each cell's
    // list. Distances are not tested. The pointers hold until the next registration.
    [[nodiscard]] static std::vector<const SidewalkLine*> lines_near(glm::vec3 center, float radius);
    // m, the planar length of a polyline.
    [[nodiscard]] static float length_of(std::span<const glm::vec3> pts);
    // A walking spot on a line near `center`, its planar distance to it in [r_min, r_max]: the
    // lines weigh by their length, then every segment of the drawn line is as likely. Empty after
    // `tries` failed draws.
    [[nodiscard]] static SidewalkSpot random_point(engine::Rng& rng, glm::vec3 center, float r_min, float r_max,
                                                   int tries = TRIES);
    // The nearest point of any line strictly closer than `max_dist` on the ground; empty when none.
    [[nodiscard]] static SidewalkSpot nearest(glm::vec3 p, float max_dist);
    // Where a walker at `end`, the last point of its line `from`, goes on: another line starting
    // or ending within JOIN of it, else one across the street (an end within CROSS, on a line
    // longer than CROSS_MIN_LENGTH); empty when none (it turns back). A walker waits for the
    // traffic at the end before it crosses, so no crossing starts from an end that lies within
    // TRACK_CLEAR of a tram track or a bus's line (`NpcKeepClear`): from there it takes a join
    // or turns back. Crossings over a track, or arriving beside one, are still offered.
    [[nodiscard]] static SidewalkContinuation continuation(engine::Rng& rng, std::span<const glm::vec3> from, glm::vec3 end);
};

}  // namespace game
