#pragma once
// NpcLook: turns a seed and a silhouette (the pedestrian model) into a look: a clothing category
// and a colour for each tintable body region, a height and a width factor, headwear, a scarf, a
// bag and a bike pushed by hand, weighted by the hour, the rain, the district and the season,
// all read from data/npc/diversite.json. The same seed, silhouette and context always give the
// same look: each part of the look draws from its own generator, seeded from the seed and the
// part, so a change in one part's data never moves the others. `dress` merges a look into a
// pedestrian profile. Class-level; main thread only.
//
// A table of the file that is missing or of the wrong shape is skipped with a warning naming
// the file and the key; the parts that need it then stay as `neutral` has them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/io/json_file.h"
#include "src/npc/npc_records.h"

namespace game {

// Season name to weight ("hiver", "mi_saison", "ete"); empty: no season effect.
using SeasonMix = std::vector<std::pair<std::string, double>>;
// Name to multiplier; a name absent has factor 1.
using LookFactors = std::vector<std::pair<std::string, double>>;

// What the look depends on besides seed and silhouette.
struct LookContext {
    double hour = 15.0;
    bool raining = false;
    std::string quartier;
    SeasonMix saison;
};

// The family settings of diversite.json ("famille"), read by the spawner.
struct FamilySettings {
    double from = 8.0, to = 20.0;
    std::vector<std::string> adults;
    double part = 0.0;
};

class NpcLook {
public:
    static constexpr const char* CLASS = "NpcLook";
    static constexpr std::string_view FILE = "npc/diversite.json";
    static constexpr std::array<std::string_view, 4> REGIONS = {"haut", "bas", "chaussures", "cheveux"};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> TINT_PARAMS = {
        {{"haut", "tint_top"}, {"bas", "tint_bottom"}, {"chaussures", "tint_shoes"}, {"cheveux", "tint_hair"}}};
    static constexpr std::array<std::string_view, 3> HEADWEAR = {"bonnet", "casquette", "capuche"};
    static constexpr std::string_view BIKE = "velo";
    static constexpr std::string_view HOOD_WITHOUT_TOP = "#2a2a2e";
    static constexpr double NIGHT_FROM = 17.5;   // night is hour ≥ 17.5 or hour < 7.5
    static constexpr double NIGHT_TO = 7.5;
    static constexpr double RETRY_S = 10.0;      // s between two reads of a missing file

    // Off: the spawner and the bus passengers do not dress pedestrians.
    static inline bool enabled = true;

    // The parsed file; an empty object while unreadable.
    [[nodiscard]] static const engine::io::Json& data();
    // "scenes/npcs/pnj_etudiante" → "etudiante".
    [[nodiscard]] static std::string silhouette_of(std::string_view scene_path);
    [[nodiscard]] static std::string age_of(std::string_view silhouette);
    [[nodiscard]] static std::vector<std::string> regions_of(std::string_view silhouette);
    // The calendar's clothing weights for that day of the year and hour.
    [[nodiscard]] static SeasonMix season_mix(int day_of_year, double hour);
    // The factor table of a section ("haut", "bas", "chaussures", "tete") at a season mix
    // against the reference mix.
    [[nodiscard]] static LookFactors season_factor(std::string_view section, const SeasonMix& mix);
    // The scarf's season factor.
    [[nodiscard]] static double season_scarf_factor(const SeasonMix& mix);
    [[nodiscard]] static LookRecord make(uint64_t seed, std::string_view silhouette, const LookContext& ctx = {});
    // The profile with the look merged: headwear, scarf, bag and bike as props, the behaviour
    // and umbrella adjusted, and the look stored.
    [[nodiscard]] static PedestrianProfile dress(PedestrianProfile pick, const LookRecord& look);
    // A look without variation.
    [[nodiscard]] static LookRecord neutral(std::string_view silhouette);
    // What can be seen of a look, as one text.
    [[nodiscard]] static std::string signature(const LookRecord& look);
    [[nodiscard]] static const FamilySettings& family();
    // Forgets the file read (tests).
    static void clear();
};

}  // namespace game
