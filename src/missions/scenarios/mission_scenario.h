#pragma once
// MissionScenario: what the mission scenarios settle before a mission is played: the missions
// it needs marked as won, and the hour its clock is frozen at.

#include <optional>
#include <span>
#include <string>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionCatalogue;
class MissionProgress;

class MissionScenario {
public:
    static constexpr double DEFAULT_HOUR = 15.0;  // h
    static constexpr const char* HOUR_OPTION = "--mission-hour=";

    // Writes a won history entry for every mission the definition needs that the history does
    // not hold yet, then grants that mission's own needs, depth first. An entry is written
    // before its needs are visited, so needs that loop end; entries already held are left as
    // they are, their needs unvisited.
    static void _grant_prerequisites(MissionProgress& progress, const MissionCatalogue& catalogue, const Json& def);
    // The hour of the frozen clock: the command line's, else the test block's "heure", else 15.
    [[nodiscard]] static double hour(const Json& def, std::optional<double> option);
    // The hour "--mission-hour=" gives on a command line, when it gives a number.
    [[nodiscard]] static std::optional<double> hour_option(std::span<const std::string> args);
};

}  // namespace game::missions
