// The mission library on 200 generated mission files in a scratch folder: building the index
// (every file read and validated), the proposals of the engine over the 200, one redraw of the
// featured offers, and the availability of one mission (its file read again and validated).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "src/missions/bibliotheque/mission_library.h"
#include "src/missions/moteur/mission_engine.h"
#include "src/missions/moteur/mission_registry.h"

namespace {

using game::missions::Json;
using game::missions::MissionEngine;
using game::missions::MissionLibrary;
using game::missions::MissionRegistry;
using game::missions::MissionWorld;

// Ids run from G000 to G199, and generated() pads them to three digits.
constexpr int MISSIONS = 200;

// A small schema holding what generated() uses: "aller_a" needs "lieu" and may have "mode",
// "dialogue" needs "lignes", and "objectif" is among the fields common to all steps. A new field,
// step type or fact in the generated missions has to be declared here too, because the files are
// validated against this text.
const char* const SCHEMA = R"({
  "requis": ["version", "etat", "titre", "publics", "contenu", "donneur", "etapes", "recompense"],
  "etats": ["brouillon", "publiee"], "publics": ["enfant", "tout_public", "adulte"],
  "donneurs": ["pnj", "telephone"], "echecs": {"temps_max": ["secondes"]},
  "etapes": {
    "aller_a": {"requis": ["lieu"], "options": ["mode", "rayon"], "lieux": ["lieu"]},
    "dialogue": {"requis": ["lignes"], "options": []},
    "attendre": {"requis": [], "options": ["secondes"]}
  },
  "etapes_communes": ["id", "type", "objectif", "si", "suivant", "debloque", "acteurs_places"],
  "modes_deplacement": ["indifferent", "a_pied", "en_vehicule"], "genres_vehicule": ["tout", "voiture"],
  "reseaux": ["tram", "bus", "train"], "actions_chrono": ["depart", "arrivee"],
  "modes_groupe": ["tous", "un_parmi"], "modeles_vehicule": ["citadine"],
  "faits": ["heure", "meteo", "argent", "faite", "debloque", "profil"],
  "operateurs": ["<", "<=", "==", "!=", ">=", ">"], "recompense_max": 1000000
})";

// A mission of the size of the game's: a giver, two actors, six steps, rules, a reward.
Json generated(int i) {
    // Room for "G", three digits and the closing zero, with three bytes to spare.
    char id[8];
    std::snprintf(id, sizeof id, "G%03d", i);
    Json steps = Json::array();
    // Steps "a" to "f" alternate: a, c and e are walks, b, d and f dialogues. The first walk goes
    // to "@depart", the other two to "lieu:b".
    for (int s = 0; s < 6; ++s) {
        const std::string sid(1, static_cast<char>('a' + s));
        if (s % 2 == 0) {
            steps.push_back({{"id", sid}, {"type", "aller_a"}, {"lieu", s == 0 ? "@depart" : "lieu:b"}, {"mode", "a_pied"},
                             {"objectif", {{"enfant", "Va là-bas"}, {"adulte", "Rends-toi là-bas"}}}});
        } else {
            steps.push_back({{"id", sid}, {"type", "dialogue"},
                             {"lignes", Json::array({{{"qui", "Marc"}, {"texte", "Bonjour"}}, {{"qui", "Léa"}, {"texte", "#moteur.bonjour"}}})}});
        }
    }
    // The index varies what the missions offer: mission 5 gets the theme "enquete" (5 % 4 = 1),
    // difficulty 2, the start "lieu:a" as 5 is odd, and 1505 as its reward. References inside the
    // mission have to hold: "@depart" is defined under "lieux", the giver "marc" is one of the
    // actors, and the resume point "c" is one of the six steps.
    return Json{{"id", id},
                {"version", 1},
                {"etat", "publiee"},
                {"titre", {{"enfant", "Mission"}, {"adulte", "La mission"}}},
                {"resume", "Une mission de la ville"},
                {"publics", {"tout_public"}},
                {"contenu", Json::array()},
                {"themes", {i % 4 == 0 ? "livraison" : (i % 4 == 1 ? "enquete" : (i % 4 == 2 ? "course" : "visite"))}},
                {"difficulte", 1 + i % 4},
                {"depart", "@depart"},
                {"donneur", {{"type", "pnj"}, {"acteur", "marc"}, {"lieu", "@depart"}}},
                {"acteurs", Json::array({{{"role", "marc"}, {"lieu", "lieu:a"}}, {{"role", "lea"}, {"lieu", "lieu:b"}}})},
                {"lieux", {{"depart", i % 2 ? "lieu:a" : "lieu:b"}}},
                {"conditions", Json::array({{{"fait", "heure"}, {"op", ">="}, {"valeur", 0}}})},
                {"repetable", {{"delai_h", 12}}},
                {"etapes", steps},
                {"points_de_reprise", {"c"}},
                {"echecs", Json::array({{{"type", "temps_max"}, {"secondes", 600}}})},
                {"recompense", {{"euros", 1500 + i}, {"bonus", Json::array({{{"si", Json::array()}, {"euros", 200}}})}}}};
}

// Writes the schema, the texts and the 200 missions to disk first, and only then makes the library
// over that folder and the engine over the library. The two places put into the world are the ones
// every generated mission refers to.
struct Library {
    Library() {
        engine::log::set_sink([](engine::log::Level, bool, std::string_view) {});
        // The process id in the name keeps two runs at the same time from writing to, or deleting,
        // each other's folder.
        root = std::filesystem::temp_directory_path() / ("brumaline_bench_missions_" + std::to_string(getpid()));
        paths = MissionLibrary::Paths::in(root);
        std::filesystem::create_directories(paths.catalogue);
        // An ofstream does not create folders, so the one that holds the texts has to exist before
        // the file is opened.
        std::filesystem::create_directories(paths.texts.parent_path());
        std::ofstream(paths.schema) << SCHEMA;
        std::ofstream(paths.texts) << R"({"moteur.bonjour": "Bonjour !"})";
        for (int i = 0; i < MISSIONS; ++i) {
            const Json def = generated(i);
            std::ofstream(paths.catalogue / (def["id"].get<std::string>() + ".json")) << def.dump(1);
        }
        world.places["lieu:a"] = Json{{"nom", "A"}, {"xz", {0.0, 0.0}}};
        world.places["lieu:b"] = Json{{"nom", "B"}, {"xz", {900.0, 300.0}}};
        library = std::make_unique<MissionLibrary>(paths);
        library->set_world(&world);
        engine = std::make_unique<MissionEngine>(registry, *library, &world);
        // Ten missions won, so that the level and the history weigh in.
        for (int i = 0; i < 10; ++i) {
            // Gives G000, G007, ... G063, all of them generated missions. Each gets an end and
            // then a success in the progress.
            char id[8];
            std::snprintf(id, sizeof id, "G%03d", i * 7);
            engine->progress().record_end(id, "1970-01-01 01:00");
            engine->progress().record_success(id, false, 1500, 3, 60.0, 1.0, Json::array());
        }
        world.clock_hours = 100.0;
    }
    ~Library() {
        // With an error code, remove_all reports a failure through it instead of throwing a
        // filesystem error out of the destructor, which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        engine::log::clear_sink();
    }

    std::filesystem::path root;
    MissionLibrary::Paths paths;
    // The library and the engine both hold the address of this member, so it is declared before
    // them and destroyed after them, and a Library must not be moved once built.
    MissionWorld world;
    MissionRegistry registry;
    std::unique_ptr<MissionLibrary> library;
    std::unique_ptr<MissionEngine> engine;
};

// Built at the first call and kept until the program ends, so the files are written once although
// the benchmark library may call each function several times. The progress is shared as well:
// offers drawn by one benchmark are still there for the next.
Library& shared() {
    static Library lib;
    return lib;
}

void BM_IndexOf200Missions(benchmark::State& state) {
    Library& lib = shared();
    for (auto _ : state) benchmark::DoNotOptimize(lib.library->index(true).size());
    // Should read 200. A lower number means that some generated files did not enter the index and
    // that the time covers fewer missions than the name says.
    state.counters["missions"] = static_cast<double>(lib.library->index().size());
}
BENCHMARK(BM_IndexOf200Missions)->Unit(benchmark::kMillisecond);

// The index is asked for once before the loop, so that its building does not fall into the first
// timed pass; the two benchmarks below do the same.
void BM_ProposalsOver200(benchmark::State& state) {
    Library& lib = shared();
    (void)lib.library->index();
    for (auto _ : state) benchmark::DoNotOptimize(lib.engine->proposals().size());
}
BENCHMARK(BM_ProposalsOver200)->Unit(benchmark::kMicrosecond);

// Emptying the offers has to happen on every pass, or only the first would draw. It lies inside
// the timed loop, so its small cost is part of the result.
void BM_FeaturedRedraw(benchmark::State& state) {
    Library& lib = shared();
    (void)lib.library->index();
    for (auto _ : state) {
        lib.engine->progress().offers = Json::object();  // the offers in force no longer hold
        benchmark::DoNotOptimize(lib.engine->featured().size());
    }
}
BENCHMARK(BM_FeaturedRedraw)->Unit(benchmark::kMicrosecond);

void BM_AvailabilityOfOneMission(benchmark::State& state) {
    Library& lib = shared();
    (void)lib.library->index();
    // G100 exists among the 200 and is not one of the ten missions won, which stop at G063.
    for (auto _ : state) benchmark::DoNotOptimize(lib.engine->availability("G100"));
}
BENCHMARK(BM_AvailabilityOfOneMission)->Unit(benchmark::kMicrosecond);

}  // namespace
