#pragma once
// MissionConditions: the condition lists that decide steps, bonuses, encounters, comments and
// eligibility, held against the mission facts. A fact that is a set ("faite", "debloque",
// "rencontre") is a dictionary whose keys are its members.

#include <functional>
#include <string_view>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionConditions {
public:
    // Rank of an audience tone (enfant 0, tout_public 1, adulte 2).
    using Rank = std::function<int(std::string_view)>;

    // Every condition of the list holds; an empty list (or anything not a list) holds.
    [[nodiscard]] static bool met(const Json& conditions, const Json& facts, const Rank& rank = {});
    [[nodiscard]] static bool holds(const Json& condition, const Json& facts, const Rank& rank = {});
};

}  // namespace game::missions
