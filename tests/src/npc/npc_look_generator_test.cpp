// The look generator on the game's own diversite.json and on small files of its own: repeatable
// looks, night hours, tinted regions, season factors, the bike rule, dressing, and files with
// missing or ill-typed tables.

#include "src/npc/npc_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "src/npc/npc_population.h"
#include "tests/src/npc/npc_data_folder.h"

namespace game {
namespace {

// Sets the hour alone and leaves the other fields at their defaults, so the tests on the small
// file depend on nothing but the seed, the silhouette and the time of day.
LookContext at(double hour) {
    LookContext ctx;
    ctx.hour = hour;
    return ctx;
}

// The props are a sequence of name and colour pairs, not a map, hence the linear search; the same
// name could stand in it twice.
bool has_prop(const PedestrianProfile& p, std::string_view name) {
    return std::any_of(p.props.begin(), p.props.end(), [&](const auto& e) { return e.first == name; });
}

// Gives the colour of the first prop with that name. An absent prop gives -1 in all four
// components, which no real colour has, so a comparison with an expected colour fails instead of
// matching by chance.
glm::vec4 prop_colour(const PedestrianProfile& p, std::string_view name) {
    const auto it = std::find_if(p.props.begin(), p.props.end(), [&](const auto& e) { return e.first == name; });
    return it == p.props.end() ? glm::vec4(-1.0f) : it->second;
}

// Each test chooses its tables by writing diversite.json into the fixture's folder before the
// first look is made. A test that writes nothing runs with the file missing.
class Looks : public NpcDataFolder {
protected:
    // The game's own file in this folder.
    void game_file() {
        // The game's file is copied as text into the test's folder, so it is read by the same path
        // as the small tables.
        std::ifstream in(std::filesystem::path(BRUMALINE_DATA_DIR) / "npc" / "diversite.json");
        std::stringstream text;
        text << in.rdbuf();
        write("diversite.json", text.str());
    }
};

// One table per part; hats and bags always drawn; the night in the top's factors.
constexpr const char* SMALL = R"({
    "silhouettes": {"a": {"age": "adulte", "regions": ["haut", "bas"]},
                    "sanshaut": {"age": "adulte", "regions": ["bas"]},
                    "vieux": {"age": "senior", "regions": ["haut"]}},
    "palettes": {"haut": {"tshirt": ["#ff0000"], "manteau": ["#0000ff"]}, "bas": {"jean": ["#00ff00"]},
                 "chaussures": {"baskets": ["#ffffff"]}, "cheveux": {"brun": ["#332211"]},
                 "accessoires": ["#777777"], "sacs": ["#884422"], "velo": ["#00ffff"]},
    "haut": {"poids": {"tshirt": 1, "manteau": 1}, "nuit": {"tshirt": 0}},
    "bas": {"poids": {"jean": 1}},
    "chaussures": {"poids": {"baskets": 1}},
    "cheveux": {"poids": {"brun": 1}},
    "morphologie": {"taille": {"poids": {"m": 1}, "facteurs": {"m": [0.9, 1.1]}},
                    "carrure": {"poids": {"m": 1}, "facteurs": {"m": [1.0, 1.0]}}},
    "tete": {"poids": {"capuche": 1}},
    "echarpe": 0.0,
    "sacs": {"poids": {"cabas": 1}},
    "velo_main": {"part": 1.0, "pluie": 1.0, "heures": [7, 21]}
})";

// Whole records are compared, so a draw that depended on anything but the three arguments would
// show. The silhouette from the game's file has four tinted regions and its own age.
TEST_F(Looks, TheSameSeedSilhouetteAndContextGiveTheSameLook) {
    game_file();
    const LookContext ctx{9.0, true, "bouffay", NpcLook::season_mix(20, 9.0)};
    int differ = 0;
    for (uint64_t seed = 1; seed < 60; ++seed) {
        const LookRecord a = NpcLook::make(seed, "etudiante", ctx);
        EXPECT_EQ(a, NpcLook::make(seed, "etudiante", ctx));
        EXPECT_EQ(a.tints.size(), 4u);
        EXPECT_EQ(a.seed, seed);
        EXPECT_EQ(a.age, "jeune");
        // Compares seeds 1 to 59 with seeds 1001 to 1059. Two seeds may well draw the same
        // categories, so the test asks for more than 40 differing pairs out of 59 and not for all
        // of them.
        differ += NpcLook::signature(a) != NpcLook::signature(NpcLook::make(seed + 1000, "etudiante", ctx));
        for (const auto& [region, c] : a.tints) EXPECT_EQ(c.a, 1.0f) << region;
        // Stops here if a size is missing, because the next lines read through both optionals.
        ASSERT_TRUE(a.height && a.width);
        EXPECT_GT(*a.height, 0.9);
        EXPECT_LT(*a.height, 1.1);
    }
    EXPECT_GT(differ, 40) << "different seeds give different looks";
}

// The start of the night is included and its end is not: 17.5 and 7.4 are night, 7.5 is already
// day.
TEST_F(Looks, NightRunsFromHalfPastFiveToHalfPastSeven) {
    write("diversite.json", SMALL);
    struct Case {
        double hour;
        bool night;
    };
    for (const Case c : {Case{17.5, true}, Case{7.4, true}, Case{7.5, false}, Case{17.4, false}}) {
        for (uint64_t seed = 0; seed < 30; ++seed) {
            // At night the tee-shirt's weight is 1 × 0 = 0 and the coat's stays 1, so the coat is
            // the only top left to draw, whatever the seed.
            const std::string_view top = NpcLook::make(seed, "a", at(c.hour)).category("haut");
            if (c.night) {
                EXPECT_EQ(top, "manteau") << c.hour;   // no tee-shirt at night
            }
        }
    }
    // At noon both tops weigh 1, so about 30 tee-shirts in 60 looks are to be expected; the bound
    // of 10 leaves a wide margin. The seeds are fixed, so the count is the same on each run.
    int tee = 0;
    for (uint64_t seed = 0; seed < 60; ++seed) tee += NpcLook::make(seed, "a", at(12.0)).category("haut") == "tshirt";
    EXPECT_GT(tee, 10);
}

TEST_F(Looks, OnlyTheSilhouettesRegionsAreTintedButEveryRegionHasACategory) {
    write("diversite.json", SMALL);
    const LookRecord look = NpcLook::make(7, "a", at(12.0));
    // Silhouette "a" lists two regions, hence two tints. The categories come from the weight
    // tables instead, and the small file has one for each of the four regions.
    EXPECT_EQ(look.tints.size(), 2u);
    EXPECT_TRUE(look.tint("haut") && look.tint("bas"));
    EXPECT_FALSE(look.tint("cheveux"));
    for (const std::string_view r : NpcLook::REGIONS) EXPECT_FALSE(look.category(r).empty()) << r;
    // The colour is the palette's, times a factor within 4 %.
    EXPECT_GE(look.tint("bas")->g, 0.96f);
    // The trousers' palette holds pure green: the factor takes its green of 1 down to 0.96 at the
    // lowest, while its red stays 0 whatever the factor.
    EXPECT_LE(look.tint("bas")->r, 1e-6f);
    // A silhouette absent from the file still gets its weighted draws, such as the hood, but it
    // has no region to tint and counts as an adult.
    const LookRecord unknown = NpcLook::make(7, "inconnue", at(12.0));
    EXPECT_TRUE(unknown.tints.empty());
    EXPECT_EQ(unknown.age, "adulte");
    EXPECT_EQ(unknown.headwear, "capuche");
    // Eighteen characters are the silhouette (8), a bar, the headwear (7), a bar and the first
    // letter of the field after it.
    EXPECT_EQ(NpcLook::signature(unknown).substr(0, 18), "inconnue|capuche|c");
}

// The hood is the only headwear with a weight in the small file, so each look here wears one.
// Dressing takes off the headphones and the hat the profile came with, since the hood covers the
// same place.
TEST_F(Looks, AHoodTakesTheTopsColourOrDarkGreyWithoutATintedTop) {
    write("diversite.json", SMALL);
    PedestrianProfile p;
    p.behaviour = "marche";
    p.props = {{"casque", glm::vec4(1.0f)}, {"bonnet", glm::vec4(1.0f)}};
    // This silhouette tints the trousers alone, so the hood finds no top colour to copy and falls
    // back to the fixed dark grey.
    const LookRecord no_top = NpcLook::make(3, "sanshaut", at(12.0));
    const PedestrianProfile a = NpcLook::dress(p, no_top);
    const glm::vec4 grey = *NpcPopulation::parse_colour("#2a2a2e");
    EXPECT_EQ(prop_colour(a, "capuche"), grey);
    EXPECT_FALSE(has_prop(a, "casque"));
    EXPECT_FALSE(has_prop(a, "bonnet"));
    const LookRecord top = NpcLook::make(3, "a", at(12.0));
    EXPECT_EQ(prop_colour(NpcLook::dress(p, top), "capuche"), *top.tint("haut"));
}

TEST_F(Looks, ADogWalkerNeverGetsABikeOrAShoppingBag) {
    write("diversite.json", SMALL);
    const LookRecord look = NpcLook::make(11, "a", at(12.0));
    // First makes sure that the look does call for a bike and a shopping bag. Without this, their
    // absence from the dressed dog walker would prove nothing.
    ASSERT_TRUE(look.bike);
    ASSERT_EQ(look.bag, "cabas");
    PedestrianProfile dog;
    dog.behaviour = "chien";
    dog.umbrella = true;
    dog.props = {{"chien", glm::vec4(1.0f)}, {"laisse", glm::vec4(1.0f)}};
    const PedestrianProfile d = NpcLook::dress(dog, look);
    EXPECT_EQ(*d.behaviour, "chien");
    EXPECT_FALSE(has_prop(d, "velo"));
    EXPECT_FALSE(has_prop(d, "cabas"));
    EXPECT_TRUE(d.umbrella);
    // The same look on a plain walker: the bike is taken, the behaviour becomes "velo", and the
    // phone, the shopping bag and the umbrella are dropped.
    PedestrianProfile walk;
    walk.behaviour = "marche";
    walk.umbrella = true;
    walk.props = {{"telephone", glm::vec4(1.0f)}};
    const PedestrianProfile w = NpcLook::dress(walk, look);
    EXPECT_EQ(*w.behaviour, "velo");
    EXPECT_TRUE(has_prop(w, "velo"));
    EXPECT_FALSE(has_prop(w, "telephone"));
    EXPECT_FALSE(has_prop(w, "cabas"));
    EXPECT_FALSE(w.umbrella);
    // Dressing also stores the look in the profile it returns, so the body can be tinted from the
    // profile later.
    ASSERT_TRUE(w.look);
    EXPECT_EQ(*w.look, look);
}

// The share of bikes is 1.0 in the small file, so the hour and the age alone decide here. The
// hours [7, 21] include 7 and exclude 21: 20.9 passes, 21.0 and 6.9 do not. A senior gets none
// even at noon.
TEST_F(Looks, TheBikeKeepsToItsHoursAndAges) {
    write("diversite.json", SMALL);
    for (uint64_t seed = 0; seed < 20; ++seed) {
        EXPECT_TRUE(NpcLook::make(seed, "a", at(20.9)).bike);
        EXPECT_FALSE(NpcLook::make(seed, "a", at(21.0)).bike);
        EXPECT_FALSE(NpcLook::make(seed, "a", at(6.9)).bike);
        EXPECT_FALSE(NpcLook::make(seed, "vieux", at(12.0)).bike);
    }
}

TEST_F(Looks, AScarfAlreadyCarriedKeepsItsOwnColour) {
    game_file();
    PedestrianProfile p;
    p.props = {{"echarpe", glm::vec4(0.1f, 0.2f, 0.3f, 1.0f)}};
    // A scarf is a matter of chance even in a winter mix, so the loop looks for the first seed
    // that draws one, checks that look and ends the test. Running through all 200 seeds is a
    // failure, so the test cannot pass with nothing checked.
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const LookRecord look = NpcLook::make(seed, "cadre", {12.0, false, "", NpcLook::season_mix(20, 8.0)});
        if (!look.scarf) continue;
        const PedestrianProfile d = NpcLook::dress(p, look);
        // Dressing must neither add a second scarf beside the carried one nor recolour it.
        EXPECT_EQ(std::count_if(d.props.begin(), d.props.end(), [](const auto& e) { return e.first == "echarpe"; }), 1);
        EXPECT_EQ(prop_colour(d, "echarpe"), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
        return;
    }
    FAIL() << "no scarf in 200 winter looks";
}

TEST_F(Looks, SeasonFactorsAreOneAtTheReferenceMixAndWithoutAMix) {
    game_file();
    // The factors are relative to this mix, whose shares add up to 1: with it the weights in the
    // file hold as written. An empty mix gives an empty table and a scarf factor of 1, which also
    // changes nothing.
    const SeasonMix reference = {{"hiver", 0.45}, {"mi_saison", 0.45}, {"ete", 0.1}};
    for (const auto& [name, f] : NpcLook::season_factor("haut", reference)) EXPECT_NEAR(f, 1.0, 1e-9) << name;
    EXPECT_NEAR(NpcLook::season_scarf_factor(reference), 1.0, 1e-9);
    EXPECT_TRUE(NpcLook::season_factor("haut", {}).empty());
    EXPECT_DOUBLE_EQ(NpcLook::season_scarf_factor({}), 1.0);
    // Winter alone, against its 0.45 share in the reference, must make coats more likely than the
    // file's plain weight.
    const LookFactors winter = NpcLook::season_factor("haut", {{"hiver", 1.0}});
    const auto coat = std::find_if(winter.begin(), winter.end(), [](const auto& e) { return e.first == "manteau"; });
    ASSERT_NE(coat, winter.end());
    EXPECT_GT(coat->second, 1.0);
}

// Nothing is written to the folder, so the table file is missing for all 30 calls, yet a single
// line may be logged.
TEST_F(Looks, AMissingFileGivesNeutralLooksAndIsLoggedOnce) {
    std::vector<std::string> lines;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    for (int k = 0; k < 30; ++k) {
        const LookRecord look = NpcLook::make(5, "a", at(12.0));
        EXPECT_TRUE(look.tints.empty());
        EXPECT_EQ(look.height, 1.0);
        EXPECT_EQ(look.headwear, "");
    }
    // The sink holds a reference to the local list, so it is removed before the first ASSERT,
    // which could leave the function and destroy the list.
    engine::log::clear_sink();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NpcLook : "), std::string::npos);
    EXPECT_NE(lines[0].find("diversite.json introuvable"), std::string::npos);
}

// Each table here is spoilt in its own way, and the damage must stay within its own part: the bag,
// whose table is sound, is still drawn.
TEST_F(Looks, AMissingTableOrPaletteLeavesOnlyItsPartNeutral) {
    std::vector<std::string> lines;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    write("diversite.json", R"({
        "silhouettes": {"a": {"regions": ["haut", "bas"]}},
        "palettes": {"haut": {"tshirt": ["rouge"]}, "bas": {"jean": ["#00ff00"]}, "accessoires": ["#777777"]},
        "haut": {"poids": {"tshirt": 1}},
        "bas": {"poids": {"jean": 1, "jupe": 1}},
        "tete": {"nuit": {"bonnet": 2}},
        "morphologie": {"taille": {"poids": {"m": 1}, "facteurs": {"m": [1.2, 1.2]}}, "carrure": {"poids": {"m": 1}, "facteurs": {"m": "large"}}},
        "sacs": {"poids": {"cabas": 1}},
        "echarpe": "souvent"
    })");
    for (uint64_t seed = 0; seed < 40; ++seed) {
        const LookRecord look = NpcLook::make(seed, "a", at(12.0));
        EXPECT_FALSE(look.tint("haut")) << "the top's only colour is not a colour";
        EXPECT_EQ(look.category("haut"), "tshirt");
        // Jean and skirt weigh the same, so both turn up over the seeds. The skirt has a weight
        // but no palette: it is still drawn, without a tint.
        if (look.category("bas") == "jean") {
            EXPECT_TRUE(look.tint("bas"));
        }
        if (look.category("bas") == "jupe") {
            EXPECT_FALSE(look.tint("bas"));
        }
        EXPECT_EQ(look.category("chaussures"), "");
        // The headwear table has night factors but no weights, so there is nothing to draw from.
        EXPECT_EQ(look.headwear, "");
        EXPECT_EQ(look.bag, "cabas");
        // A range of [1.2, 1.2] leaves one possible height, while a word in place of the range
        // gives the neutral width of 1.
        EXPECT_DOUBLE_EQ(*look.height, 1.2);
        EXPECT_DOUBLE_EQ(*look.width, 1.0);
        EXPECT_FALSE(look.scarf);
    }
    engine::log::clear_sink();
    // One line for the whole file, naming it and every spoilt key.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("NpcLook : npc/diversite.json : ")) << lines[0];
    for (const std::string_view key : {"« palettes/haut/tshirt »", "« palettes/bas/jupe »", "« chaussures »", "« tete »",
                                       "« echarpe »", "« morphologie/carrure/facteurs/m »"}) {
        EXPECT_NE(lines[0].find(key), std::string::npos) << key;
    }
}

TEST_F(Looks, AFileSpoiltThroughoutIsToldInOneBoundedLine) {
    std::vector<std::string> lines;
    engine::log::set_sink([&](engine::log::Level, bool, std::string_view line) { lines.emplace_back(line); });
    std::string weights;
    // Each of the 200 weights is a list instead of a number, so each key is a fault of its own.
    for (int k = 0; k < 200; ++k) weights += (k ? ", " : "") + std::string("\"c") + std::to_string(k) + "\": [1]";
    write("diversite.json", R"({"palettes": "toutes", "haut": {"poids": {)" + weights + "}}}");
    for (int k = 0; k < 5; ++k) (void)NpcLook::make(3, "a", at(12.0));
    engine::log::clear_sink();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("« palettes » (absentes)"), std::string::npos) << lines[0];
    // The line names some keys and counts the rest. Listing all 200, at about 15 characters each
    // such as haut/poids/c199, would take nearly 3000 characters, well over the limit checked
    // below.
    EXPECT_NE(lines[0].find(" autres"), std::string::npos) << lines[0];
    EXPECT_LT(lines[0].size(), 2000u);
}

// The folder, the extension and the "pnj_" prefix are taken off where present; a name with none of
// them comes back unchanged.
TEST_F(Looks, TheSilhouetteIsTheSceneFileNameWithoutItsPrefix) {
    EXPECT_EQ(NpcLook::silhouette_of("scenes/npcs/pnj_etudiante"), "etudiante");
    EXPECT_EQ(NpcLook::silhouette_of("scenes/npcs/pnj_cadre.glb"), "cadre");
    EXPECT_EQ(NpcLook::silhouette_of("autre"), "autre");
}

}  // namespace
}  // namespace game
