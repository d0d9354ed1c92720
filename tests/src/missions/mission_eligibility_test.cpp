/*
 * Checks how a mission definition is turned into a concrete variant for a run number, and in which
 * order the reasons for refusing a mission are tested. The eligibility tests call static functions
 * on hand-built JSON and pass the player's situation as a second JSON object, so no library is
 * needed. The last two tests go through a library fixture, to follow drawn words into a run's text
 * and to see which missions get listed. Several tests change one definition step by step, so the
 * order of their statements matters.
 */
#include "src/missions/bibliotheque/mission_eligibility.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "src/missions/moteur/mission_run.h"

namespace game::missions {
namespace {

using testing::small_mission;

// A port that counts how often the audience is asked about.
struct CountingWorld : MissionWorld {
    // Counts the call, then leaves the answer to the base class, so the refusals stay those of the
    // real policy.
    [[nodiscard]] bool mission_allowed(const Json& def) const override {
        ++asked;
        return MissionWorld::mission_allowed(def);
    }
    // Mutable because the overridden method is const.
    mutable int asked = 0;
};

// Only v2 names a place, and only the arrival, which lets the tests tell a merge of places from a
// replacement.
Json with_variants() {
    Json def = small_mission("M05");
    def["lieux"] = {{"depart", "lieu:a"}, {"arrivee", "lieu:a"}};
    def["repetable"] = {{"variantes", Json::array({{{"id", "v1"}, {"titre", "Un"}},
                                                    {{"id", "v2"}, {"titre", "Deux"}, {"lieux", {{"arrivee", "lieu:b"}}}},
                                                    {{"id", "v3"}, {"titre", "Trois"}}})}};
    return def;
}

TEST(MissionEligibility, VariantsTurnWithTheRunNumber) {
    const Json def = with_variants();
    // The index wraps with a non-negative modulo over three variants: -1 gives 2 (v3) and -5 gives
    // 1 (v2), where the plain C++ remainder would be -1 and -2.
    const std::pair<int64_t, const char*> cases[] = {{0, "v1"}, {1, "v2"}, {2, "v3"}, {3, "v1"}, {-1, "v3"}, {-5, "v2"}};
    for (const auto& c : cases) {
        const MissionVariant v = MissionEligibility::with_variant(def, c.first);
        EXPECT_EQ(v.variant, c.second) << c.first;
    }
    const MissionVariant second = MissionEligibility::with_variant(def, 1);
    EXPECT_EQ(second.definition["titre"], "Deux");
    // The departure comes from the base definition, since v2 overrides the arrival alone.
    EXPECT_EQ(second.definition["lieux"], Json({{"depart", "lieu:a"}, {"arrivee", "lieu:b"}}));
    EXPECT_FALSE(second.definition.contains("_mots"));
    EXPECT_EQ(def["titre"], "Titre M05");  // the definition given is left alone
    const MissionVariant plain = MissionEligibility::with_variant(small_mission("M01"), 4);
    EXPECT_EQ(plain.definition, small_mission("M01"));
    EXPECT_EQ(plain.variant, "");
}

TEST(MissionEligibility, DrawsAreStableForAnIdADrawAndARunNumber) {
    Json def = with_variants();
    Json entries = Json::array();
    for (int i = 0; i < 7; ++i) {
        entries.push_back({{"lieux", {{"arrivee", "lieu:" + std::to_string(i)}}}, {"mots", {{"objet", "objet " + std::to_string(i)}}}});
    }
    // Each entry pairs a place with a word of the same number, so the checks below show that both
    // come from one drawn entry.
    def["gabarit"] = {{"tirages", {{"lieu", entries}}}};
    // FNV-1a of "M05/lieu/3" is 8215411337378501275, which leaves 5 modulo 7.
    EXPECT_EQ(MissionEligibility::draw_index("M05", "lieu", 3, 7), 5U);
    const MissionVariant v = MissionEligibility::with_variant(def, 3);
    EXPECT_EQ(v.variant, "v1");
    EXPECT_EQ(v.definition["_mots"], Json({{"objet", "objet 5"}}));
    EXPECT_EQ(v.definition["lieux"]["arrivee"], "lieu:5");  // the draw wins over the variant
    EXPECT_EQ(MissionEligibility::with_variant(def, 3).definition, v.definition);
}

TEST(MissionEligibility, RefusalsInTheirOrder) {
    CountingWorld policy;
    Json def = small_mission("M01");
    def["etat"] = "brouillon";
    policy.kind = "enfant";
    EXPECT_EQ(MissionEligibility::refusal(def, policy, Json::object()), "etat");
    // The state is tested first, so a draft is refused without consulting the audience policy.
    EXPECT_EQ(policy.asked, 0);
    def["etat"] = "publiee";
    EXPECT_EQ(MissionEligibility::refusal(def, policy, Json::object()), "profil");
    policy.kind = "tout_public";
    // The context can name the accepted states itself; a published mission is then refused because
    // only drafts are listed.
    EXPECT_EQ(MissionEligibility::refusal(def, policy, {{"etats", {"brouillon"}}}), "etat");

    def["prerequis"] = {{"missions", {"M99"}}};
    EXPECT_EQ(MissionEligibility::refusal(def, policy, {{"faites", {{"M02", true}}}}), "prerequis");
    // Replaces the whole prerequisite object, so M99 is no longer required and only the unlock
    // counts.
    def["prerequis"] = {{"deblocages", {"cle"}}};
    EXPECT_EQ(MissionEligibility::refusal(def, policy, {{"deblocages", {"autre"}}}), "prerequis");
    EXPECT_EQ(MissionEligibility::refusal(def, policy, {{"deblocages", {"cle"}}}), "");
    def.erase("prerequis");

    const Json won{{"faites", {{"M01", true}}}, {"historique", {{"M01", {{"derniere_h", 100.0}}}}}};
    EXPECT_EQ(MissionEligibility::refusal(def, policy, won), "faite");
    // An empty object is enough to make the mission repeatable, and without a delay it can be
    // replayed in the very hour it was finished.
    def["repetable"] = Json::object();
    Json at = won;
    at["maintenant_h"] = 100.0;
    EXPECT_EQ(MissionEligibility::refusal(def, policy, at), "");
    def["repetable"] = {{"delai_h", 24}};
    // Last done at hour 100 with a 24 hour delay: 123.5 is still too early, while exactly 124 is
    // accepted.
    const std::pair<double, const char*> hours[] = {{123.5, "delai"}, {124.0, ""}, {200.0, ""}};
    for (const auto& h : hours) {
        at["maintenant_h"] = h.first;
        EXPECT_EQ(MissionEligibility::refusal(def, policy, at), h.second) << h.first;
    }
    EXPECT_EQ(MissionEligibility::refusal(def, policy, won), "");  // no clock: no delay

    // The delay rule is still in the definition, but the contexts below record no finished
    // mission, so it plays no part.
    def["conditions"] = Json::array({{{"fait", "heure"}, {"op", ">="}, {"valeur", 20}}});
    EXPECT_EQ(MissionEligibility::refusal(def, policy, Json::object()), "");  // no facts: not tested
    EXPECT_EQ(MissionEligibility::refusal(def, policy, {{"faits", {{"heure", 9}}}}), "conditions");
    EXPECT_EQ(MissionEligibility::refusal(def, policy, {{"faits", {{"heure", 21}}}}), "");
}

TEST(MissionEligibility, RepeatDelays) {
    Json def = small_mission("M01");
    EXPECT_FALSE(MissionEligibility::repeatable(def));
    // A mission that can't be repeated has an infinite delay, not zero, which would read as
    // replayable at once.
    EXPECT_TRUE(std::isinf(MissionEligibility::repeat_delay_h(def)));
    // Negative delays are clamped to zero.
    def["repetable"] = {{"delai_h", -3}};
    EXPECT_EQ(MissionEligibility::repeat_delay_h(def), 0.0);
    def["repetable"] = {{"delai_h", 6.5}};
    EXPECT_EQ(MissionEligibility::repeat_delay_h(def), 6.5);
    // Only an object makes a mission repeatable; a bare true does not.
    def["repetable"] = true;
    EXPECT_FALSE(MissionEligibility::repeatable(def));
}

using MissionLibraryEligible = testing::LibraryFixture;

TEST_F(MissionLibraryEligible, DrawnWordsFillTheirSlotsAndKeyTokensStay) {
    Json def = small_mission("M05");
    def["repetable"] = Json::object();
    // With a single entry the draw always lands on index 0, whatever the run number. The word has
    // one form per audience.
    def["gabarit"] = {{"tirages", {{"objet", Json::array({{{"mots", {{"objet", {{"enfant", "le colis"}, {"adulte", "le paquet"}}}}}}})}}}};
    ASSERT_TRUE(library->validate(def).empty());
    const MissionVariant drawn = library->variant(def, 2);
    const MissionRun run(drawn.definition, "adulte", library.get(), &world);
    // The adult run picks "le paquet"; tokens with no drawn word keep their braces.
    EXPECT_EQ(run.text("Apporte {objet} : {interact} pour donner {autre}"),
              "Apporte le paquet : {interact} pour donner {autre}");
}

TEST_F(MissionLibraryEligible, EligibleSortsIdsAsTexts) {
    // Written out of order, so the sorted result can't come from insertion order. As text, M10
    // comes before M2 because '1' sorts before '2'.
    for (const char* id : {"M2", "M10", "M1"}) write(small_mission(id));
    Json blocked = small_mission("M3");
    // The empty context has no finished missions, so M3 is left out of the list.
    blocked["prerequis"] = {{"missions", {"M404"}}};
    write(blocked);
    std::vector<std::string> ids;
    for (const Json& e : library->eligible(world, Json::object())) ids.push_back(e["id"].get<std::string>());
    EXPECT_EQ(ids, (std::vector<std::string>{"M1", "M10", "M2"}));
}

}  // namespace
}  // namespace game::missions
