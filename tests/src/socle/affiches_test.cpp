/*
 * Checks the choice of loading posters: which catalogue entries are usable, how they are filtered,
 * picked at random, matched to a place and ordered for a start, and how an image is placed on the
 * screen. The fixture builds a small catalogue with images and landmark files in a scratch folder,
 * and most tests query it through index(). What was read is kept per path, so the fixture calls
 * reload before and after each test. The loading order also depends on a state file, which carries
 * the last first poster from one start to the next.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/rng.h"
#include "engine/io/config_file.h"
#include "src/socle/affiches.h"
#include "tests/support/data_folder_fixture.h"

using namespace game;
using Json = engine::io::Json;

namespace {

// Three places along a line of latitude: Commerce, Bouffay further east, the Île further south.
constexpr const char* CATALOGUE = R"({
  "demarrage": "commerce",
  "affiches": [
    {"id": "commerce", "image": "affiches/commerce.png", "rendu": {}, "focus": [0.9, 0.5],
     "lieu": {"id": "place_commerce", "nom": "Place du Commerce", "lon": -1.5580, "lat": 47.2130},
     "ambiance": {"heure": "jour", "public": "tous"}},
    {"id": "bouffay", "image": "affiches/bouffay.png", "rendu": {},
     "lieu": {"id": "bouffay", "nom": "Le Bouffay", "origin": {"lon": -1.5530, "lat": 47.2150}},
     "ambiance": {"heure": "nuit", "public": "adulte"}},
    {"id": "ile", "image": "affiches/ile.png", "rendu": {}, "heure": "jour",
     "lieu": {"id": "ile", "nom": "Île de Nantes", "landmark": "grue_titan"},
     "ambiance": {"heure": "nuit"}},
    {"id": "sans_rendu", "image": "affiches/commerce.png", "lieu": {"nom": "Commerce"}},
    {"id": "sans_image", "image": "affiches/absente.png", "rendu": {}},
    {"id": "hors_dossier", "image": "../dehors.png", "rendu": {}}
  ]
})";

// Six entries are written but only three can be shown. The other three each lack one condition, so
// a test can tell which rule turned them away.
class AffichesTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // Empties what earlier tests made Affiches remember, so the files written below are really
        // read.
        Affiches::reload();
        // The catalogue's folder stands for the data folder; the test's own folder is outside it.
        cat = data / "cat";
        write("cat/affiches.json", CATALOGUE);
        // Two pixels by one with four channels need exactly the 8 bytes given here.
        engine::io::Image img{2, 1, 4, std::vector<uint8_t>(8, 200)};
        for (const char* name : {"commerce", "bouffay", "ile"}) {
            ASSERT_TRUE(engine::io::write_png(cat / "affiches" / (std::string(name) + ".png"), img, "test"));
        }
        // This image exists, so the entry hors_dossier is refused for pointing outside the
        // catalogue's folder and not for a missing file.
        ASSERT_TRUE(engine::io::write_png(data / "dehors.png", img, "test"));
        write("cat/landmarks/grue_titan.json", R"({"origin": {"lon": -1.5610, "lat": 47.2050}})");
        // A valid landmark file without coordinates, for the lookup that must find no place.
        write("cat/landmarks/sans_position.json", R"({"nom": "rien"})");
    }
    void TearDown() override {
        Affiches::reload();
        DataFolderTest::TearDown();
    }
    [[nodiscard]] std::filesystem::path index() const { return cat / "affiches.json"; }
    // Lies outside the catalogue's folder, so saving the state never touches the catalogue.
    [[nodiscard]] std::filesystem::path state() const { return data / "user" / "affiches.cfg"; }
    std::filesystem::path cat;  // the catalogue's folder

    // Keeps the order of the entries, which the tests on the loading order rely on. An entry
    // without an id gives an empty string.
    static std::vector<std::string> ids(const std::vector<Json>& entries) {
        std::vector<std::string> out;
        for (const Json& e : entries) out.push_back(e.value("id", ""));
        return out;
    }
};

TEST_F(AffichesTest, OnlyRenderedPostersWhoseImageIsInsideTheFolderAreAvailable) {
    // plans gives the catalogue as written, while disponibles keeps entries that have a rendu key
    // and whose image exists inside the folder.
    EXPECT_EQ(Affiches::plans(index()).size(), 6u);
    EXPECT_EQ(ids(Affiches::disponibles(index())), (std::vector<std::string>{"commerce", "bouffay", "ile"}));
    // The main poster is the one named by the catalogue's demarrage key.
    EXPECT_EQ(Affiches::principale(index()).value("id", ""), "commerce");
    // Lookup by id sees only the available posters, so an entry that is listed but not usable
    // gives an empty result.
    EXPECT_TRUE(Affiches::par_id("sans_rendu", index()).empty());
    EXPECT_TRUE(Affiches::par_id("hors_dossier", index()).empty());
}

TEST_F(AffichesTest, MissingOrUnreadableCatalogueGivesNoPosters) {
    // A missing catalogue is a normal case and logs nothing, unlike one that exists but cannot be
    // used.
    EXPECT_TRUE(Affiches::index(data / "absent.json").empty());
    EXPECT_TRUE(logged.empty());
    // Valid JSON, but a list where an object is needed, so it counts as unreadable.
    write("casse.json", "[1, 2]");
    EXPECT_TRUE(Affiches::disponibles(data / "casse.json").empty());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Affiches: index illisible " + (data / "casse.json").string());
    // Read once per path: a second look does not warn again.
    EXPECT_TRUE(Affiches::index(data / "casse.json").empty());
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(AffichesTest, FilterCases) {
    const Json entry = Json::parse(R"({"id": "a", "heure": "jour", "ambiance": {"heure": "nuit", "public": "adulte"}})");
    struct Case {
        const char* filter;
        bool accepted;
    } cases[] = {
        {R"({})", true},
        {R"({"heure": "jour"})", true},     // the entry's own key wins over its mood
        {R"({"heure": "nuit"})", false},
        {R"({"public": "adulte"})", true},  // read from the mood
        {R"({"public": ["tous", "adulte"]})", true},
        {R"({"public": ["tous", "enfant"]})", false},
        {R"({"meteo": "pluie"})", false},   // absent everywhere
        {R"({"heure": "jour", "public": "tous"})", false},
    };
    // All keys of a filter must match, and a list matches when one of its values does. An empty
    // filter accepts everything.
    for (const Case& c : cases) {
        EXPECT_EQ(Affiches::accepte(entry, Json::parse(c.filter)), c.accepted) << c.filter;
    }
}

TEST_F(AffichesTest, RandomPickFiltersAndAvoidsTheExcludedPoster) {
    // The fixed seed makes the draws the same in each run, so the set collected below does not
    // vary.
    engine::Rng rng(7);
    std::set<std::string> seen;
    // Sixty draws are ample to see both remaining posters, so the comparison proves that bouffay
    // is left out and that neither of the others is.
    for (int i = 0; i < 60; ++i) seen.insert(Affiches::au_hasard(Json::object(), "bouffay", &rng, index()).value("id", ""));
    EXPECT_EQ(seen, (std::set<std::string>{"commerce", "ile"}));
    // A pool of exactly the excluded poster still gives it.
    const Json adult = Json::parse(R"({"public": "adulte"})");
    EXPECT_EQ(Affiches::au_hasard(adult, "bouffay", &rng, index()).value("id", ""), "bouffay");
    // With no poster passing the filter the result is empty: the filter is not loosened to find
    // one.
    EXPECT_TRUE(Affiches::au_hasard(Json::parse(R"({"public": "enfant"})"), "", &rng, index()).empty());
}

TEST_F(AffichesTest, PosterOfAPlace) {
    struct Case {
        const char* lieu;
        const char* filter;
        const char* expected;
    } cases[] = {
        {R"("PLACE DU COMMERCE")", "{}", "commerce"},          // name, other letter case
        {R"("place_commerce")", "{}", "commerce"},             // place id
        {R"("ile")", "{}", "ile"},                             // poster id
        {R"("bouff")", "{}", "bouffay"},                       // part of a name
        {R"([-1.5545, 47.2145])", "{}", "bouffay"},            // between two places, nearer Bouffay
        {R"([-1.5570, 47.2133])", "{}", "commerce"},
        {R"({"origin": {"lon": -1.5612, "lat": 47.2049}})", "{}", "ile"},  // the landmark's place
        {R"("grue_titan")", "{}", "ile"},                      // a landmark file by name
        {R"([-1.5545, 47.2145])", R"({"heure": "jour"})", "commerce"},
        {R"("nulle part")", "{}", ""},
        {R"("sans_position")", "{}", ""},
        {R"({"landmark": "../affiches/commerce"})", "{}", ""},  // no path out of the landmarks folder
    };
    // A point gets the nearest poster among those the filter accepts. From (-1.5545, 47.2145)
    // Bouffay is about 126 m away and Commerce about 313 m, so Bouffay wins. Asking for daytime
    // removes it, and Commerce is next.
    for (const Case& c : cases) {
        const Json got = Affiches::pour_lieu(Json::parse(c.lieu), Json::parse(c.filter), index());
        EXPECT_EQ(got.value("id", ""), c.expected) << c.lieu << " " << c.filter;
    }
}

TEST_F(AffichesTest, LandmarkNamesArePlainNames) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc/passwd", "a..b", "x\ny"}) {
        EXPECT_FALSE(Affiches::is_plain_name(bad)) << bad;
        // The same names must give no position when used as a landmark, so the rule also holds
        // where a name would become a file path.
        EXPECT_FALSE(Affiches::coordonnees(Json(bad), cat).has_value()) << bad;
    }
    EXPECT_TRUE(Affiches::is_plain_name("grue_titan"));
}

TEST_F(AffichesTest, DistanceShrinksLongitudeByTheMeanLatitude) {
    // Points are longitude then latitude. One degree of latitude is 111320 m.
    EXPECT_NEAR(Affiches::distance_m({0, 0}, {0, 1}), 111320.0, 1e-6);
    // At 60 degrees the cosine is 0.5, so one degree of longitude is half as long: 55660 m.
    EXPECT_NEAR(Affiches::distance_m({0, 60}, {1, 60}), 55660.0, 1e-6);
}

TEST_F(AffichesTest, LoadingNeverOpensTwoStartsWithTheSamePoster) {
    engine::Rng rng(42);
    std::string previous;
    std::set<std::string> firsts;
    // Each turn plays one program start with the same state file. previous begins empty, so the
    // first start may open with any poster.
    for (int start = 0; start < 30; ++start) {
        const std::vector<Json> order = Affiches::ordre_chargement(&rng, state(), index());
        const std::vector<std::string> got = ids(order);
        // Must hold before got[0] is read below.
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), (std::set<std::string>{"commerce", "bouffay", "ile"}));
        EXPECT_NE(got[0], previous);
        engine::io::ConfigFile cfg;
        // The call itself stores the first poster's id, which the next start reads in order to
        // avoid it.
        ASSERT_TRUE(cfg.load(state()));
        EXPECT_EQ(cfg.get_text("chargement", "derniere", ""), got[0]);
        previous = got[0];
        firsts.insert(got[0]);
    }
    // All three posters open at some point, so avoiding the last one does not settle into two that
    // take turns.
    EXPECT_EQ(firsts.size(), 3u);
}

TEST_F(AffichesTest, OnePosterOpensEveryStartAndNoPosterLeavesTheStateAlone) {
    write("cat/une.json", R"({"affiches": [{"id": "seule", "image": "affiches/ile.png", "rendu": {}}]})");
    engine::Rng rng(1);
    for (int start = 0; start < 3; ++start) {
        // With a single poster there is nothing else to choose, so the rule against repeats gives
        // way and the list is not left empty.
        EXPECT_EQ(ids(Affiches::ordre_chargement(&rng, state(), cat / "une.json")), (std::vector<std::string>{"seule"}));
    }
    // The loop above wrote the state file. Removing it lets the last check show that an empty
    // catalogue does not create it again.
    std::filesystem::remove(state());
    EXPECT_TRUE(Affiches::ordre_chargement(&rng, state(), data / "absent.json").empty());
    EXPECT_FALSE(std::filesystem::exists(state()));
}

TEST_F(AffichesTest, CoverRectCases) {
    struct Case {
        glm::vec2 image, screen, focus, position, size;
    } cases[] = {
        {{2000, 1000}, {1000, 1000}, {0.9f, 0.5f}, {-1000, 0}, {2000, 1000}},  // x clamped from -1300
        {{2000, 1000}, {1000, 1000}, {0.5f, 0.5f}, {-500, 0}, {2000, 1000}},
        {{2000, 1000}, {1000, 1000}, {0.1f, 0.5f}, {0, 0}, {2000, 1000}},      // x clamped from 300
        {{1920, 1080}, {1280, 720}, {0.5f, 0.5f}, {0, 0}, {1280, 720}},
        {{1000, 1000}, {1920, 1080}, {0.5f, 0.2f}, {0, 0}, {1920, 1920}},      // y clamped from 156
        {{1000, 1000}, {1920, 1080}, {0.5f, 0.8f}, {0, -840}, {1920, 1920}},
    };
    // The image is scaled by the larger of the two screen ratios, so it covers the screen, then
    // moved to bring the focus to the middle without baring an edge. In the last row the size is
    // 1920 and y would be 540 - 0.8·1920 = -996; it stops at 1080 - 1920 = -840.
    for (const Case& c : cases) {
        const CoverRect r = Affiches::cover_rect(c.image, c.screen, c.focus);
        EXPECT_NEAR(r.position.x, c.position.x, 1e-3);
        EXPECT_NEAR(r.position.y, c.position.y, 1e-3);
        EXPECT_NEAR(r.size.x, c.size.x, 1e-3);
        EXPECT_NEAR(r.size.y, c.size.y, 1e-3);
    }
    EXPECT_EQ(Affiches::focus(Affiches::par_id("commerce", index())), glm::vec2(0.9f, 0.5f));
    // This entry has no focus key, so the middle of the image is used.
    EXPECT_EQ(Affiches::focus(Affiches::par_id("ile", index())), glm::vec2(0.5f, 0.5f));
}

}  // namespace
