// What a tram's signs show: the destination from the line name's arrows or the farthest stop,
// and a change reported only when number, colour or destination differ.

#include <gtest/gtest.h>

#include <vector>

#include "src/tram/tram_headsign.h"

namespace game {
namespace {

// The table runs from the strongest source to the weakest: text after an arrow, then the stop with
// the greatest distance over both lists, then an empty string. An arrow with only blank text
// behind it counts as no arrow.
TEST(TramHeadsign, TheDestinationFollowsTheArrowsElseTheFarthestStop) {
    const std::vector<TramStop> stops = {{"Commerce", 900.0}, {"Hôtel Dieu", 1400.0}};
    const std::vector<TramStop> ends = {{"François Mitterrand", 0.0}, {"Ranzay", 5200.0}};
    // Two stops at the same distance: "Second" is expected, so a later stop has to replace an
    // earlier one on a tie.
    const std::vector<TramStop> tied = {{"Premier", 0.0}, {"Second", 0.0}};
    // A lone stop at distance 0 must still be found, so a search that starts from 0 and accepts
    // only a greater distance would fail here.
    const std::vector<TramStop> unplaced = {{"Orvault", 0.0}};
    struct Case {
        const char* name;
        const char* line_name;
        // These are views onto the vectors above, which must outlive the table; {} gives an empty
        // view.
        std::span<const TramStop> stops, ends;
        const char* want;
    };
    const Case cases[] = {
        {"after the arrow, trimmed", "Tram 1 : François Mitterrand →  Ranzay ", stops, ends, "Ranzay"},
        {"→ is tried before ->", "Tram 2 : Orvault -> Trocardière → Gare de Pont Rousseau", stops, ends,
         "Gare de Pont Rousseau"},
        {"the last of several", "Tram 3 : Marcel Paul → Neustrie → Rezé", stops, ends, "Rezé"},
        {"=> when there is no →", "Tram 1 : François Mitterrand => Beaujoire", stops, ends, "Beaujoire"},
        {"-> last", "Ligne 1 -> Jamet", stops, ends, "Jamet"},
        {"an arrow with nothing after: the farthest stop", "Tram 1 : Ranzay →", stops, ends, "Ranzay"},
        {"no arrow: the farthest stop, terminal stops counted", "Tram 1", stops, ends, "Ranzay"},
        {"intermediate stops only", "Tram 1", stops, {}, "Hôtel Dieu"},
        {"equal distances: the later one", "Tram 1", tied, {}, "Second"},
        {"no arrow, no stop: empty", "Tram 1", {}, {}, ""},
        {"a lone stop at 0", "Tram 1", {}, unplaced, "Orvault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TramHeadsign::destination_of(c.line_name, c.stops, c.ends), c.want);
    }
}

// Starting from one shown line, the steps change a single field at a time, so a comparison that
// forgot the name, the colour or the reference would fail at its own step.
TEST(TramHeadsign, UpdateReportsOnlyAChange) {
    TramHeadsign sign;
    // A fresh sign given no line has nothing to report.
    EXPECT_FALSE(sign.update(nullptr));
    TramLine line;
    line.ref = "1";
    line.name = "Tram 1 : François Mitterrand → Ranzay";
    line.colour = {0.0f, 0.5f, 0.2f, 1.0f};
    EXPECT_TRUE(sign.update(&line));
    EXPECT_EQ(sign.number, "1");
    EXPECT_EQ(sign.destination, "Ranzay");
    EXPECT_EQ(sign.colour, line.colour);
    EXPECT_FALSE(sign.update(&line));  // the same line again: nothing to redraw

    TramLine back = line;
    back.name = "Tram 1 : Ranzay → François Mitterrand";
    EXPECT_TRUE(sign.update(&back));
    EXPECT_EQ(sign.destination, "François Mitterrand");
    TramLine recoloured = back;
    recoloured.colour = {1.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(sign.update(&recoloured));
    TramLine renumbered = recoloured;
    // Clearing the reference counts as a change too, and the sign must drop the old "1".
    renumbered.ref = "";
    EXPECT_TRUE(sign.update(&renumbered));
    EXPECT_EQ(sign.number, "");
}

}  // namespace
}  // namespace game
