/*
 * Checks how mission files become a catalogue and how a definition is judged. The first tests
 * write files to the fixture's folder, then compare the index, the definitions read afresh and the
 * logged warnings. The others change a small mission in memory and compare the whole list of
 * messages, so a message too many, too few or out of order fails. References to places are
 * resolved through the world installed in the library, so the same file can be accepted or set
 * aside depending on that world.
 */
#include "src/missions/bibliotheque/mission_library.h"

#include <functional>

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "src/missions/bibliotheque/mission_validation.h"
#include "src/missions/moteur/mission_engine.h"

namespace game::missions {
namespace {

using testing::LibraryFixture;
using testing::small_mission;
using testing::small_schema;
using Messages = std::vector<std::string>;

using MissionLibraryTest = LibraryFixture;

// M02 is written before M01, yet M01 comes first. The other files are each left out for a reason
// of their own: a list instead of an object, a name that differs from the id, a field that is
// refused. A file that is not .json is passed over without a word.
TEST_F(MissionLibraryTest, IndexKeepsTheValidFilesInNameOrderWithTheirWarnings) {
    write(small_mission("M02"));
    write(small_mission("M01"));
    Json list = Json::array({small_mission("M03")});
    write("M03.json", list);
    write("X.json", small_mission("M04"));
    testing::LibraryFixture::write_file(paths.catalogue / "notes.txt", "pas une mission");
    Json broken = small_mission("M05");
    broken["rejouable"] = true;
    write(broken);

    // Must exist before index() is called, because the warnings are logged while the index is
    // being built.
    test_support::LogLines log;
    const Json& index = library->index();
    std::vector<std::string> ids;
    for (const auto& [id, entry] : index.items()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"M01", "M02"}));
    EXPECT_EQ(log.count("Missions : M03.json illisible (JSON invalide), ignoré"), 1);
    EXPECT_EQ(log.count("notes.txt"), 0);
    ASSERT_EQ(log.count("Missions : X.json écartée :\n  - le fichier doit s'appeler M04.json"), 1);
    EXPECT_EQ(log.count("Missions : M05.json écartée :\n  - champ « rejouable » abandonné"), 1);
    // Closes the check: three files set aside, three lines, and nothing logged for the valid ones.
    EXPECT_EQ(log.lines.size(), 3U);
}

// The amount is lifted out of "recompense" to the top of the entry, and the steps are left out.
// JSON may hold 1500.0, but the index must hold the integer 1500.
TEST_F(MissionLibraryTest, IndexEntryHoldsTheSummaryAndWholeCents) {
    Json def = small_mission("M01");
    def["recompense"]["euros"] = 1500.0;
    def["themes"] = {"livraison"};
    write(def);
    const Json& entry = library->index()["M01"];
    ASSERT_TRUE(entry["euros"].is_number_integer());
    EXPECT_EQ(entry["euros"].get<int64_t>(), 1500);
    EXPECT_EQ(entry["themes"], Json({"livraison"}));
    // The entry keeps the full path and not just the file name.
    EXPECT_EQ(entry["fichier"].get<std::string>(), (paths.catalogue / "M01.json").string());
    EXPECT_FALSE(entry.contains("etapes"));
    EXPECT_FALSE(entry.contains("recompense"));
}

// The index is built first, so the new title can only come from reading the file again.
TEST_F(MissionLibraryTest, DefinitionsAreReadAgainOnEveryCall) {
    write(small_mission("M01"));
    ASSERT_TRUE(library->index().contains("M01"));
    Json changed = small_mission("M01");
    changed["titre"] = "Nouveau titre";
    write(changed);
    EXPECT_EQ(library->get_def("M01")["titre"], "Nouveau titre");
    EXPECT_EQ(library->all()["M01"]["titre"], "Nouveau titre");
    // An unknown id gives an empty object and not null, so a caller can look up fields in it.
    EXPECT_EQ(library->get_def("M09"), Json::object());
    // The file is still valid JSON but no longer an object. get_def() then answers as for an
    // unknown id, while definition() answers with a null pointer.
    testing::LibraryFixture::write_file(paths.catalogue / "M01.json", "[1, 2]");
    EXPECT_EQ(library->get_def("M01"), Json::object());
    EXPECT_EQ(library->definition("M01"), nullptr);
}

// A mission that names a place is valid only if the world knows that place. Changing the world
// must therefore discard the index already built, or the mission would stay hidden.
TEST_F(MissionLibraryTest, InstallingAPortRebuildsAnIndexBuiltAgainstTheFormerOne) {
    Json def = small_mission("M01");
    def["etapes"] = Json::array({{{"id", "a"}, {"type", "aller_a"}, {"lieu", "lieu:a"}}});
    write(def);
    MissionLibrary early(paths);
    {
        // The extra scope ends the log capture before the library is given its real world.
        test_support::LogLines log;
        EXPECT_FALSE(early.index().contains("M01"));  // the stand-alone world knows no place
        EXPECT_EQ(log.count("étape 1 (a) : lieu non résolu « lieu:a »"), 1);
    }
    // No file has changed since the first index: the world alone makes the mission valid.
    early.set_world(&world);
    EXPECT_TRUE(early.index().contains("M01"));
    EXPECT_NE(early.definition("M01"), nullptr);
    EXPECT_TRUE(early.messages("M01").empty());
    {
        MissionRegistry registry;
        // Lives only for this block. When it is destroyed the library must let go of the world and
        // return to a stand-alone one, where the place is unknown again.
        MissionEngine engine(registry, early, &world);
    }
    // The engine gone, its port is no longer asked.
    EXPECT_NE(&early.world(), &world);
    EXPECT_FALSE(early.index().contains("M01"));
}

// A folder that does not exist counts as one without missions, and neither call fails.
TEST_F(MissionLibraryTest, MissingFolderGivesAnEmptyCatalogue) {
    MissionLibrary none(MissionLibrary::Paths::in(root / "nulle_part"));
    EXPECT_TRUE(none.index().empty());
    EXPECT_TRUE(none.eligible(world, Json::object()).empty());
}

// --- validation

struct Case {
    const char* name;
    // Edits a fresh small mission, so a case states only what differs from a valid one.
    std::function<void(Json&)> change;
    // The complete list in order; an empty list means that the mission is valid.
    Messages expected;
};

// The text may be a plain text, a key of the text table or an object by audience.
Json dialogue_step(const Json& text) {
    return Json{{"id", "a"}, {"type", "dialogue"}, {"lignes", Json::array({{{"qui", "x"}, {"texte", text}}})}};
}

// Breaks two options on purpose: the first leads to an unknown step and the second has no text. It
// needs a count of at least 2, since with 1 the erase would be done on a null value and throw.
Json options_step(int count) {
    Json options = Json::array();
    for (int i = 1; i <= count; ++i) options.push_back({{"id", "o" + std::to_string(i)}, {"texte", "Option"}});
    options[0]["suivant"] = "zz";
    options[1].erase("texte");
    return Json{{"id", "a"}, {"type", "choix"}, {"options", options}};
}

using MissionValidationTest = LibraryFixture;

// The order of the messages is the validator's own and not that of the edits: the second case
// erases "etapes" before "titre", yet the title is reported first. Where a case has several
// faults, all are reported, so the check does not stop at the first.
TEST_F(MissionValidationTest, MessagesWordForWordInTheirOrder) {
    const Case cases[] = {
        {"valide", [](Json&) {}, {}},
        {"deux champs requis", [](Json& d) { d.erase("etapes"); d.erase("titre"); },
         {"champ requis manquant : « titre »", "champ requis manquant : « etapes »"}},
        {"textes écrits pour enfant seulement",
         [](Json& d) {
             // A text given for "enfant" alone is accepted. The next case shows that this does not
             // work the other way: an "adulte" text does not serve a mission for "enfant".
             d["titre"] = {{"enfant", "T"}};
             d["etapes"] = Json::array({dialogue_step({{"enfant", "L"}})});
         },
         {}},
        {"mission enfant au titre et à la ligne adultes",
         [](Json& d) {
             // Both texts are for adults only, but a single message is expected: the dialogue line
             // is reported and the title is not.
             d["publics"] = {"enfant"};
             d["titre"] = {{"adulte", "T"}};
             d["etapes"] = Json::array({dialogue_step({{"adulte", "L"}})});
         },
         {"étape 1 (a) : texte manquant pour enfant"}},
        {"clé de la table", [](Json& d) { d["etapes"] = Json::array({dialogue_step("#moteur.vide")}); },
         {"étape 1 (a) : texte manquant pour tout_public"}},
        {"version 1.0", [](Json& d) { d["version"] = 1.0; }, {}},
        {"version 2", [](Json& d) { d["version"] = 2; }, {"version 2 (attendue : 1)"}},
        {"cinq options", [](Json& d) { d["etapes"] = Json::array({options_step(5)}); },
         {"étape 1 (a) : 2 à 4 options", "étape 1 (a) : option « o1 » vers une étape inconnue « zz »",
          "étape 1 (a) : texte d'option manquant pour tout_public"}},
        {"groupe d'une sous-étape",
         [](Json& d) {
             // A sub-step is named by its group and its position from 1, "étape 3 (g).1". Its
             // "suivant" is reported twice, because a sub-step may not have one and because "zz"
             // names no step.
             d["etapes"] = Json::array({{{"id", "a"}, {"type", "attendre"}},
                                        {{"id", "b"}, {"type", "attendre"}},
                                        {{"id", "g"},
                                         {"type", "groupe"},
                                         {"mode", "tous"},
                                         {"etapes", Json::array({{{"type", "attendre"}, {"suivant", "zz"}}})}}});
         },
         {"étape 3 (g) : au moins deux sous-étapes", "étape 3 (g).1 : sous-étape sans « suivant », ni groupe ni choix",
          "étape 3 (g).1 : étape suivante inconnue « zz »"}},
        {"récompense au plafond", [](Json& d) { d["recompense"]["euros"] = 100000; }, {}},
        {"un centime de trop", [](Json& d) { d["recompense"]["euros"] = 100001; },
         {"récompense hors des bornes (0 à 100000 centimes) : 100001"}},
        {"sans montant", [](Json& d) { d["recompense"] = Json::object(); },
         {"récompense hors des bornes (0 à 100000 centimes) : -1"}},
        {"rejouable", [](Json& d) { d["rejouable"] = false; },
         {"champ « rejouable » abandonné : écrire « repetable » ({\"delai_h\": …}) ou rien (mission unique)"}},
        {"échec inconnu", [](Json& d) { d["echecs"] = Json::array({{{"type", "orage"}, {"secondes", 3}, {"etape", "zz"}}}); },
         {"échec inconnu « orage » (permis : temps_max, en_voiture)"}},
        {"échec incomplet", [](Json& d) { d["echecs"] = Json::array({{{"type", "temps_max"}, {"etapes", {"a", "zz"}}}}); },
         {"échec « temps_max » : paramètre « secondes » manquant", "échec « temps_max » : étape inconnue « zz »"}},
        {"type inconnu", [](Json& d) { d["etapes"][0]["type"] = "voler"; },
         {"étape 1 (a) : type inconnu « voler » (types : aller_a, attendre, dialogue, choix, groupe)"}},
        {"paramètre inconnu", [](Json& d) { d["etapes"][0]["vitesse"] = 3; },
         {"étape 1 (a) : paramètre inconnu « vitesse » (attendre accepte : secondes)"}},
        {"lieu non résolu",
         [](Json& d) {
             // "@depart" points to the mission's own "lieux", whose entry does not resolve either.
             // The same bad reference is therefore reported once where it is declared and once
             // where it is used.
             d["lieux"] = {{"depart", "lieu:z"}};
             d["etapes"] = Json::array({{{"id", "a"}, {"type", "aller_a"}, {"lieu", "@depart"}, {"mode", "nage"}}});
         },
         {"lieu « depart » : référence non résolue (lieu:z)", "étape 1 (a) : lieu non résolu « @depart »",
          "étape 1 (a) : mode inconnu « nage »"}},
        {"identifiants d'étape", [](Json& d) { d["etapes"].push_back({{"id", "a"}, {"type", "attendre"}}); },
         {"chaque étape doit avoir un identifiant unique (« id »)"}},
        {"donneur pnj sans acteur", [](Json& d) { d["donneur"] = {{"type", "pnj"}, {"acteur", "marc"}}; },
         {"donneur : acteur inconnu « marc »", "donneur : lieu non résolu"}},
        {"contenu d'un autre type", [](Json& d) { d["contenu"] = "vol"; }, {"« contenu » : valeur d'un type inattendu"}},
        {"étape d'un autre type", [](Json& d) { d["etapes"].push_back(3); },
         {"chaque étape doit avoir un identifiant unique (« id »)", "étape 2 (?) : « etapes » : valeur d'un type inattendu"}},
        {"variantes",
         [](Json& d) {
             // The first variant has an unknown field and an unresolved place. The second only
             // repeats the id "v1", which is reported last, after the checks made variant by
             // variant.
             d["repetable"] = {{"delai_h", -1},
                               {"variantes", Json::array({{{"id", "v1"}, {"couleur", "rouge"}, {"lieux", {{"x", "lieu:z"}}}},
                                                          {{"id", "v1"}}})}};
         },
         {"« repetable » : delai_h doit être un nombre d'heures de jeu positif ou nul",
          "variante « v1 » : champ inconnu « couleur » (permis : id, titre, resume, lieux, recompense, textes)",
          "variante « v1 » : lieu « x » non résolu (lieu:z)", "« repetable » : chaque variante a un identifiant unique (« id »)"}},
        {"rencontres et commentaires",
         [](Json& d) {
             // An encounter without an id is called "?" in its message. The 5 stands where an
             // object belongs and is reported without hiding the faults of its neighbour.
             d["rencontres"] = Json::array({{{"lieu", "lieu:z"}, {"replique", {{"texte", {{"adulte", "x"}}}}}, {"etape", "zz"}}, 5});
             d["commentaires"] = Json::array({{{"texte", "Bien"}, {"si", "x"}}});
         },
         {"rencontre « ? » : lieu non résolu", "rencontres : texte manquant pour tout_public",
          "rencontres : étape inconnue « zz »", "« rencontres » : objets attendus",
          "commentaires : liste de conditions attendue"}},
        {"gabarit sans repetable",
         [](Json& d) {
             // The first draw has its word for adults only and the second is not an object. The
             // mission also lacks "repetable", which a generated mission requires.
             d["gabarit"] = {{"tirages", {{"objet", Json::array({{{"mots", {{"objet", {{"adulte", "colis"}}}}}}, 4})}}}};
         },
         {"« gabarit » : une mission générée est répétable (champ « repetable »)",
          "tirage « objet » : mot « objet » manquant pour tout_public", "tirage « objet » : objets attendus"}},
    };
    for (const Case& c : cases) {
        // Made anew on each pass, so that the changes of one case do not reach the next.
        Json def = small_mission("M01");
        c.change(def);
        EXPECT_EQ(library->validate(def), c.expected) << c.name;
    }
}

// "faite", "debloque" and "meteo" have no order, so only equality and difference are allowed, and
// a condition without "op" passes too. "profil" also holds a text but accepts ">=", because
// audiences are ranked, and numbers such as "heure" compare freely.
TEST_F(MissionValidationTest, OrderedComparisonsOfSetsAndTextsAreRefused) {
    struct Condition {
        Json condition;
        bool valid;
    };
    const Condition cases[] = {
        {{{"fait", "faite"}, {"op", ">="}, {"valeur", "M01"}}, false},
        {{{"fait", "debloque"}, {"op", "<"}, {"valeur", "cle"}}, false},
        {{{"fait", "meteo"}, {"op", ">"}, {"valeur", "pluie"}}, false},
        {{{"fait", "faite"}, {"op", "!="}, {"valeur", "M01"}}, true},
        {{{"fait", "meteo"}, {"valeur", "pluie"}}, true},
        {{{"fait", "profil"}, {"op", ">="}, {"valeur", "tout_public"}}, true},
        {{{"fait", "heure"}, {"op", ">="}, {"valeur", 8}}, true},
    };
    for (const Condition& c : cases) {
        Json def = small_mission("M01");
        def["conditions"] = Json::array({c.condition});
        const Messages got = library->validate(def);
        if (c.valid) {
            EXPECT_TRUE(got.empty()) << c.condition.dump();
            // A valid case has no message to compare, so the rest of the loop is for refusals
            // only.
            continue;
        }
        const std::string fact = c.condition["fait"].get<std::string>();
        // The message quotes the condition as JSON. Using dump() here too keeps the test
        // independent of the order in which the keys are written.
        EXPECT_EQ(got, Messages{"conditions : condition invalide " + c.condition.dump() + " (« " + fact +
                                " » se compare avec == ou !=)"});
    }
    Json def = small_mission("M01");
    // The same check on a step's "si": the message then begins with the step and the field, and it
    // lists the facts that exist.
    def["etapes"][0]["si"] = Json::array({{{"fait", "soleil"}}});
    EXPECT_EQ(library->validate(def),
              Messages{"étape 1 (a) : si : condition invalide {\"fait\":\"soleil\"} (faits : heure, meteo, argent, faite, "
                       "debloque, rencontre, profil, variante)"});
}

// Without a usable schema no rule can be judged, so one message naming the file replaces the many
// that a rule by rule check would give.
TEST_F(MissionValidationTest, AMissingOrIncompleteSchemaRefusesWithOneMessage) {
    Json partial = small_schema();
    // Still valid JSON, but one of its sections is gone, which must count as much as a missing
    // file.
    partial.erase("faits");
    const std::pair<const char*, std::string> schemas[] = {{"absent", ""}, {"incomplet", partial.dump()}};
    for (const auto& s : schemas) {
        // Turned into a std::string because == between two char pointers would compare addresses
        // and not the letters.
        if (std::string(s.first) == "absent") {
            std::filesystem::remove(paths.schema);
        } else {
            write_file(paths.schema, s.second);
        }
        // Made after the schema has been changed, so this library can only have seen the broken
        // one.
        MissionLibrary lib(paths);
        lib.set_world(&world);
        const Messages got = lib.validate(small_mission("M01"));
        // Stops the test here if the list is empty, since the next check reads its first element.
        ASSERT_EQ(got.size(), 1U) << s.first;
        EXPECT_NE(got[0].find("schema.json"), std::string::npos) << s.first;
    }
}

}  // namespace
}  // namespace game::missions
