#pragma once
// MissionSelection: the featured offers' weighted draw. Each proposal weighs more when it was
// never won, is a rare opportunity or starts near the player, and less when it was played
// lately, shares the last theme or is far too hard for the player's level; the draw prefers a
// new main theme for each pick. The generator is seeded, so the same seed and candidates give
// the same draw on every platform. Class-level, without state.

#include <cstdint>
#include <string>
#include <vector>

#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionSelection {
public:
    static constexpr double NEVER_DONE = 3.0;
    static constexpr double DONE_AGAIN = 0.5;
    static constexpr double RECENT = 0.2;
    static constexpr double SAME_THEME = 0.3;
    static constexpr double OPPORTUNITY = 4.0;
    static constexpr const char* RARE_FACTS[] = {"meteo", "heure"};
    static constexpr double NEAR = 1.5;
    static constexpr double NEAR_M = 1500.0;  // m
    static constexpr double HARD = 0.3;
    static constexpr double HARD_GAP = 2.0;
    static constexpr double LOWEST = 0.001;

    // `context`: "historique" (id -> history entry), "recentes" (ids), "dernier_theme" (text),
    // "distance" (m, -1 when unknown), "niveau" (the player's level).
    [[nodiscard]] static double weight(const Json& definition, const Json& context);
    // `context` as for weight; "distance" may also be an object id -> m, one per candidate.
    [[nodiscard]] static std::vector<Json> pick(const std::vector<Json>& candidates, const Json& context,
                                                int count = 3, int64_t seed = 0);
    [[nodiscard]] static std::string main_theme(const Json& definition);
    // Mean difficulty of the missions won at least once that `index` still holds; 0 when none.
    [[nodiscard]] static double level(const Json& history, const Json& index);
};

}  // namespace game::missions
