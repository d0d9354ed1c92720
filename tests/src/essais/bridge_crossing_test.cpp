#include "src/essais/scenarios/bridge_crossing.h"

#include <gtest/gtest.h>

#include <vector>

#include <glm/geometric.hpp>

#include "src/systems/bridge_decks.h"

namespace game {
namespace {

// A deck from a to b whose outline is given; its rectangle and length follow.
DeckRecord deck_of(glm::dvec2 a, glm::dvec2 b, engine::geom::Ring outline) {
    DeckRecord d;
    d.a = a;
    d.b = b;
    d.length = glm::length(b - a);
    d.outline = std::move(outline);
    d.rect = engine::geom::bounds_of(d.outline);
    return d;
}

// Straight north-south decks of the given width, from (0, 0) to (0, 100): w points to +x.
DeckRecord straight(double width) {
    const double h = width / 2.0;
    return deck_of({0, 0}, {0, 100}, {{-h, 0}, {h, 0}, {h, 100}, {-h, 100}});
}

TEST(BridgeCrossing, TheStraightCorridorIsCommonToEveryStation) {
    struct Case {
        const char* what;
        DeckRecord deck;
        bool found;
        double mid;
    };
    const std::vector<Case> cases = {
        {"straight 10.5 m", straight(10.5), true, 0.0},
        {"too narrow", straight(2.8), false, 0.0},
        // Narrowing from 20 m to 6 m toward b, on the +x side: the narrow end decides.
        {"narrowing", deck_of({0, 0}, {0, 100}, {{-10, 0}, {10, 0}, {10, 100}, {4, 100}}), true, (3.3 + 10.0) / 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> mid = BridgeCrossing::deck_middle_offset(c.deck);
        ASSERT_EQ(mid.has_value(), c.found);
        if (c.found) {
            EXPECT_NEAR(*mid, c.mid, 1e-6);
        }
    }
}

TEST(BridgeCrossing, ACutKeepsEachInsidePieceAndTheMiddleTheWidest) {
    // A U: two prongs on each side of a gap, joined at the bottom.
    const DeckRecord u = deck_of({0, 0}, {0, 20}, {{-10, 0}, {10, 0}, {10, 20}, {6, 20}, {6, 4}, {-7, 4}, {-7, 20}, {-10, 20}});
    const std::vector<glm::dvec2> pieces = BridgeCrossing::cut_intervals(u, {0, 10}, {1, 0});
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_NEAR(pieces[0].x, -10.0, 1e-9);
    EXPECT_NEAR(pieces[0].y, -7.0, 1e-9);
    EXPECT_NEAR(pieces[1].x, 6.0, 1e-9);
    EXPECT_NEAR(pieces[1].y, 10.0, 1e-9);
    // Stations above the bottom see the wider +x prong; those across the bottom its whole width.
    const std::optional<double> mid = BridgeCrossing::deck_middle_offset(u);
    ASSERT_TRUE(mid);
    EXPECT_NEAR(*mid, 8.0, 1e-6);
}

TEST(BridgeCrossing, LinesAreTriedFromTheMiddleOutward) {
    const DeckRecord deck = straight(10.5);
    EXPECT_TRUE(BridgeCrossing::deck_middle_offset_fits(deck, 0.0, 5.0));
    EXPECT_FALSE(BridgeCrossing::deck_middle_offset_fits(deck, 0.0, 6.0));
    EXPECT_FALSE(BridgeCrossing::deck_middle_offset_fits(deck, 1.0, 5.0));
    EXPECT_EQ(BridgeCrossing::corridor_half_width(deck, 0.0), 5);
    EXPECT_EQ(BridgeCrossing::corridor_half_width(straight(200.0), 0.0), BridgeCrossing::MAX_HALF);
    EXPECT_EQ(BridgeCrossing::candidate_offsets(0.5, 5), (std::vector<double>{0.5, 1.5, -0.5, 2.5, -1.5, 3.5, -2.5}));
    EXPECT_EQ(BridgeCrossing::candidate_offsets(0.0, 1), (std::vector<double>{0.0}));
}

TEST(BridgeCrossing, CaptureNamesAndTakeOffAngles) {
    EXPECT_EQ(BridgeCrossing::capture_name("Pont Anne-de-Bretagne"), "pont_pont_anne_de_bretagne");
    EXPECT_EQ(BridgeCrossing::capture_name("Pont Éric-Tabarly"), "pont_pont_éric_tabarly");
    EXPECT_NEAR(BridgeCrossing::takeoff_angle(0.0, 20.0, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(BridgeCrossing::takeoff_angle(1.0, 20.0, 0.05), 0.0, 1e-3);
    EXPECT_NEAR(BridgeCrossing::takeoff_angle(20.0, 20.0, 0.0), 45.0, 1e-9);
    EXPECT_NEAR(BridgeCrossing::takeoff_angle(-1.0, 20.0, 0.05), 5.72, 0.01);
}

}  // namespace
}  // namespace game
