// The tram wait's route and its report of the line's trams.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/missions/scenarios/transit_wait_scenario.h"
#include "src/systems/tram_line.h"

namespace game::missions {
namespace {

// Checks which TramLine is picked for a wait and how its trams are written into one line of text.
// `line` builds the lines by hand: stops start at 300 and lie 400 apart, while the two termini go
// into terminal_stops only, so three stops give 300, 700 and 1100 with the far terminus at 1500.
// Routes and reports refer to these lines by raw pointer, so the shared_ptr owners must outlive
// them.
std::shared_ptr<TramLine> line(const std::string& ref, const std::string& name, std::vector<std::string> stops) {
    auto l = std::make_shared<TramLine>();
    l->ref = ref;
    l->name = name;
    double d = 300.0;
    for (const std::string& stop : stops) {
        l->stops.push_back({stop, d});
        d += 400.0;
    }
    l->terminal_stops = {{"Terminus A", 0.0}, {"Terminus B", d}};
    return l;
}

TEST(TransitWaitScenario, TheRouteIsTheLastAcceptedLineThatRunsFromTheBoardingStopToTheAlightingOne) {
    const std::vector<std::shared_ptr<TramLine>> lines = {
        line("1", "1 vers Ranzay", {"Commerce", "Duchesse Anne", "Gare"}),
        line("1", "1 vers Bourgonnière", {"Gare", "Duchesse Anne", "Commerce"}),
        line("2", "2 vers Orvault", {"Commerce", "Gare"}),
        line("1", "1 bis vers Ranzay", {"Commerce", "Gare"}),
    };
    const auto line_1 = [](const TramLine& l) { return l.ref == "1"; };
    // lines[0] also runs from Commerce to Gare, but lines[3] comes later and wins; the predicate
    // turns lines[2] down.
    EXPECT_EQ(TransitWaitScenario::_route(lines, line_1, "Commerce", "Gare"), lines[3].get());
    EXPECT_EQ(TransitWaitScenario::_route(lines, line_1, "Gare", "Commerce"), lines[1].get());
    const auto line_2 = [](const TramLine& l) { return l.ref == "2"; };
    // The boarding stop after the alighting one on every line of 2, a terminus, an unknown stop.
    EXPECT_EQ(TransitWaitScenario::_route(lines, line_2, "Gare", "Commerce"), nullptr);
    // terminal_stops names the termini but stops does not, so neither end of the trip can be one.
    EXPECT_EQ(TransitWaitScenario::_route(lines, line_1, "Terminus A", "Gare"), nullptr);
    EXPECT_EQ(TransitWaitScenario::_route(lines, line_1, "Commerce", "Terminus B"), nullptr);
    EXPECT_EQ(TransitWaitScenario::_route(lines, line_1, "Commerce", "Ailleurs"), nullptr);
}

TEST(TransitWaitScenario, TheReportListsBothDirectionsOfTheLineAndTheWaitingTrams) {
    const auto out = line("1", "1 vers Ranzay", {"Commerce", "Gare"});
    const auto back = line("1", "1 vers Bourgonnière", {"Gare", "Commerce"});
    const auto other = line("2", "2 vers Orvault", {"Commerce"});
    const std::vector<TramReport> trams = {
        {out.get(), "Rame 1", 812.4, "DWELLING", 0.0, false},
        {other.get(), "Rame 2", 10.0, "RUNNING", 8.0, false},
        {back.get(), "Rame 3", 120.0, "RUNNING", 11.25, true},
    };
    // Rame 2 is dropped for its ref. The quay distance passed in belongs to `out`, so a tram on
    // the other direction shows -1. 11.25 is exact in binary and rounds half to even, hence 11.2.
    EXPECT_EQ(TransitWaitScenario::_report(trams, *out, 700.0, 2),
              "2 rame(s) ligne 1 : →Rame 1 tête 812 m (quai à 700) DWELLING 0.0 m/s, "
              "←Rame 3 tête 120 m (quai à -1) RUNNING 11.2 m/s garée ; en attente : 2");
    // Without trams the separators stay, which leaves two spaces before the semicolon.
    EXPECT_EQ(TransitWaitScenario::_report({}, *out, 700.0, 0), "0 rame(s) ligne 1 :  ; en attente : 0");
}

}  // namespace
}  // namespace game::missions
