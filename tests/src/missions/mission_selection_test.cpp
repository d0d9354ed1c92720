/*
 * Checks how missions are weighted and drawn, then how the engine offers them, lists the won ones
 * and unlocks others. The selection tests hand plain JSON to static functions and compare the
 * weights with products worked out by hand. The engine tests move the world's clock themselves and
 * read the seed and expiry kept in the progress record, which a new draw rewrites. The last test
 * loads its missions from written files and listens to the end signal to learn what a win
 * unlocked.
 */
#include "src/missions/moteur/mission_selection.h"

#include <set>

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "mission_fixture.h"

namespace game::missions {
namespace {

using testing::EngineFixture;

Json candidate(const std::string& id, const std::string& theme, double difficulty = 1.0) {
    return Json{{"id", id}, {"themes", {theme}}, {"difficulte", difficulty}};
}

TEST(MissionSelection, WeightsMultiplyTheirFactors) {
    // A mission with no history weighs 3.0; being recent and repeating the last theme together
    // apply 0.2 * 0.3, which gives 0.18. The distance of -1 brings no factor of its own.
    Json tired = candidate("M01", "livraison");
    const Json context{{"recentes", {"M01"}}, {"dernier_theme", "livraison"}, {"distance", -1.0}};
    EXPECT_NEAR(MissionSelection::weight(tired, context), 0.18, 1e-12);

    // At distance 1500 this conditional mission already weighs four times the base of 3.0; coming
    // down to 800 multiplies that by 1.5, from 12 to 18.
    Json rare = candidate("M02", "nuit");
    rare["conditions"] = Json::array({{{"fait", "heure"}, {"op", ">="}, {"valeur", 22}}});
    EXPECT_NEAR(MissionSelection::weight(rare, {{"distance", 800.0}}), 18.0, 1e-12);
    EXPECT_NEAR(MissionSelection::weight(rare, {{"distance", 1500.0}}), 12.0, 1e-12);

    // The level is the mean difficulty of the missions won at least once. B's two wins count once
    // and C, never won, is left out: (1 + 2) / 2 = 1.5.
    const Json history{{"A", {{"reussites", 1}}}, {"B", {{"reussites", 2}}}, {"C", {{"reussites", 0}}}};
    const Json index{{"A", {{"difficulte", 1}}}, {"B", {{"difficulte", 2}}}, {"C", {{"difficulte", 5}}}};
    const double level = MissionSelection::level(history, index);
    EXPECT_DOUBLE_EQ(level, 1.5);
    // The penalty of 0.3 depends on the gap to the level: 4.0 - 1.5 = 2.5 is penalised, while 3.5
    // - 1.5 = 2.0 is still accepted.
    EXPECT_NEAR(MissionSelection::weight(candidate("M03", "x", 4.0), {{"niveau", level}}), 3.0 * 0.3, 1e-12);
    EXPECT_NEAR(MissionSelection::weight(candidate("M03", "x", 3.5), {{"niveau", level}}), 3.0, 1e-12);
    EXPECT_EQ(MissionSelection::level(history, Json::object()), 0.0);

    Json floor = candidate("M04", "x");
    // Every reducing factor at once. A past win replaces the base of 3.0 by 0.5, and the product
    // 0.009 is returned as it is, without a lower bound.
    const Json heavy{{"historique", {{"M04", {{"reussites", 1}}}}}, {"recentes", {"M04"}}, {"dernier_theme", "x"},
                     {"niveau", 0.1}};
    floor["difficulte"] = 9;
    EXPECT_NEAR(MissionSelection::weight(floor, heavy), 0.5 * 0.2 * 0.3 * 0.3, 1e-12);
}

TEST(MissionSelection, EachPickPrefersANewThemeAndTheSameSeedDrawsTheSame) {
    const std::vector<Json> pool = {candidate("A1", "a"), candidate("A2", "a"), candidate("A3", "a"),
                                    candidate("B1", "b"), candidate("B2", "b")};
    std::set<std::string> firsts;
    for (int64_t seed = 1; seed <= 40; ++seed) {
        const std::vector<Json> picked = MissionSelection::pick(pool, Json::object(), 3, seed);
        ASSERT_EQ(picked.size(), 3U);
        EXPECT_NE(MissionSelection::main_theme(picked[0]), MissionSelection::main_theme(picked[1])) << seed;
        firsts.insert(picked[0]["id"].get<std::string>());
        EXPECT_EQ(MissionSelection::pick(pool, Json::object(), 3, seed), picked);
        // The draw must not depend on the order of the pool, so the same seed has to give the same
        // missions in the same order from the reversed list.
        std::vector<Json> reversed(pool.rbegin(), pool.rend());
        EXPECT_EQ(MissionSelection::pick(reversed, Json::object(), 3, seed), picked);
    }
    EXPECT_GE(firsts.size(), 4U);
    EXPECT_TRUE(MissionSelection::pick({}, Json::object(), 3, 1).empty());
    // Asking for more than the pool holds returns the whole pool once, with no repeats to fill the
    // count.
    EXPECT_EQ(MissionSelection::pick(pool, Json::object(), 9, 1).size(), 5U);
}

struct MissionEngineOffers : EngineFixture {
    MissionEngineOffers() {
        for (const char* id : {"M01", "M02", "M03", "M04", "M05"}) {
            Json def = mission(id, {"aller_a"});
            // The std::string makes this a comparison of text rather than of pointers: M01 and M02
            // get theme a, the other three theme b.
            def["themes"] = {std::string(id) < "M03" ? "a" : "b"};
            catalogue.add(def);
        }
    }
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        // Reading the featured list is what triggers a draw when the old one has run out, so
        // calling ids() can change the stored seed and expiry.
        for (const Json& p : engine->featured()) out.push_back(p["id"].get<std::string>());
        return out;
    }
};

TEST_F(MissionEngineOffers, FeaturedOffersHoldTwoGameHoursThenTheNextSeedDraws) {
    world.clock_hours = 100.0;
    const std::vector<std::string> first = ids();
    ASSERT_EQ(first.size(), 3U);
    EXPECT_EQ(engine->progress().offers["graine"], 1);
    EXPECT_EQ(engine->progress().offers["jusqu_a_h"], 102.0);
    world.clock_hours = 101.9;
    EXPECT_EQ(ids(), first);
    EXPECT_EQ(engine->progress().offers["graine"], 1);
    // The expiry itself is already too late: at 102.0 exactly the offers are drawn again and hold
    // until 104.0.
    world.clock_hours = 102.0;
    (void)ids();
    EXPECT_EQ(engine->progress().offers["graine"], 2);
    EXPECT_EQ(engine->progress().offers["jusqu_a_h"], 104.0);
    // Starting a featured mission makes the next call draw again.
    const std::string running = ids()[0];
    ASSERT_TRUE(engine->start(running));
    const std::vector<std::string> next = ids();
    EXPECT_EQ(engine->progress().offers["graine"], 3);
    EXPECT_EQ(std::count(next.begin(), next.end(), running), 0);
    // Without a clock the offers never expire by time.
    engine->abandon();
    world.clock_hours = -1.0;
    // Emptying the record forces a draw with the clock at -1; the expiry is still written as -1 +
    // 2 = 1.0.
    engine->progress().offers = Json::object();
    (void)ids();
    EXPECT_EQ(engine->progress().offers["jusqu_a_h"], 1.0);
    const Json held = engine->progress().offers;
    (void)ids();
    EXPECT_EQ(engine->progress().offers, held);
}

TEST_F(MissionEngineOffers, WonMissionsListTheirReturnDelay) {
    Json def = mission("M09", {"aller_a"});
    def["titre"] = "Le retour";
    def["repetable"] = {{"delai_h", 24}};
    catalogue.add(def);
    world.clock_hours = 1000.0;
    ASSERT_TRUE(engine->start("M09"));
    frames(1);
    world.clock_hours = 1001.0;
    ASSERT_TRUE(engine->start("M01"));
    frames(1);
    world.clock_hours = 1010.0;
    std::vector<Json> rows = engine->done_list();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]["id"], "M01");
    EXPECT_EQ(rows[0]["retour_h"], 0.0);
    // A delay of 0 has two meanings, so this flag is needed to tell a mission that cannot be
    // repeated from one that is ready again.
    EXPECT_EQ(rows[0]["repetable"], false);
    EXPECT_EQ(rows[1]["id"], "M09");
    EXPECT_EQ(rows[1]["titre"], "Le retour");
    // Clock hours are counted from the start of 1970: 1000 h is 41 days and 16 h, hence 11
    // February at 16:00.
    EXPECT_EQ(rows[1]["date"], "1970-02-11 16:00");
    // Won at 1000 with a delay of 24 h, the mission returns at 1024, which is 14 h after the
    // present 1010.
    EXPECT_DOUBLE_EQ(rows[1]["retour_h"].get<double>(), 14.0);
    world.clock_hours = 1024.0;
    EXPECT_EQ(engine->done_list()[1]["retour_h"], 0.0);
}

using MissionLibraryOffers = testing::LibraryFixture;

TEST_F(MissionLibraryOffers, WinningAMissionNamesTheMissionsItUnlocks) {
    write(testing::small_mission("M01"));
    Json next = testing::small_mission("M07");
    next["prerequis"] = {{"missions", {"M01"}}};
    write(next);
    MissionRegistry registry;
    registry.set("attendre", [] { return std::make_unique<testing::ScriptedObjective>(nullptr); });
    MissionEngine engine(registry, *library, &world);
    // M07 is in the library but stays out of the proposals until M01 is won.
    ASSERT_EQ(engine.proposals().size(), 1U);
    Json result;
    engine.mission_finished.connect([&result](const Json& r) { result = r; });
    ASSERT_TRUE(engine.start("M01"));
    engine.step(0.1);
    EXPECT_EQ(result["ok"], true);
    EXPECT_EQ(result["debloque"], Json({"Titre M07"}));
    EXPECT_EQ(result["euros"], 1000);
    EXPECT_EQ(world.paid, 1000);
}

}  // namespace
}  // namespace game::missions
