/*
 * Pins down how conditions on facts are judged, how a run reads its definition and how loosely
 * typed Json values become numbers, lists and objects. The condition tests hand met a list of
 * conditions and an object of facts, with a rank function where profiles are compared. The run
 * tests build a MissionRun straight from a definition, with no service or tree. Throughout, a
 * value that is absent or of the wrong type leads to a fallback or to a condition that fails, not
 * to an exception.
 */
#include "src/missions/moteur/mission_conditions.h"

#include <limits>

#include <gtest/gtest.h>

#include "mission_fixture.h"
#include "src/missions/moteur/mission_run.h"

namespace game::missions {
namespace {

// One condition, the facts it is judged on and the expected verdict; "what" names the case when it
// fails.
struct ConditionCase {
    const char* what;
    Json condition;
    Json facts;
    bool holds;
};

TEST(MissionConditions, EachOperatorAgainstItsFact) {
    // Won missions are the keys of an object. An id missing from it is a known "not won", so !=
    // holds, whereas a fact that is missing altogether fails even with !=, as the "choix" case
    // shows.
    const Json won = Json{{"faite", Json{{"M01", true}}}};
    const Json nothing_won = Json{{"faite", Json::object()}};
    // Without "op" the test is for equality. Texts have no order, so "<" on the weather acts as
    // equality, and on "faite" it holds either way. Numbers are equal within a small tolerance:
    // 0.300001 passes for 0.3 and 0.31 does not.
    const ConditionCase cases[] = {
        {"argent >= 500 at 500", {{"fait", "argent"}, {"op", ">="}, {"valeur", 500}}, {{"argent", 500}}, true},
        {"argent >= 500 at 499", {{"fait", "argent"}, {"op", ">="}, {"valeur", 500}}, {{"argent", 499}}, false},
        {"faite holds M01", {{"fait", "faite"}, {"valeur", "M01"}}, won, true},
        {"faite lacks M01", {{"fait", "faite"}, {"valeur", "M01"}}, nothing_won, false},
        {"faite != M01 when lacking", {{"fait", "faite"}, {"op", "!="}, {"valeur", "M01"}}, nothing_won, true},
        {"faite < holds whatever", {{"fait", "faite"}, {"op", "<"}, {"valeur", "M01"}}, won, true},
        {"faite < holds on empty", {{"fait", "faite"}, {"op", "<"}, {"valeur", "M01"}}, nothing_won, true},
        {"meteo < rain in rain", {{"fait", "meteo"}, {"op", "<"}, {"valeur", "rain"}}, {{"meteo", "rain"}}, true},
        {"meteo < rain when clear", {{"fait", "meteo"}, {"op", "<"}, {"valeur", "rain"}}, {{"meteo", "clear"}}, false},
        {"meteo != rain when clear", {{"fait", "meteo"}, {"op", "!="}, {"valeur", "rain"}}, {{"meteo", "clear"}}, true},
        {"heure without clock", {{"fait", "heure"}, {"op", ">="}, {"valeur", 0}}, {{"profil", "adulte"}}, false},
        {"unwritten choix with !=", {{"fait", "choix"}, {"op", "!="}, {"valeur", "oui"}}, Json::object(), false},
        {"0.300001 == 0.3", {{"fait", "x"}, {"valeur", 0.3}}, {{"x", 0.300001}}, true},
        {"0.31 == 0.3", {{"fait", "x"}, {"valeur", 0.3}}, {{"x", 0.31}}, false},
        {"0.31 != 0.3", {{"fait", "x"}, {"op", "!="}, {"valeur", 0.3}}, {{"x", 0.31}}, true},
        {"valeur defaults to 0", {{"fait", "x"}}, {{"x", 0}}, true},
        {"boolean counts 1", {{"fait", "x"}, {"op", ">"}, {"valeur", 0}}, {{"x", true}}, true},
        {"unknown operator", {{"fait", "x"}, {"op", "~"}, {"valeur", 1}}, {{"x", 1}}, false},
        {"wrong-typed op reads ==", {{"fait", "x"}, {"op", 3}, {"valeur", 1}}, {{"x", 1}}, true},
        {"text against number", {{"fait", "x"}, {"op", ">="}, {"valeur", 1}}, {{"x", "1"}}, false},
    };
    for (const ConditionCase& c : cases) {
        // met takes a list, so each condition is wrapped in a list of its own.
        EXPECT_EQ(MissionConditions::met(Json::array({c.condition}), c.facts), c.holds) << c.what;
    }
}

TEST(MissionConditions, ProfileComparesByRank) {
    MissionWorld world;
    // Turns a tone into its place in the order, so that "adulte" can be at least "tout_public".
    // The lambda refers to the local world, which must live as long as it is used.
    const MissionConditions::Rank rank = [&](std::string_view tone) { return world.profile_rank(tone); };
    const Json at_least = Json::array({{{"fait", "profil"}, {"op", ">="}, {"valeur", "tout_public"}}});
    EXPECT_TRUE(MissionConditions::met(at_least, {{"profil", "tout_public"}}, rank));
    EXPECT_TRUE(MissionConditions::met(at_least, {{"profil", "adulte"}}, rank));
    EXPECT_FALSE(MissionConditions::met(at_least, {{"profil", "enfant"}}, rank));
    // Without ranks the texts only compare equal.
    EXPECT_FALSE(MissionConditions::met(at_least, {{"profil", "adulte"}}));
}

TEST(MissionConditions, ListsHoldOnlyWhenEveryConditionDoes) {
    const Json facts{{"a", 1}, {"b", 2}};
    // An empty list holds: a mission without conditions is open.
    EXPECT_TRUE(MissionConditions::met(Json::array(), facts));
    EXPECT_TRUE(MissionConditions::met(Json::array({{{"fait", "a"}, {"valeur", 1}}, {{"fait", "b"}, {"valeur", 2}}}), facts));
    EXPECT_FALSE(MissionConditions::met(Json::array({{{"fait", "a"}, {"valeur", 1}}, {{"fait", "b"}, {"valeur", 3}}}), facts));
    // An entry that is not an object counts as a condition that fails, not as one to skip.
    EXPECT_FALSE(MissionConditions::met(Json::array({"not a condition"}), facts));
}

TEST(MissionRun, DrawnWordsFillTheirSlots) {
    // The word has no adult form, so the adult run takes the nearest lower tone, "Lou", while the
    // child run has its own, "Loulou". A slot with no drawn word, such as {lieu}, stays in the
    // text as written.
    const Json def{{"id", "M"}, {"_mots", {{"prenom", {{"enfant", "Loulou"}, {"tout_public", "Lou"}}}}}};
    const MissionRun run(def, "adulte");
    EXPECT_EQ(run.text("Rejoins {prenom} près de {lieu}"), "Rejoins Lou près de {lieu}");
    const MissionRun child(def, "enfant");
    EXPECT_EQ(child.text("{prenom}{prenom}"), "LoulouLoulou");
    EXPECT_EQ(run.text(Json{{"enfant", "petit"}}), "petit");  // a missing tone falls back lower
}

TEST(MissionRun, CheckpointsAndStepLookups) {
    const Json def{{"id", "M"},
                   {"etapes", {{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}}},
                   {"points_de_reprise", {"c", "a", "c"}},
                   {"acteurs", {{{"role", "ami"}, {"nom", "Lou"}}, {{"role", "passant"}}}}};
    const MissionRun run(def);
    // The three names come back as step positions, sorted and without repeats: c, a, c gives 2, 0,
    // 2 and then 0, 2.
    EXPECT_EQ(run.checkpoint_indices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(run.step_index_of("b"), 1);
    EXPECT_EQ(run.step_index_of("z"), -1);
    EXPECT_EQ(run.actor_name("ami"), "Lou");
    // An actor without a name is called by its role, and a mission without a title by its id.
    EXPECT_EQ(run.actor_name("passant"), "passant");
    EXPECT_EQ(run.title(), "M");
}

TEST(MissionRun, WrongTypedKeysCountAsAbsent) {
    // Each key here has a value of the wrong kind: a text for the steps, a number for the places,
    // an object for the actors.
    const MissionRun run(Json{{"id", "M"}, {"etapes", "a"}, {"lieux", 3}, {"acteurs", {{"role", "x"}}}});
    EXPECT_TRUE(run.steps().empty());
    EXPECT_TRUE(run.aliases().empty());
    EXPECT_TRUE(run.actor_def("role").empty());
    // Without usable checkpoints the start of the mission is the one place to resume from.
    EXPECT_EQ(run.checkpoint_indices(), (std::vector<int>{0}));
}

}  // namespace
}  // namespace game::missions

namespace game::missions {
namespace {

TEST(MissionValues, RealsClampedBeforeBecomingWholeNumbers) {
    // Decimals are cut towards zero, so -2.9 gives -2. 1e300 stops at 2^63 - 1024, the largest
    // double that still fits, because 2^63 itself would overflow the conversion. An unsigned
    // integer too large stops at the exact maximum. Texts and booleans are not numbers and give
    // the fallback, 7.
    const std::pair<Json, int64_t> cases[] = {
        {2.9, 2}, {-2.9, -2}, {1.0e300, 9223372036854774784LL}, {-1.0e300, std::numeric_limits<int64_t>::min()},
        {Json(18446744073709551615ULL), std::numeric_limits<int64_t>::max()}, {Json("3"), 7}, {Json(true), 7}};
    for (const auto& c : cases) EXPECT_EQ(whole_from(c.first, 7), c.second) << c.first.dump();
    // A key that is there but null gives the fallback, just as a missing key would.
    EXPECT_EQ(whole_of(Json{{"n", nullptr}}, "n", 4), 4);
    EXPECT_EQ(real_of(Json{{"n", "1"}}, "n", 4.0), 4.0);
    EXPECT_TRUE(list_of(Json{{"l", Json::object()}}, "l").empty());
    EXPECT_TRUE(dict_of(Json::array(), "d").empty());
}

}  // namespace
}  // namespace game::missions
