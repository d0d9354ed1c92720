#pragma once
// EscapePlan: the way the driver of a taken car runs off. Out of the door on the driver's side
// (the passenger side when a wall stands against it), round the back of the car, never in
// front of it, then along the nearest sidewalk behind the car for a set distance (on along the
// sidewalks that join it where it ends, away from the car's front), or straight
// back when there is none or when they run out first. No point of the run lies ahead of the
// exit point: where a sidewalk turns back past it, the run leaves it there and goes straight
// back. Where the run along the sidewalks passes through a parked car (a sidewalk line runs
// inside a car parked astride the kerb), it goes along beside the car instead, PARKED_CLEAR off
// its side. Where a parked row stands between the back of the car and the sidewalk, it runs
// straight back to the first gap in the row and crosses there. The plan's guard keeps the runner
// off the car and behind that line whatever the crowd does.

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene3d/node3d.h"
#include "src/npc/contracts/fleeing_pedestrian.h"

namespace game {

// A parked car's box on the ground: its centre, the unit direction of its length, half its
// width and half its length.
struct EscapeObstacle {
    glm::vec2 centre{0.0f};
    glm::vec2 along{0.0f, 1.0f};
    float half_width = 0.0f;
    float half_length = 0.0f;
};

struct EscapePlan {
    std::vector<glm::vec3> pts;
    std::optional<EscapeContinuation> then;
    EscapeGuard guard;  // the car's box with GUARD_CLEAR round it, and the ground ahead of the exit point
    int side = 1;       // +1 out on the driver's side, -1 on the passenger side
    size_t sidewalk_from = 0;  // the point where the run joins a sidewalk; 0 with no sidewalk
};

class TrafficEscape {
public:
    static constexpr float EXIT_CLEAR = 0.75f;       // m beyond the car's side
    static constexpr float EXIT_BACK = 0.9f;         // m behind the driver window
    static constexpr float REAR_CLEAR = 1.1f;        // m behind the rear bumper
    static constexpr float GUARD_CLEAR = 0.6f;       // m round the car the crowd never pushes the driver into
    static constexpr float GUARD_SLACK = 0.01f;      // m the guard's front line lies ahead of the exit point
    static constexpr float ESCAPE_SIDEWALK = 15.0f;  // m, sidewalk search radius
    static constexpr float ESCAPE_RUN = 22.0f;       // m of run
    static constexpr size_t MAX_JOINS = 4;           // sidewalks run along at most
    static constexpr float RUN_LEFT = 0.5f;          // m of run the sidewalks may leave undone
    // m the run keeps off a parked car's box: more than a walker's radius and the reach of the
    // crowd's discs round the box, so that the runner is not held back going by.
    static constexpr float PARKED_CLEAR = 0.55f;
    static constexpr float PARKED_STEP = 0.25f;      // m between the points laid beside a parked car
    static constexpr float PARKED_REACH = 3.0f;      // m from a parked car's centre to its far corners, at most
    static constexpr float GAP_SEARCH = 15.0f;       // m along the sidewalk a gap in a parked row is looked for

    // Whether a standing point is taken.
    using Blocked = std::function<bool(glm::vec3)>;
    // The sidewalk lines with points near a centre, within a radius.
    using LinesNear = std::function<std::vector<const SidewalkLine*>(glm::vec3, float)>;
    // The parked cars with their centres near a centre, within a radius.
    using ObstaclesNear = std::function<std::vector<EscapeObstacle>(glm::vec3, float)>;

    // `xf`: the car (origin at road height in its middle, +z forward, +x the driver's side);
    // `size`: its box (width, height, length); `window_z`: the driver window's z in the car's
    // frame. Any test may be empty.
    [[nodiscard]] static EscapePlan escape_plan(const engine::Transform3D& xf, glm::vec3 size, float window_z,
                                                const Blocked& blocked, const LinesNear& lines_near,
                                                const ObstaclesNear& parked_near = {});

private:
    // The run as the sidewalks lay it, parked cars aside.
    [[nodiscard]] static EscapePlan lay_run(const engine::Transform3D& xf, glm::vec3 size, float window_z,
                                            const Blocked& blocked, const LinesNear& lines_near);
};

}  // namespace game
