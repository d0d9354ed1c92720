#pragma once
// MissionLibrary: the mission catalogue. Every mission is one JSON file of the catalogue
// folder named after its id. The folder is listed once, in name order; each file is validated
// and the missions that pass keep an index of their summary fields. A full definition is read
// from its file again whenever it is asked for, so callers always get a fresh copy.
//
// Validation resolves places and asks about content through the world port installed here;
// until the engine installs its own, the stand-alone world answers. Installing another port
// drops an index already built, which is then built again against the new port.
//
// The game uses the one catalogue of its data folder, `shared()`; tests build their own on
// scratch folders.

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/missions/bibliotheque/mission_eligibility.h"
#include "src/missions/bibliotheque/mission_texts.h"
#include "src/missions/moteur/mission_catalogue.h"
#include "src/missions/moteur/mission_registry.h"
#include "src/missions/moteur/mission_values.h"
#include "src/missions/moteur/mission_world.h"

namespace game::missions {

class MissionLibrary : public MissionCatalogue {
public:
    static constexpr int FORMAT_VERSION = 1;
    // Inside the data folder.
    static constexpr std::string_view DIR = "missions/catalogue";
    static constexpr std::string_view SCHEMA = "missions/schema.json";
    static constexpr std::string_view TEXTS_DIR = "missions/textes";
    static constexpr std::string_view LANGUAGE = "fr";
    static constexpr std::array<std::string_view, 3> TONES = MissionTexts::TONES;
    static constexpr std::array<std::string_view, 17> INDEX_FIELDS = {
        "id",       "etat",   "titre",   "resume",    "publics",    "contenu", "themes", "difficulte", "duree_min",
        "donneur",  "depart", "prerequis", "conditions", "repetable", "acteurs", "lieux",  "gabarit"};
    static constexpr std::array<std::string_view, 6> VARIANT_FIELDS = {"id",    "titre",      "resume",
                                                                       "lieux", "recompense", "textes"};

    struct Paths {
        std::filesystem::path catalogue;  // the folder of mission files
        std::filesystem::path schema;     // schema.json
        std::filesystem::path texts;      // the text table of the language
        // The game's files inside a data folder.
        [[nodiscard]] static Paths in(const std::filesystem::path& data_dir);
    };

    // `registry` reads the schema; without one the library keeps its own reader of `paths.schema`.
    explicit MissionLibrary(Paths paths, const MissionRegistry* registry = nullptr);
    ~MissionLibrary() override;
    MissionLibrary(const MissionLibrary&) = delete;
    MissionLibrary& operator=(const MissionLibrary&) = delete;

    // The game's catalogue, on the files of the data folder, for the whole run (main thread).
    [[nodiscard]] static MissionLibrary& shared();

    // --- the catalogue
    // id -> index entry, built on first use or when `reload` is set.
    const Json& index(bool reload = false);
    // id -> definition of every mission of the index, each read again.
    [[nodiscard]] Json all(bool reload = false);
    // The definition read from its file now; {} when the id is unknown or the file no longer
    // holds an object.
    [[nodiscard]] Json get_def(std::string_view id);
    // The validation messages of a definition, in French; empty when it is valid.
    [[nodiscard]] std::vector<std::string> validate(const Json& def) const;
    [[nodiscard]] bool has_text(const Json& value, std::string_view tone) const { return texts_.has_text(value, tone); }
    [[nodiscard]] const MissionTexts& texts() const { return texts_; }
    [[nodiscard]] const Json& schema() const;
    [[nodiscard]] MissionWorld& world() const { return *world_; }
    // Forgets the index, the text table and the installed port.
    void clear();

    // --- the engine's catalogue
    [[nodiscard]] const Json* definition(std::string_view id) const override;
    [[nodiscard]] const Json& known() const override;
    [[nodiscard]] std::vector<std::string> messages(std::string_view id) const override;
    [[nodiscard]] std::string refusal(const Json& def, const MissionWorld& policy, const Json& context) const override;
    [[nodiscard]] MissionVariant variant(const Json& def, int64_t n) const override;
    [[nodiscard]] std::vector<Json> eligible(const MissionWorld& policy, const Json& context) const override;
    [[nodiscard]] std::string text(const Json& value, std::string_view tone) const override {
        return texts_.text(value, tone);
    }
    void set_world(MissionWorld* world) override;

    // --- eligibility, repeats and variants
    [[nodiscard]] static bool repeatable(const Json& def) { return MissionEligibility::repeatable(def); }
    [[nodiscard]] static double repeat_delay_h(const Json& def) { return MissionEligibility::repeat_delay_h(def); }
    [[nodiscard]] static MissionVariant with_variant(const Json& def, int64_t n) {
        return MissionEligibility::with_variant(def, n);
    }

    // Whole cents of a reward amount (0 when absent or not a number).
    [[nodiscard]] static int64_t euros(const Json& def);

private:
    void build() const;
    [[nodiscard]] Json read_def(std::string_view id) const;

    Paths paths_;
    const MissionRegistry* registry_;
    std::unique_ptr<MissionRegistry> own_registry_;
    MissionTexts texts_;
    MissionWorld standalone_;
    MissionWorld* world_;
    mutable Json index_ = Json::object();
    mutable bool built_ = false;
    // The last definition read for each id: `definition` hands out a pointer into it.
    mutable std::map<std::string, Json, std::less<>> read_;
};

}  // namespace game::missions
