/*
 * Sorts an edge by its height above the water, decides from that and the water beyond whether a
 * swimmer may leave there, and searches a list for the closest access.
 */
#include "src/player/water_exit_rule.h"

#include <cmath>

#include "src/systems/water_map.h"

namespace game {

std::string_view WaterExitRule::kind(double height) {
    // The tolerance absorbs rounding: 1.35 - 1.0 comes out slightly above 0.35 in doubles, yet
    // still counts as WADE.
    if (height <= WADE_MAX + HEIGHT_TOLERANCE) return WADE;
    if (height <= HOIST_MAX + HEIGHT_TOLERANCE) return HOIST;
    return TOO_HIGH;
}

bool WaterExitRule::can_leave_alone(double height) { return kind(height) != TOO_HIGH; }

bool WaterExitRule::leavable(const WaterMap& water, glm::dvec3 point, glm::dvec3 normal, double top, double level) {
    if (can_leave_alone(top - level)) return true;
    const WaterBody* out = water.body_at(point + normal * OPEN_WATER_PROBE);
    // Finding no body at the probe also makes a high edge leavable.
    return !(out && QuayLadders::is_quay_water(*out));
}

std::optional<NearAccess> WaterExitRule::nearest_access(std::span<const QuayAccess> accesses, glm::dvec3 from) {
    std::optional<NearAccess> best;
    for (const QuayAccess& a : accesses) {
        const double d = std::hypot(a.point.x - from.x, a.point.z - from.z);
        if (!best || d < best->distance) best = NearAccess{a, d};
    }
    return best;
}

}  // namespace game
