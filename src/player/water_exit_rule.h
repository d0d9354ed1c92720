#pragma once
// WaterExitRule: which edge heights a swimmer leaves the water by alone, and the way out
// nearest to a point, which the water-exit guide points at.

#include <optional>
#include <span>
#include <string_view>

#include <glm/vec3.hpp>

#include "src/systems/quay_ladders.h"

namespace game {

class WaterMap;

// A quay access with its distance from where it was looked for.
struct NearAccess {
    QuayAccess access;
    double distance = 0.0;  // m, in the ground plane
};

class WaterExitRule {
public:
    static constexpr double WADE_MAX = 0.35;               // m above the water
    static constexpr double HOIST_MAX = QuayLadders::LOW_MAX;  // m above the water
    static constexpr double OPEN_WATER_PROBE = 6.0;        // m out from the edge where the water is judged
    static constexpr double HEIGHT_TOLERANCE = 1e-9;       // m, so that a height read as top - level keeps its limit
    static constexpr std::string_view WADE = "wade";
    static constexpr std::string_view HOIST = "hoist";
    static constexpr std::string_view TOO_HIGH = "too_high";

    // "wade", "hoist" or "too_high" for an edge `height` m above the water.
    [[nodiscard]] static std::string_view kind(double height);
    [[nodiscard]] static bool can_leave_alone(double height);
    // An edge or bank the swimmer may leave by: low enough, or a high wall of water that is no
    // quay water (ponds and basins never hold the swimmer in).
    [[nodiscard]] static bool leavable(const WaterMap& water, glm::dvec3 point, glm::dvec3 normal, double top, double level);
    // The access nearest to `from` in the ground plane; of equals, the first.
    [[nodiscard]] static std::optional<NearAccess> nearest_access(std::span<const QuayAccess> accesses, glm::dvec3 from);
};

}  // namespace game
