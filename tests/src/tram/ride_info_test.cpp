#include "src/tram/ride_info.h"

#include <gtest/gtest.h>

#include "src/systems/tram_line.h"
#include "tests/support/ridable_stand_in.h"

namespace game {
namespace {

RidableStandIn ride() { return RidableStandIn({{10.0f, nullptr}}); }

TEST(RideInfo, LineLabelsByKindOfVehicle) {
    struct Case {
        const char* want;
        const char* own;
        const char* ref;
        bool bus;
        const char* kind;
        bool train;
    };
    const Case cases[] = {
        {"Tram 2", "", "2", false, "", false},
        {"Busway 4", "", "4", true, "busway", false},
        {"Bus 11", "", "11", true, "standard", false},
        {"C4", "", "C4", true, "busway", false},  // a Chronobus keeps its reference alone
        {"Train", "", "", false, "", true},
        {"TER", "", "TER", false, "", true},
        {"Navibus N1", "Navibus N1", "N1", false, "", false},  // the vehicle's own label wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        RidableStandIn r = ride();
        r.label = c.own;
        r.ref = c.ref;
        r.bus = c.bus;
        r.kind = c.kind;
        r.train = c.train;
        EXPECT_EQ(RideInfo::line_label(r), c.want);
    }
}

TEST(RideInfo, DestinationIsTheLastPieceAfterAnArrow) {
    RidableStandIn r = ride();
    r.ref = "C4";
    r.bus = true;
    for (const auto& [name, want] : std::initializer_list<std::pair<const char*, const char*>>{
             {"C4 : Cardo → Joneliere", "Joneliere"},
             {"C4 : Cardo → Commerce →  Porte de Vertou ", "Porte de Vertou"},
             {"C4 : sans flèche", ""},
             {"", ""}}) {
        SCOPED_TRACE(name);
        r.line = name;
        EXPECT_EQ(RideInfo::destination(r), want);
        EXPECT_EQ(RideInfo::label(r), std::string(want).empty() ? std::string("C4") : "C4 → " + std::string(want));
    }
}

// A line whose lists are out of order: the terminal stops come last and the intermediate ones
// are not sorted, so a search that walks the lists as they stand names the wrong stop.
TramLine shuffled_line() {
    TramLine line;
    line.stops = {{"Commerce", 200.0}, {"Gare", 100.0}, {"Hôtel Dieu", 300.0}};
    line.terminal_stops = {{"Beaujoire", 400.0}, {"Mitterrand", 0.0}};
    return line;
}

TEST(RideInfo, StopsAreSearchedInOrderOfDistanceWithinTheReach) {
    const TramLine line = shuffled_line();
    struct Case {
        double head;
        TramMotionState state;
        const char* here;
        const char* next;
    };
    const Case cases[] = {
        {101.4, TramMotionState::DWELLING, "Gare", "Commerce"},   // 1.4 m past: still at it
        {101.6, TramMotionState::DWELLING, "", "Commerce"},       // 1.6 m past: not
        {98.6, TramMotionState::DWELLING, "Gare", "Commerce"},    // 1.4 m short
        {98.4, TramMotionState::DWELLING, "", "Gare"},            // 1.6 m short: Gare is next
        {100.0, TramMotionState::RUNNING, "", "Commerce"},        // passing through stands nowhere
        {-1.0, TramMotionState::DWELLING, "Mitterrand", "Gare"},  // the first terminus counts
        {50.0, TramMotionState::RUNNING, "", "Gare"},
        {350.0, TramMotionState::RUNNING, "", "Beaujoire"},       // the last terminus is a next stop
        {400.0, TramMotionState::DWELLING, "Beaujoire", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        RidableStandIn r = ride();
        r.guided = &line;
        r.head = c.head;
        r.state = c.state;
        EXPECT_EQ(RideInfo::current_stop(r), c.here);
        EXPECT_EQ(RideInfo::next_stop(r), c.next);
    }
    EXPECT_EQ(line.stops.front().name, "Commerce") << "the line's own lists stay as they were";
}

TEST(RideInfo, WithoutALineNoStopIsKnown) {
    RidableStandIn r = ride();
    r.head = 100.0;
    EXPECT_EQ(RideInfo::current_stop(r), "");
    EXPECT_EQ(RideInfo::next_stop(r), "");
    const TramLine empty;
    r.guided = &empty;
    EXPECT_EQ(RideInfo::next_stop(r), "");
}

}  // namespace
}  // namespace game
