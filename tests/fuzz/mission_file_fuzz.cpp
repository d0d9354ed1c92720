// A mission file of the catalogue: any bytes read, indexed, validated and drawn without a
// fault; an indexed mission has whole cents, validates again the same way and gives an object
// for every run number.

#include <cstdint>

#include "src/missions/bibliotheque/mission_library.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using game::missions::Json;
using game::missions::MissionLibrary;

// A small set of rules with seven step types. The groupe type asks for etapes of its own, so an
// input can nest steps, while attendre requires no field and is the shortest step to write.
constexpr std::string_view SCHEMA = R"({
  "requis": ["version", "etat", "titre", "publics", "contenu", "donneur", "etapes", "recompense"],
  "etats": ["brouillon", "publiee"], "publics": ["enfant", "tout_public", "adulte"],
  "donneurs": ["pnj", "telephone"], "echecs": {"temps_max": ["secondes"], "etoiles": ["max"]},
  "etapes": {
    "aller_a": {"requis": ["lieu"], "options": ["mode"], "lieux": ["lieu"]},
    "attendre": {"requis": [], "options": ["secondes"]},
    "dialogue": {"requis": ["lignes"], "options": ["anecdote"]},
    "choix": {"requis": ["options"], "options": ["question"]},
    "groupe": {"requis": ["etapes"], "options": ["mode"]},
    "neutraliser": {"requis": ["acteurs"], "options": [], "listes_acteurs": ["acteurs"]},
    "passer_par": {"requis": ["points"], "options": [], "listes_lieux": ["points"]}
  },
  "etapes_communes": ["id", "type", "objectif", "si", "suivant", "debloque", "acteurs_places"],
  "modes_deplacement": ["indifferent", "a_pied", "en_vehicule"], "genres_vehicule": ["tout", "voiture"],
  "reseaux": ["tram", "bus", "train"], "actions_chrono": ["depart", "arrivee"],
  "modes_groupe": ["tous", "un_parmi"], "modeles_vehicule": ["citadine"],
  "faits": ["heure", "meteo", "faite", "debloque", "profil"], "operateurs": ["<", "<=", "==", "!=", ">=", ">"],
  "recompense_max": 100000
})";

}  // namespace

// The schema and the French texts are written once and stay the same for the whole run; only the
// mission file changes from one input to the next.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::set_up();
    (void)fuzz::write(MissionLibrary::SCHEMA, SCHEMA);
    (void)fuzz::write(std::filesystem::path(MissionLibrary::TEXTS_DIR) / "fr.json", R"({"titre": "Un titre"})");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The name is fixed, so each input overwrites the mission of the one before.
    const std::filesystem::path file = std::filesystem::path(MissionLibrary::DIR) / "M01.json";
    (void)fuzz::write(file, fuzz::bytes_of(data, size));
    // Declared before the library, which is given its address, so that it is destroyed after it.
    game::missions::MissionWorld world;
    world.places["lieu:a"] = Json{{"xz", {0.0, 0.0}}};
    MissionLibrary library(MissionLibrary::Paths::in(fuzz::scratch()));
    library.set_world(&world);
    // When the mission is not indexed this loop does not turn, and only the comparison at the end
    // of the function is left to check the input.
    for (const auto& [id, entry] : library.index().items()) {
        // The type is tested first because get would convert a float silently: 12.5 would read as
        // 12 and pass the sign test. Zero is accepted.
        if (!entry["euros"].is_number_integer() || entry["euros"].get<int64_t>() < 0) {
            fuzz::broken("une récompense indexée n'est pas un nombre de centimes");
        }
        const Json def = library.get_def(id);
        if (!library.validate(def).empty()) fuzz::broken("une mission indexée ne se valide plus");
        // Run numbers around zero and at both ends of the range. A remainder keeps the sign of a
        // negative number, as -1 % 3 is -1 in C++, and INT64_MIN has no positive counterpart in 64
        // bits.
        for (const int64_t n : {int64_t{0}, int64_t{1}, int64_t{-1}, INT64_MIN, INT64_MAX}) {
            const auto run = MissionLibrary::with_variant(def, n);
            if (!run.definition.is_object()) fuzz::broken("la définition d'une partie n'est pas un objet");
            (void)library.text(run.definition["titre"], "enfant");
        }
    }
    // Whatever the file holds, validating it twice says the same.
    const auto bytes = engine::io::try_parse_json(fuzz::bytes_of(data, size)).value;
    // Reached for missions the index left out too, as long as the bytes parse as JSON. Both calls
    // go to the same library, so a result that depended on state left by the first one would show
    // here.
    if (bytes && library.validate(*bytes) != library.validate(*bytes)) fuzz::broken("validation instable");
    return 0;
}
