/*
 * Checks how the game settles which place it runs in and reads that place's points, rules and
 * lists from JSON files. A test writes files into the data folder, names a place by argument or
 * through choisir, then compares the answers and the logged messages. Lieu keeps its choice and
 * what it has read in static state, so choisir, reinitialiser or clear has to come before a
 * settled answer can change.
 */
#include "src/world/lieu.h"

#include <cmath>
#include <thread>
#include <vector>

#include "tests/support/data_folder_fixture.h"
#include "tests/support/reproducers.h"

namespace fs = std::filesystem;

namespace game {
namespace {

// The place in force outlives a test, so it is cleared on both sides: no choice is inherited from
// an earlier test or left behind.
class LieuTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        Lieu::clear();
    }
    void TearDown() override {
        Lieu::clear();
        DataFolderTest::TearDown();
    }
    [[nodiscard]] std::string lieux() const { return (data / "lieux").string(); }
};

TEST_F(LieuTest, ChoosesTheAskedPlaceOnlyWhenItExists) {
    struct Case {
        std::vector<std::string> args;
        std::string id;
        std::string error;  // "" when nothing may be logged
    };
    write("lieux/defaut.json", R"({"lieu": "nantes"})");
    write("lieux/nantes/lieu.json", "{}");
    write("lieux/autre/lieu.json", "{}");
    // A folder without lieu.json is not a place, so this id must fall back although the folder
    // exists.
    fs::create_directories(data / "lieux" / "vide");
    // This file and the next sit where "../secret" and ".." lead from the places folder, so those
    // cases must fail on the id itself, not for want of a file.
    write("secret/lieu.json", "{}");
    write("lieu.json", "{}");
    // Of two --lieu arguments the first counts, and an empty one is the same as none, with no
    // message.
    const std::vector<Case> cases = {
        {{}, "nantes", ""},
        {{"--lieu="}, "nantes", ""},
        {{"--lieu=autre", "--lieu=nantes"}, "autre", ""},
        {{"--lieu=vide"}, "nantes", "Lieu : « vide » introuvable dans " + lieux() + ", lieu par défaut"},
        // A place id never reaches outside the places folder.
        {{"--lieu=../secret"}, "nantes",
         "Lieu : « ../secret » introuvable dans " + lieux() + ", lieu par défaut"},
        {{"--lieu=.."}, "nantes", "Lieu : « .. » introuvable dans " + lieux() + ", lieu par défaut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        use_args(c.args);
        // Without this the previous case's place would still answer, whatever the new arguments
        // say.
        Lieu::reinitialiser();
        logged.clear();
        EXPECT_EQ(Lieu::identifiant(), c.id);
        EXPECT_EQ(logged, c.error.empty() ? std::vector<std::string>{} : std::vector{c.error});
        // Once chosen, the place stays and is not reported again.
        EXPECT_EQ(Lieu::identifiant(), c.id);
        EXPECT_EQ(logged.size(), c.error.empty() ? 0u : 1u);
    }
}

TEST_F(LieuTest, AnEmptyChoiceIsWorkedOutAgainAndTheDefaultIdIsKept) {
    // With no file written there is no id to give. The empty answer is not kept: the same call
    // below finds nantes without a reset.
    EXPECT_EQ(Lieu::identifiant(), "");
    write("lieux/defaut.json", R"({"lieu": "nantes"})");
    write("lieux/nantes/lieu.json", R"({"nom": "Nantes"})");
    EXPECT_EQ(Lieu::identifiant(), "nantes");
    EXPECT_EQ(Lieu::nom(), "Nantes");
    // choisir forgets the place but not the default id.
    write("lieux/defaut.json", R"({"lieu": "autre"})");
    // The default id was read earlier and survives this call, so the rewritten defaut.json goes
    // unseen until clear drops that id too.
    Lieu::reinitialiser();
    EXPECT_EQ(Lieu::defaut(), "nantes");
    Lieu::clear();
    EXPECT_EQ(Lieu::defaut(), "autre");
}

// Fallback works one coordinate at a time: "soleil" takes both from "repere", while "moitie" keeps
// its latitude 47.25 and borrows the longitude -1.5536.
TEST_F(LieuTest, NamedPointsFallBackOnTheReferencePoint) {
    write("lieux/nantes/lieu.json", R"({
        "repere": {"lon": -1.5536, "lat": 47.2},
        "depart": {"lon": -1.556, "lat": 47.2125},
        "soleil": {},
        "moitie": {"lat": 47.25},
        "eau": {"niveau_defaut": 2.5},
        "donnees_bis": 3
    })");
    Lieu::choisir("nantes", data / "lieux");
    EXPECT_EQ(Lieu::depart_gps(), glm::dvec2(-1.556, 47.2125));
    EXPECT_EQ(Lieu::point("soleil"), glm::dvec2(-1.5536, 47.2));
    EXPECT_EQ(Lieu::point("absent"), glm::dvec2(-1.5536, 47.2));
    EXPECT_EQ(Lieu::point("moitie"), glm::dvec2(-1.5536, 47.25));
    // No scale is written, so it is the cosine of the reference latitude: cos 47.2° is about
    // 0.6794.
    EXPECT_NEAR(Lieu::echelle_mercator(), 0.6794, 1e-4);
    EXPECT_EQ(Lieu::section("eau").value("niveau_defaut", 0.0), 2.5);
    EXPECT_TRUE(Lieu::section("donnees_bis").empty());
    EXPECT_TRUE(Lieu::section("absent").empty());

    // Here "repere" has a scale but no coordinates, which become 0. The written 0.5 wins over the
    // cosine of latitude 0, which would give 1.
    write("lieux/plat/lieu.json", R"({"repere": {"echelle_mercator": 0.5}, "depart": {"lon": 2}})");
    Lieu::choisir("plat", data / "lieux");
    EXPECT_EQ(Lieu::repere_gps(), glm::dvec2(0.0, 0.0));
    EXPECT_EQ(Lieu::depart_gps(), glm::dvec2(2.0, 0.0));
    EXPECT_EQ(Lieu::echelle_mercator(), 0.5);
}

// A point that is not a longitude and a latitude in degrees never reaches the world: the
// default place stands in when it is another usable one; otherwise the point takes the
// coordinates of "repere", and a bad "repere" the play zone's reference.
TEST_F(LieuTest, PointsThatAreNotDegreesAreNotUsed) {
    write("lieux/defaut.json", R"({"lieu": "nantes"})");
    write("lieux/nantes/lieu.json", R"({"nom": "Nantes", "repere": {"lon": -1.558, "lat": 47.213}})");
    write("lieux/texte/lieu.json", R"({"repere": {"lon": "-1,5", "lat": 47.2}, "depart": {"lon": 200}})");
    write("zone.json", R"({"tiles": {"min_x": 1, "min_y": 1, "max_x": 1, "max_y": 1},
                          "reference": {"lon": -1.56, "lat": 47.21}})");
    struct Case {
        const char* place;
        std::string text;           // "" for the file already written
        std::string id;             // the place in force afterwards
        glm::dvec2 repere;
        glm::dvec2 depart;
        std::string warning;        // "" when nothing may be logged
    };
    // One bad point gives up the whole place: "nord" has a sound "depart", yet its latitude of 91
    // sends both points to nantes. A missing coordinate is no fault, so "bon" takes longitude 2.0
    // from its "repere".
    const std::vector<Case> cases = {
        {"texte", "", "nantes", {-1.558, 47.213}, {-1.558, 47.213},
         "Lieu : points invalides dans « texte » (repere, depart), lieu par défaut « nantes »"},
        {"nord", R"({"repere": {"lon": 2.0, "lat": 91.0}, "depart": {"lon": 2.1, "lat": 48.0}})", "nantes",
         {-1.558, 47.213}, {-1.558, 47.213},
         "Lieu : points invalides dans « nord » (repere), lieu par défaut « nantes »"},
        {"bon", R"({"repere": {"lon": 2.0, "lat": 48.0, "echelle_mercator": 0.7}, "depart": {"lat": -85.0}})", "bon",
         {2.0, 48.0}, {2.0, -85.0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        if (!c.text.empty()) write(std::string("lieux/") + c.place + "/lieu.json", c.text);
        use_args({std::string("--lieu=") + c.place});
        Lieu::clear();
        logged.clear();
        EXPECT_EQ(Lieu::repere_gps(), c.repere);
        EXPECT_EQ(Lieu::depart_gps(), c.depart);
        EXPECT_EQ(Lieu::identifiant(), c.id);
        EXPECT_EQ(logged, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    }

    // The default place itself is damaged: its bad points fall back, "repere" on the zone's reference.
    write("lieux/nantes/lieu.json", R"({"repere": {"lon": "ouest", "lat": 47.2, "echelle_mercator": 0.68},
                                       "depart": {"lon": -1.5536, "lat": 47.2131}, "soleil": {"lat": "nord"}})");
    use_args({});
    Lieu::clear();
    logged.clear();
    // A bad "repere" is replaced as a pair: its sound latitude 47.2 goes with the bad longitude,
    // and 47.21 comes from zone.json.
    EXPECT_EQ(Lieu::repere_gps(), glm::dvec2(-1.56, 47.21));
    // The written scale outlives the replaced coordinates; the cosine of 47.21° would give about
    // 0.6793 instead.
    EXPECT_EQ(Lieu::echelle_mercator(), 0.68);
    EXPECT_EQ(Lieu::depart_gps(), glm::dvec2(-1.5536, 47.2131));
    EXPECT_EQ(Lieu::point("soleil"), glm::dvec2(-1.56, 47.21));
    EXPECT_EQ(Lieu::nom(), "nantes");
    EXPECT_EQ(logged, std::vector<std::string>{"Lieu : points invalides dans « nantes » (repere, soleil), le repère "
                                               "prend la référence de la zone de jeu"});
}

TEST_F(LieuTest, APlaceWithoutItsFileHasDefaultsOnly) {
    // choisir takes the id without asking for a place file, unlike --lieu, and the missing file is
    // not logged.
    Lieu::choisir("fantome", data / "lieux");
    EXPECT_TRUE(Lieu::description().empty());
    EXPECT_EQ(Lieu::nom(), "fantome");
    EXPECT_EQ(Lieu::repere_gps(), glm::dvec2(0.0, 0.0));
    EXPECT_EQ(Lieu::echelle_mercator(), 1.0);
    EXPECT_TRUE(Lieu::regles().empty());
    EXPECT_EQ(Lieu::chemin("bus/headways.json"), data / "lieux/fantome/donnees/bus/headways.json");
    EXPECT_TRUE(logged.empty());
}

TEST_F(LieuTest, DataRootStaysInsideTheDataFolder) {
    struct Case {
        std::string donnees;
        fs::path root;
        bool warns;
    };
    // Paths count from the data folder, and a leading "data/" means that folder itself, so
    // "data/partage" does not become data/data/partage. Empty text or a number gives the place's
    // own folder silently; a path leading outside gives it with a message.
    const std::vector<Case> cases = {
        {R"("lieux/nantes/autres")", data / "lieux/nantes/autres", false},
        {R"("data/partage")", data / "partage", false},
        {R"("")", data / "lieux/nantes/donnees", false},
        {"12", data / "lieux/nantes/donnees", false},
        {R"("../../etc")", data / "lieux/nantes/donnees", true},
        {R"("/etc")", data / "lieux/nantes/donnees", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.donnees);
        write("lieux/nantes/lieu.json", R"({"donnees": )" + c.donnees + "}");
        Lieu::choisir("nantes", data / "lieux");
        logged.clear();
        EXPECT_EQ(Lieu::racine(), c.root);
        EXPECT_EQ(!logged.empty(), c.warns);
    }
    EXPECT_EQ(Lieu::chemin("aviation/traffic.json"), data / "lieux/nantes/donnees/aviation/traffic.json");
    // From the root this leads to lieux/x, still inside the data folder, yet it is refused: chemin
    // is bound to the narrower root. Callers must check for the empty path.
    EXPECT_EQ(Lieu::chemin("../../x"), fs::path());
}

// Later sources win: a, then b, then "valeurs". Dictionaries merge key by key, so "n" keeps p from
// a and takes q and r from b; lists are replaced whole, so "l" is [9].
TEST_F(LieuTest, RulesMergeInheritedFilesThenThePlaceValues) {
    write("lieux/_regles/a.json", R"({"x": 1, "n": {"p": 1, "q": 1}, "l": [1, 2, 3]})");
    write("lieux/_regles/b.json", R"({"x": 2, "n": {"q": 2, "r": 2}, "l": [9]})");
    // The entries "absent", 7 and "../a" add nothing and log nothing, and the names around them
    // still apply in order.
    write("lieux/nantes/lieu.json", R"({"regles": {
        "herite": ["a", "absent", "b", 7, "../a"],
        "valeurs": {"y": 3, "transports": {"intervalle_min": {"bus": 12}}}}})");
    Lieu::choisir("nantes", data / "lieux");
    const Json expected = Json::parse(R"({"x": 2, "n": {"p": 1, "q": 2, "r": 2}, "l": [9], "y": 3,
        "transports": {"intervalle_min": {"bus": 12}}})");
    EXPECT_EQ(Lieu::regles(), expected);
    EXPECT_TRUE(logged.empty());

    struct Case {
        const char* path;
        Json want;
    };
    const std::vector<Case> cases = {
        {"transports.intervalle_min.bus", 12},
        {"transports.intervalle_min", Json::parse(R"({"bus": 12})")},
        {"x", 2},
        {"x.y.z", "défaut"},  // the second step reaches a number
        {"transports.absent.bus", "défaut"},
        {"", "défaut"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lieu::regle(c.path, "défaut"), c.want) << c.path;
    EXPECT_TRUE(Lieu::regle("absent").is_null());
}

TEST_F(LieuTest, FusionReplacesWhatIsNotTwoDictionaries) {
    const Json base = Json::parse(R"({"a": {"b": 1}, "c": {"d": 1}, "e": 1})");
    const Json over = Json::parse(R"({"a": 5, "c": {"f": [1]}, "e": {"g": 1}})");
    // Keys merge only where both sides hold a dictionary, as under "c"; otherwise the second
    // argument's value replaces the first's.
    EXPECT_EQ(Lieu::fusion(base, over), Json::parse(R"({"a": 5, "c": {"d": 1, "f": [1]}, "e": {"g": 1}})"));
    // At the top level it is the reverse: a second argument that is no dictionary leaves the base
    // unchanged.
    EXPECT_EQ(Lieu::fusion(base, Json::array()), base);
}

TEST_F(LieuTest, DamagedFilesReadAsEmptyAndSaySo) {
    const fs::path place = data / "lieux/nantes/lieu.json";
    const fs::path rule = data / "lieux/_regles/casse.json";
    // The last two texts are valid JSON but not dictionaries, and count as damaged all the same.
    for (const std::string text : {"{pas du json", "[1, 2]", "\"texte\""}) {
        SCOPED_TRACE(text);
        write("lieux/nantes/lieu.json", text);
        Lieu::choisir("nantes", data / "lieux");
        // The file is read at the first question, not by choisir, so its message comes after this.
        logged.clear();
        EXPECT_TRUE(Lieu::description().empty());
        EXPECT_EQ(logged, std::vector<std::string>{"Lieu : " + place.string() + " illisible"});
    }
    write("lieux/nantes/lieu.json", R"({"regles": {"herite": ["casse"], "valeurs": {"v": 1}}})");
    write("lieux/_regles/casse.json", "{");
    write("lieux/nantes/transports.json", "[]");
    Lieu::choisir("nantes", data / "lieux");
    logged.clear();
    EXPECT_EQ(Lieu::regles(), Json::parse(R"({"v": 1})"));
    EXPECT_TRUE(Lieu::liste("transports.json").empty());
    EXPECT_TRUE(Lieu::liste("absent.json").empty());
    EXPECT_TRUE(Lieu::liste("../lieu.json").empty());
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Lieu : " + rule.string() + " illisible",
                          "Lieu : " + (data / "lieux/nantes/transports.json").string() + " illisible"}));
}

TEST_F(LieuTest, FilesNestedTooDeeplyAreRefusedLikeDamagedOnes) {
    // 200 KB of nested arrays under "regles": merging a copy of it once overflowed the stack.
    const std::string deep = test_support::unpacked_reproducer("support/reproducers/deep_nesting.json.gz");
    const fs::path place = data / "lieux/nantes/lieu.json";
    const fs::path rule = data / "lieux/_regles/profond.json";
    const fs::path list = data / "lieux/nantes/liste.json";
    write("lieux/nantes/lieu.json", deep);
    Lieu::choisir("nantes", data / "lieux");
    EXPECT_TRUE(Lieu::description().empty());
    EXPECT_TRUE(Lieu::regles().empty());
    // Two questions but one message: regles does not read the refused file again.
    EXPECT_EQ(logged, std::vector<std::string>{"Lieu : " + place.string() + " illisible"});

    // As an inherited rule file and as a list file, beside a sound place file.
    write("lieux/nantes/lieu.json", R"({"regles": {"herite": ["profond"], "valeurs": {"v": 1}}})");
    write("lieux/_regles/profond.json", deep);
    write("lieux/nantes/liste.json", deep);
    Lieu::choisir("nantes", data / "lieux");
    logged.clear();
    EXPECT_EQ(Lieu::regles(), Json::parse(R"({"v": 1})"));
    EXPECT_TRUE(Lieu::liste("liste.json").empty());
    EXPECT_EQ(logged, (std::vector<std::string>{"Lieu : " + rule.string() + " illisible",
                                                "Lieu : " + list.string() + " illisible"}));
}

TEST_F(LieuTest, ListFilesAreReadOnceEvenByConcurrentWorkers) {
    write("lieux/nantes/lieu.json", "{}");
    write("lieux/nantes/transports.json", R"({"tram": {"arrets_centre": ["Commerce"]}})");
    Lieu::choisir("nantes", data / "lieux");
    // Sized before the threads start and never grown, so a worker can fill its own slot without a
    // lock.
    std::vector<const Json*> seen(8, nullptr);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < seen.size(); ++i) {
        workers.emplace_back([&seen, i] {
            // Keeps the address, not a copy: equal addresses prove one shared table, which equal
            // contents would not.
            seen[i] = &Lieu::liste("transports.json");
            (void)Lieu::regles();
        });
    }
    for (std::thread& t : workers) t.join();
    for (const Json* list : seen) EXPECT_EQ(list, seen.front());
    EXPECT_EQ((*seen.front())["tram"]["arrets_centre"][0], "Commerce");
    // Later changes to the file are not seen until the place is chosen again.
    write("lieux/nantes/transports.json", R"({"train": {}})");
    EXPECT_TRUE(Lieu::liste("transports.json").contains("tram"));
    // Choosing the same id again is enough to drop the lists already read.
    Lieu::choisir("nantes", data / "lieux");
    EXPECT_TRUE(Lieu::liste("transports.json").contains("train"));
}

}  // namespace
}  // namespace game
