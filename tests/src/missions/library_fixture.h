/*
 * Gives library tests a folder that is complete before the library is created on it. The
 * constructor writes the schema and the texts, fills the world and then joins the two through the
 * library; a test then adds definitions with write and questions the library. The two free
 * functions supply the smallest schema and mission to start from, which a test can alter before
 * writing.
 */
#pragma once
// A small mission library on a scratch folder: a schema with a few step types, a text table,
// catalogue files written by the test, and a stand-alone world that knows two places.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "src/missions/bibliotheque/mission_library.h"
#include "src/missions/moteur/mission_world.h"
#include "tests/support/log_lines.h"

namespace game::missions::testing {

// For each step type "requis" and "options" name the keys it must and may have, and "lieux" those
// whose value is a place reference. Only "aller_a" has such a key, so a test about places needs
// that step type.
inline Json small_schema() {
    return Json::parse(R"({
      "requis": ["version", "etat", "titre", "publics", "contenu", "donneur", "etapes", "recompense"],
      "etats": ["brouillon", "publiee"],
      "publics": ["enfant", "tout_public", "adulte"],
      "donneurs": ["pnj", "telephone"],
      "echecs": {"temps_max": ["secondes"], "en_voiture": []},
      "etapes": {
        "aller_a": {"requis": ["lieu"], "options": ["mode", "rayon"], "lieux": ["lieu"]},
        "attendre": {"requis": [], "options": ["secondes"]},
        "dialogue": {"requis": ["lignes"], "options": []},
        "choix": {"requis": ["options"], "options": ["question"]},
        "groupe": {"requis": ["etapes"], "options": ["mode"]}
      },
      "etapes_communes": ["id", "type", "objectif", "si", "suivant", "debloque", "acteurs_places"],
      "modes_deplacement": ["indifferent", "a_pied", "en_vehicule"],
      "genres_vehicule": ["tout", "voiture"],
      "reseaux": ["tram", "bus", "train"],
      "actions_chrono": ["depart", "arrivee"],
      "modes_groupe": ["tous", "un_parmi"],
      "modeles_vehicule": ["citadine"],
      "faits": ["heure", "meteo", "argent", "faite", "debloque", "rencontre", "profil", "variante"],
      "operateurs": ["<", "<=", "==", "!=", ">=", ">"],
      "recompense_max": 100000
    })");
}

// A valid mission of one "attendre" step.
inline Json small_mission(const std::string& id) {
    // The id also goes into the title: small_mission("M01") is titled "Titre M01". The result is a
    // fresh value, so a test can spoil one key without touching other missions.
    return Json{{"id", id},
                {"version", 1},
                {"etat", "publiee"},
                {"titre", "Titre " + id},
                {"publics", {"tout_public"}},
                {"contenu", Json::array()},
                {"donneur", {{"type", "telephone"}}},
                {"etapes", Json::array({{{"id", "a"}, {"type", "attendre"}}})},
                {"recompense", {{"euros", 1000}}}};
}

struct LibraryFixture : ::testing::Test {
    LibraryFixture() {
        // The folder is named after the running test, so two tests do not find each other's
        // catalogue files.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                 std::string("_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = test_support::scratch_dir(name);
        paths = MissionLibrary::Paths::in(root);
        std::filesystem::create_directories(paths.catalogue);
        // Opening a file for writing does not create its folder, so the folders come before the
        // writes.
        std::filesystem::create_directories(paths.texts.parent_path());
        write_file(paths.schema, small_schema().dump());
        // The table also holds awkward entries for lookups: an empty text, a number where a text
        // belongs, a lone "%", and a key outside the "moteur." group.
        write_file(paths.texts, Json{{"moteur.euros_centimes", "%d,%02d €"},
                                     {"moteur.pourcent", "100 %"},
                                     {"moteur.deux", "%s et %s"},
                                     {"moteur.vide", ""},
                                     {"mission.titre", "Titre de la table"},
                                     {"moteur.nombre", 12}}
                                    .dump());
        // The two places differ only on the first axis, so they are exactly 800 apart.
        world.places["lieu:a"] = Json{{"nom", "A"}, {"xz", {0.0, 0.0}}};
        world.places["lieu:b"] = Json{{"nom", "B"}, {"xz", {800.0, 0.0}}};
        library = std::make_unique<MissionLibrary>(paths);
        // The library is handed an address, not a copy: places a test adds to the world later go
        // into the same object.
        library->set_world(&world);
    }

    static void write_file(const std::filesystem::path& path, const std::string& text) {
        // Truncating lets a test write the same file twice and keep only the second text; binary
        // mode keeps the bytes as given on every platform.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Takes the file name apart from the definition, so a file can be named differently from the
    // id it holds.
    void write(const std::string& file, const Json& def) { write_file(paths.catalogue / file, def.dump()); }
    // Needs a text under "id", since the file name is made from it.
    void write(const Json& def) { write(def["id"].get<std::string>() + ".json", def); }

    std::filesystem::path root;
    MissionLibrary::Paths paths;
    // Declared before the library so that it is destroyed after it: the library holds this world's
    // address.
    MissionWorld world;
    std::unique_ptr<MissionLibrary> library;
};

}  // namespace game::missions::testing
