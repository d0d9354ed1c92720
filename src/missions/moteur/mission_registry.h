#pragma once
// MissionRegistry: the 38 step types of the mission format and the class that plays each, and
// the mission schema, read once it can be. The step classes fill their rows; a type whose row is still
// empty makes no objective.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "src/missions/moteur/mission_objective.h"
#include "src/missions/moteur/mission_values.h"

namespace game::missions {

class MissionRegistry {
public:
    using Factory = std::function<std::unique_ptr<MissionObjective>()>;

    static constexpr std::array<std::string_view, 38> TYPES = {
        "aller_a", "conduire_jusqu_a", "prendre_vehicule", "passer_par", "dialogue", "parler_a",
        "prendre_passager", "deposer_passager", "choix", "groupe", "attendre", "prendre_transport",
        "se_garer", "nager_jusqu_a", "se_poser", "ramasser", "livrer", "photographier", "suivre",
        "escorter", "chrono", "trouver_zone", "rattraper", "payer", "commander_course", "semer",
        "recherche", "neutraliser", "intimider", "tenir_zone", "fuir", "suivre_vehicule",
        "voler_vehicule", "acheter_meuble", "rapporter_meubles", "placer_meubles", "changer_couleur",
        "dormir"};

    // `schema_path`: the mission schema file (data/missions/schema.json).
    explicit MissionRegistry(std::filesystem::path schema_path = {});

    // Fills the row of a type of the table; false for a type not in it.
    bool set(std::string_view type, Factory factory);
    // The type is in the table and its row is filled.
    [[nodiscard]] bool has(std::string_view type) const;
    // A new objective of the type's class, or nullptr.
    [[nodiscard]] std::unique_ptr<MissionObjective> create(std::string_view type) const;
    // The schema, read on first use and kept once read; {} while the file is missing or not a
    // dictionary, in which case the next call reads it again.
    [[nodiscard]] const Json& schema() const;

    [[nodiscard]] static int type_index(std::string_view type);

private:
    std::filesystem::path schema_path_;
    std::array<Factory, 38> factories_{};
    mutable std::optional<Json> schema_;  // the file, once read whole
    Json empty_ = Json::object();
};

}  // namespace game::missions
