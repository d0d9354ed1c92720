#pragma once
// NpcKeepClear: the lines along which pedestrians must not stop or gather: the buses' driving
// lines, one polyline per owner, and the tram tracks through the tram network's own index.
// People walk across and along them; the registry only answers whether a point is too near one
// for a pause, a talking pair or a group to settle there. Segments are kept in the ground plane
// (x, z), filed in 8 m cells. Class-level, main thread.

#include <cstdint>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace game {

class NpcKeepClear {
public:
    static constexpr float CELL = 8.0f;        // m, side of a grid cell
    static constexpr float LANE_CLEAR = 2.0f;  // m, the largest margin used against a registered lane
    // m: a segment longer than this or with an end farther from the world origin on an axis is
    // not filed (the play zone's data lie within some 10 km of it).
    static constexpr float MAX_REACH = 50'000.0f;

    // Whether a tram track passes strictly closer than the distance (m) to the ground point.
    using TrackTest = bool (*)(glm::dvec2 point, double dist);

    // Replaces the owner's lane by the polyline `points` (heights ignored); fewer than two
    // points withdraw the owner.
    static void set_lane(uint64_t owner_id, std::span<const glm::vec3> points);
    // Whether a registered lane passes strictly closer than `margin` m to the ground point (x, z).
    [[nodiscard]] static bool on_lane(glm::vec2 p, float margin);
    // Too near a lane to stop at `p` (its height ignored): lanes are tested with at most
    // LANE_CLEAR, tram tracks with the whole margin.
    [[nodiscard]] static bool blocked(glm::vec3 p, float margin);
    // The tram network hands its track test over when it indexes its tracks; nullptr for none.
    static void set_track_test(TrackTest test);
    // Owners that have segments.
    [[nodiscard]] static int lane_count();
    // Forgets every lane (the track test stays).
    static void clear();
    // Counts the changes of lanes and of the track test, so that what was laid out against
    // them (the squares' loops) can tell when to be laid again.
    [[nodiscard]] static uint64_t generation();
};

}  // namespace game
