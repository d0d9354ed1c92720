#pragma once
// MissionMapTargets: the targets of the shown mission guide on the minimap. A guide with fewer
// than two targets shows one gold flag "mission_target" (kind "ride_dropoff"); with more, the
// unfinished target nearest to the guide's point is "mission_target" and the others, in list
// order, "mission_target_2", "mission_target_3" ... (kind "mission_target"). No state.

#include "engine/io/json_file.h"

#include <glm/vec2.hpp>

namespace game {
class MinimapMarkers;
}

namespace game::missions {

class MissionMapTargets {
public:
    static constexpr const char* MARKER = "mission_target";
    static constexpr const char* KIND = "mission_target";
    static constexpr const char* SINGLE_KIND = "ride_dropoff";

    // Replaces the mission target markers by those of `guide`.
    static void show(MinimapMarkers& minimap, const engine::io::Json& guide);
    // Removes "mission_target" and every marker of kind "mission_target".
    static void clear(MinimapMarkers& minimap);
    // The unfinished target nearest to `at` (the first on a tie), -1 when every one is done.
    [[nodiscard]] static int guided_index(const engine::io::Json& targets, glm::dvec2 at);
};

}  // namespace game::missions
