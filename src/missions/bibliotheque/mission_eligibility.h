#pragma once
// MissionEligibility: whether a mission may be offered or started now and why not, whether a
// won mission comes back and after how long, and the definition of one run made from the
// mission's variants and draws. Class-level rules without state.

#include <cstdint>
#include <string>

#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionWorld;

class MissionEligibility {
public:
    // The first rule that refuses: "etat", "profil", "prerequis", "faite", "delai" or
    // "conditions"; "" when the mission may go ahead. `def` is a definition or an index entry.
    [[nodiscard]] static std::string refusal(const Json& def, const MissionWorld& policy, const Json& context);
    [[nodiscard]] static bool repeatable(const Json& def);
    // Game hours before a won mission is offered again; infinity when it is not repeatable.
    [[nodiscard]] static double repeat_delay_h(const Json& def);
    // The run's definition for run number `n`: the variant n modulo their count, one entry of
    // every draw by a stable hash, the drawn words under "_mots".
    [[nodiscard]] static MissionVariant with_variant(const Json& def, int64_t n);
    // The entry of a draw list for a run: stable across runs and platforms.
    [[nodiscard]] static size_t draw_index(std::string_view id, std::string_view draw, int64_t n, size_t count);
};

}  // namespace game::missions
