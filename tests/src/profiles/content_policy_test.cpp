/*
 * Checks which audience kind a run gets and what each kind permits. A policy takes its kind from
 * the command line when built, then from the type of the profile it is given, and set_kind
 * overrides both. Calls made on an object answer for its current kind, while the static ones take
 * the kind as an argument and need no object. The save path cases also need the scratch folders of
 * the shared fixture, because the path depends on the user folder as well as on the profile.
 */
#include "src/profiles/content_policy.h"
#include "src/profiles/save_game.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_tree.h"
#include "profiles_fixture.h"
#include "tests/support/log_lines.h"

namespace game {
namespace {

using engine::io::Json;
using Args = std::vector<std::string>;

TEST(ContentPolicyForcedKind, FirstUsableProfilOptionWins) {
    struct Case {
        Args args;
        std::string expected;
    };
    // An unusable value is skipped and does not end the search: after "inconnu" the scan goes on
    // to "enfant". Once a usable value is found, later ones do not count, so "tout_public" wins
    // over the "adulte" behind it. "polar" is read as "adulte", and only the exact form
    // --profil=value in lower case is understood.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--scenario=essai", "--profil=polar"}, "adulte"},
        {{"--capture=bouffay", "--profil=adulte"}, "adulte"},
        // Outside automated runs the adult audience is not forced (it needs the parental
        // code); a lower one still is.
        {{"--profil=adulte"}, ""},
        {{"--profil=polar"}, ""},
        {{"--profil=inconnu", "--profil=enfant"}, "enfant"},
        {{"--profil=tout_public", "--profil=adulte"}, "tout_public"},
        {{"--profil="}, ""},
        {{"--profil", "--profile=adulte", "--profil=ADULTE"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentPolicy::forced_kind(engine::os::UserArgs(c.args)), c.expected)
            << (c.args.empty() ? "" : c.args.back());
    }
    // Built after the table, whose own refused adult cases must not add to the count of exactly
    // one below.
    test_support::LogLines log;
    (void)ContentPolicy::forced_kind(engine::os::UserArgs(Args{"--profil=adulte"}));
    EXPECT_EQ(log.count("ContentPolicy : --profil=adulte ignoré hors des essais (code parental)"), 1);
}

TEST(ContentPolicyProfile, ForcedKindOutlivesProfilesButNotSetKind) {
    // The --scenario option is what lets "adulte" be forced here; alone, --profil=adulte would be
    // ignored.
    ContentPolicy policy(engine::os::UserArgs(Args{"--scenario=essai", "--profil=adulte"}));
    EXPECT_EQ(policy.kind(), "adulte");
    // Holds one entry per emission, so its size counts the signals and its entries show what each
    // one carried.
    std::vector<Json> heard;
    policy.profile_changed.connect([&](const Json& p) { heard.push_back(p); });

    const Json child{{"id", "lea"}, {"prenom", "Léa"}, {"type", "enfant"}, {"cree", ""}};
    policy.set_profile(child);
    // The child profile is stored, but its type does not lower the kind forced by the command
    // line.
    EXPECT_EQ(policy.kind(), "adulte");
    EXPECT_EQ(policy.profile(), child);

    // Scenarios set the kind even over the command line, and the profile stays.
    policy.set_kind("enfant");
    EXPECT_EQ(policy.kind(), "enfant");
    // An unknown kind does not leave "enfant" in place: it falls back to "tout_public".
    policy.set_kind("n'importe");
    EXPECT_EQ(policy.kind(), "tout_public");
    // One signal from set_profile and one from each set_kind; the last carries the stored profile
    // although only the kind changed.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2], child);
}

TEST(ContentPolicyProfile, KindFollowsTheProfileType) {
    ContentPolicy policy(engine::os::UserArgs(Args{}));
    EXPECT_EQ(policy.kind(), "tout_public");
    EXPECT_TRUE(policy.profile().empty());
    policy.set_profile(Json{{"id", "a"}, {"type", "enfant"}});
    EXPECT_EQ(policy.kind(), "enfant");
    // The kind was "enfant" just before, so this shows that an unknown type resets to
    // "tout_public" and keeps nothing of the previous profile.
    policy.set_profile(Json{{"id", "b"}, {"type", "gourou"}});
    EXPECT_EQ(policy.kind(), "tout_public");
    // A type that is not a string is handled like an unknown one and must not throw.
    policy.set_profile(Json{{"id", "c"}, {"type", 2}});
    EXPECT_EQ(policy.kind(), "tout_public");
    policy.set_profile(Json{{"id", "d"}});
    EXPECT_EQ(policy.kind(), "tout_public");
}

TEST(ContentPolicyRules, FeatureFlagsPerKind) {
    struct Row {
        std::string flag;
        bool enfant, tout_public, adulte;
    };
    // Flags form a list of what is allowed: a name outside it, or an empty one, is refused even to
    // "adulte". Whatever a kind may do, the kinds ranked above it may do too.
    const std::vector<Row> rows = {
        {"car_theft", true, true, true},   {"police", false, true, true},
        {"fines", false, true, true},      {"wanted", false, true, true},
        {"weapons", false, false, true},   {"violence", false, false, true},
        {"health", false, false, true},    {"hostiles", false, false, true},
        {"jetpack", false, false, false},  {"", false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ContentPolicy::kind_allows("enfant", r.flag), r.enfant) << r.flag;
        EXPECT_EQ(ContentPolicy::kind_allows("tout_public", r.flag), r.tout_public) << r.flag;
        EXPECT_EQ(ContentPolicy::kind_allows("adulte", r.flag), r.adulte) << r.flag;
        // "polar" stands for "adulte" on the command line only. Here it is an unknown kind and
        // gets nothing, not even car_theft, which the three real kinds all have.
        EXPECT_FALSE(ContentPolicy::kind_allows("polar", r.flag)) << r.flag;
    }
}

TEST(ContentPolicyRules, PoliceDeathAndPedestriansPerKind) {
    struct Row {
        std::string kind;
        int stars, cars;
        bool on_foot, fights_count, theft_counts;
        std::string death_mode, death_title, hit_mode;
        bool home;
    };
    const std::vector<Row> rows = {
        {"enfant", 0, 0, false, false, false, "soft_respawn", "Hors jeu", "dodge_and_recover", true},
        {"tout_public", 2, 1, false, false, true, "death_screen", "Hors jeu", "injured", true},
        {"adulte", 5, 4, true, true, true, "death_screen", "WASTED", "injured", false},
    };
    // One policy serves all the rows, so a value left over from the previous kind would show up as
    // a failure.
    ContentPolicy policy(engine::os::UserArgs(Args{}));
    for (const Row& r : rows) {
        policy.set_kind(r.kind);
        EXPECT_EQ(policy.wanted_max(), r.stars) << r.kind;
        EXPECT_EQ(policy.police_cars_max(), r.cars) << r.kind;
        EXPECT_EQ(policy.police_on_foot(), r.on_foot) << r.kind;
        EXPECT_EQ(policy.crime_counts("bagarre"), r.fights_count) << r.kind;
        EXPECT_EQ(policy.crime_counts("vol_voiture"), r.theft_counts) << r.kind;
        EXPECT_EQ(policy.death_mode(), r.death_mode) << r.kind;
        EXPECT_EQ(policy.death_title(), r.death_title) << r.kind;
        EXPECT_EQ(policy.npc_hit_mode(), r.hit_mode) << r.kind;
        EXPECT_EQ(ContentPolicy::respawn_home_for(r.kind), r.home) << r.kind;
        EXPECT_EQ(policy.tone(), r.kind);
    }
    // Unknown kinds get no stars and no counted crimes, as "enfant" does, but their hit mode is
    // "injured" and not the child's "dodge_and_recover".
    EXPECT_EQ(ContentPolicy::wanted_max_for("inconnu"), 0);
    EXPECT_FALSE(ContentPolicy::crime_counts_for("inconnu", "vol_voiture"));
    EXPECT_TRUE(ContentPolicy::crime_counts_for("adulte", "agent_frappe"));
    EXPECT_FALSE(ContentPolicy::crime_counts_for("tout_public", "agent_frappe"));
    EXPECT_TRUE(ContentPolicy::respawn_home_for("inconnu"));
    EXPECT_EQ(ContentPolicy::hit_mode_for("inconnu"), "injured");
}

TEST(ContentPolicyRules, MissionsOfferedPerKind) {
    struct Case {
        const char* def;
        bool enfant, tout_public, adulte;
    };
    // A listed audience opens the mission to its own rank and those above. Content can then raise
    // the bar: with "enfant" listed, "bar" shuts out rank 0 and "armes" leaves only rank 2.
    // Unusable entries in the list are skipped, but a list that is empty, absent or not an array
    // offers the mission to nobody.
    const std::vector<Case> cases = {
        {R"({"publics": ["tout_public"]})", false, true, true},
        {R"({"publics": ["enfant"]})", true, true, true},
        {R"({"publics": ["adulte"]})", false, false, true},
        {R"({"publics": ["enfant"], "contenu": ["bar"]})", false, true, true},
        {R"({"publics": ["enfant"], "contenu": ["armes"]})", false, false, true},
        {R"({"publics": ["martien", 3, "tout_public"]})", false, true, true},
        {R"({"publics": []})", false, false, false},
        {R"({"contenu": []})", false, false, false},
        {R"({"publics": "enfant"})", false, false, false},
    };
    for (const Case& c : cases) {
        const Json def = Json::parse(c.def);
        EXPECT_EQ(ContentPolicy::mission_allowed_for("enfant", def), c.enfant) << c.def;
        EXPECT_EQ(ContentPolicy::mission_allowed_for("tout_public", def), c.tout_public) << c.def;
        EXPECT_EQ(ContentPolicy::mission_allowed_for("adulte", def), c.adulte) << c.def;
        EXPECT_FALSE(ContentPolicy::mission_allowed_for("inconnu", def)) << c.def;
    }
}

TEST(ContentPolicyRules, RanksAndCasts) {
    EXPECT_EQ(ContentPolicy::rank("enfant"), 0);
    EXPECT_EQ(ContentPolicy::rank("tout_public"), 1);
    EXPECT_EQ(ContentPolicy::rank("adulte"), 2);
    EXPECT_EQ(ContentPolicy::rank("Adulte"), -1);
    // With no option and no profile the kind is "tout_public", rank 1, which the comparisons below
    // start from.
    ContentPolicy policy(engine::os::UserArgs(Args{}));
    EXPECT_TRUE(policy.at_least("enfant"));
    EXPECT_TRUE(policy.at_least("tout_public"));
    EXPECT_FALSE(policy.at_least("adulte"));
    // An unknown name ranks -1, and 1 >= -1 holds.
    EXPECT_TRUE(policy.at_least("inconnu"));
    // The cast is adult only when no other audience is listed, and a bare string does not count as
    // a list.
    EXPECT_TRUE(ContentPolicy::adult_cast(Json::parse(R"(["adulte"])")));
    EXPECT_FALSE(ContentPolicy::adult_cast(Json::parse(R"(["adulte", "tout_public"])")));
    EXPECT_FALSE(ContentPolicy::adult_cast(Json::parse(R"(["enfant"])")));
    EXPECT_FALSE(ContentPolicy::adult_cast(Json::parse(R"("adulte")")));
}

class ContentPolicySavePath : public ProfilesTest {};

TEST_F(ContentPolicySavePath, ProfileFileWhenTheProfileHasAnId) {
    ContentPolicy policy(engine::os::UserArgs(Args{}));
    EXPECT_EQ(policy.save_path(), user_dir() / "sauvegarde.json");
    policy.set_profile(Json{{"id", "lea"}, {"prenom", "Léa"}, {"type", "enfant"}});
    EXPECT_EQ(policy.save_path(), user_dir() / "profils" / "lea.json");
    // A profile without an id shares the single save, and the path of the earlier profile is not
    // kept.
    policy.set_profile(Json{{"prenom", "Sans id"}, {"type", "enfant"}});
    EXPECT_EQ(policy.save_path(), user_dir() / "sauvegarde.json");
    // An id that could lead out of the profiles folder names no file at all: not even the
    // single save, which belongs to the players without a profile.
    policy.set_profile(Json{{"id", "../../etc/x"}, {"type", "enfant"}});
    EXPECT_TRUE(policy.save_path().empty());
    // The empty path must make the write fail, so that a refused id ends with no file written.
    EXPECT_FALSE(SaveGame::write(Json{{"player", Json::object()}}, policy.save_path()));
    EXPECT_TRUE(warned("PlayerProfiles : identifiant de profil refusé"));
}

TEST(ContentPolicyNode, FoundUnderTheRootByName) {
    engine::SceneTree tree;
    EXPECT_EQ(ContentPolicy::find(tree), nullptr);
    // No name is given here: the node brings its own, and the lookup depends on it.
    auto* policy = tree.root()->emplace_child<ContentPolicy>(engine::os::UserArgs(Args{}));
    EXPECT_EQ(ContentPolicy::find(tree), policy);
    EXPECT_EQ(policy->name(), "ContentPolicy");
}

}  // namespace
}  // namespace game
