// What the mission scenarios settle before playing: needed missions marked won, the clock's hour.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/missions/moteur/mission_progress.h"
#include "src/missions/scenarios/mission_scenario.h"
#include "tests/src/missions/mission_fixture.h"

namespace game::missions {
namespace {

// Checks two static parts of MissionScenario on definitions built by hand. The prerequisite tests
// fill a catalogue with what `needing` makes, run _grant_prerequisites on a MissionProgress and
// read the history it leaves: the definition passed in is the root, and the catalogue supplies
// what its needs need in turn. The hour test passes the result of hour_option straight to hour, so
// the two are checked as a pair.
Json needing(const std::string& id, std::vector<std::string> needs) {
    return Json{{"id", id}, {"prerequis", {{"missions", needs}}}};
}

TEST(MissionScenario, NeedsAreGrantedDepthFirstWithOneWinEach) {
    testing::CodeCatalogue catalogue;
    catalogue.add(needing("B", {"C"}));
    catalogue.add(needing("C", {}));
    MissionProgress progress;
    // A is not in the catalogue, so its needs can come only from the definition passed in.
    MissionScenario::_grant_prerequisites(progress, catalogue, needing("A", {"B"}));
    EXPECT_EQ(progress.history.size(), 2U);
    for (const std::string id : {"B", "C"}) {
        EXPECT_EQ(progress.wins(id), 1) << id;
        EXPECT_EQ(whole_of(progress.history[id], "fois"), 1) << id;
    }
    EXPECT_FALSE(progress.history.contains("A"));
}

TEST(MissionScenario, ANeedAlreadyHeldIsKeptAndItsOwnNeedsAreNotVisited) {
    testing::CodeCatalogue catalogue;
    catalogue.add(needing("B", {"C"}));
    MissionProgress progress;
    // With reussites at 0, it is the entry's presence and not a win that makes B held.
    progress.history["B"] = Json{{"fois", 4}, {"reussites", 0}, {"derniere", "x"}, {"meilleur_temps", 9.0}};
    MissionScenario::_grant_prerequisites(progress, catalogue, needing("A", {"B"}));
    EXPECT_EQ(whole_of(progress.history["B"], "fois"), 4);
    EXPECT_FALSE(progress.history.contains("C"));
}

TEST(MissionScenario, NeedsThatLoopEnd) {
    testing::CodeCatalogue catalogue;
    catalogue.add(needing("A", {"B"}));
    catalogue.add(needing("B", {"A"}));
    MissionProgress progress;
    // The root is a need of its own need here, so A does end with a win; a walk blind to ids
    // already granted would go A, B, A without end.
    MissionScenario::_grant_prerequisites(progress, catalogue, *catalogue.definition("A"));
    EXPECT_EQ(progress.wins("A"), 1);
    EXPECT_EQ(progress.wins("B"), 1);
}

TEST(MissionScenario, TheHourComesFromTheCommandLineThenTheTestBlockThenFifteen) {
    const Json tested = {{"test", {{"heure", 9}}}};
    struct Case {
        Json def;
        std::vector<std::string> args;
        double hour;
    };
    // A value that is not a number, or is empty, falls through to the test block's 9.
    // "--mission-hours=3" must not pass for the option by its prefix, so that row ends at 15.
    const std::vector<Case> cases = {
        {tested, {"--scenario=mission:M01", "--mission-hour=22"}, 22.0},
        {Json::object(), {"--mission-hour=22.5"}, 22.5},
        {tested, {}, 9.0},
        {tested, {"--mission-hour=tard"}, 9.0},
        {tested, {"--mission-hour="}, 9.0},
        {Json{{"test", Json::object()}}, {}, 15.0},
        {Json::object(), {"--mission-hours=3"}, 15.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MissionScenario::hour(c.def, MissionScenario::hour_option(c.args)), c.hour)
            << c.def.dump() << " " << (c.args.empty() ? "" : c.args.back());
    }
}

}  // namespace
}  // namespace game::missions
