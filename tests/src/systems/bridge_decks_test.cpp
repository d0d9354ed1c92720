/*
 * Checks the lookup of bridge decks and their ramps by world position, and the heights they give.
 * Each test writes a JSON file whose places are converted from world metres by the ground fixture,
 * and the first query loads it. The loaded tables are shared, so the fixture clears them before
 * and after each test. Queries cover the choice between stacked decks, heights along an axis,
 * travellers on or under a deck, and ramps beyond a deck's end.
 */
#include "src/systems/bridge_decks.h"

#include <cmath>

#include "tests/support/ground_fixture.h"

namespace game {
namespace {

// Decks laid out in world metres: a rectangle of `half` m either side of an east-west axis.
std::string deck(const std::string& id, const std::string& kind, int layer, double x0, double x1, double z, double half,
                 const std::string& profile, const std::string& extra = "") {
    // The outline goes round the four corners in order, and the axis runs from x0 to x1. Profile
    // entries are pairs of distance from the x0 end and height, both in metres.
    return engine::format(R"({"id": "%s", "name": "Pont %s", "kind": "%s", "layer": %d,
        "outline": [%s, %s, %s, %s], "axis": [%s, %s], "profile": %s%s})",
                          id.c_str(), id.c_str(), kind.c_str(), layer, GroundFixture::gps(x0, z - half).c_str(),
                          GroundFixture::gps(x1, z - half).c_str(), GroundFixture::gps(x1, z + half).c_str(),
                          GroundFixture::gps(x0, z + half).c_str(), GroundFixture::gps(x0, z).c_str(),
                          GroundFixture::gps(x1, z).c_str(), profile.c_str(), extra.c_str());
}

class BridgeDecksTest : public GroundFixture {
protected:
    // The tables are cleared only once the base fixture is ready, and in TearDown before it goes
    // away.
    void SetUp() override {
        GroundFixture::SetUp();
        BridgeDecks::clear();
    }
    void TearDown() override {
        BridgeDecks::clear();
        GroundFixture::TearDown();
    }
    void write_decks(const std::vector<std::string>& decks) {
        std::string list;
        for (const std::string& d : decks) list += (list.empty() ? "" : ",") + d;
        write(std::string(BridgeDecks::FILE), "{\"bridges\": [" + list + "]}");
    }
};

TEST_F(BridgeDecksTest, OverlappingDecksTakeTheHigherLayerThenTheHigherSurface) {
    write_decks({
        deck("road", "road", 0, 0, 100, 0, 10, "[[0, 12], [100, 12]]"),
        deck("rail", "rail", 1, 0, 100, 0, 10, "[[0, 9], [100, 9]]", R"(, "wikidata": "Q1")"),
        deck("low", "foot", 2, 0, 100, 300, 10, "[[0, 5], [100, 5]]"),
        deck("high", "foot", 2, 0, 100, 300, 10, "[[0, 7], [100, 7]]"),
        deck("q1road", "road", 0, 0, 100, 600, 10, "[[0, 7]]", R"(, "wikidata": "Q1")"),
    });
    const DeckRecord* top = BridgeDecks::deck_at({50.0, 0.0});
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->id, "rail");  // layer 1 wins although layer 0 stands higher
    const std::vector<const DeckRecord*> both = BridgeDecks::decks_at({50.0, 0.0});
    ASSERT_EQ(both.size(), 2U);
    EXPECT_EQ(both[0]->id, "road");
    EXPECT_EQ(both[1]->id, "rail");
    ASSERT_NE(BridgeDecks::deck_at({50.0, 300.0}), nullptr);
    // Both decks here have layer 2, so the surface at 7 m wins over the one at 5 m.
    EXPECT_EQ(BridgeDecks::deck_at({50.0, 300.0})->id, "high");
    // Lies between the decks around z = 0 and those around z = 300, which reach only 10 m to
    // either side.
    EXPECT_EQ(BridgeDecks::deck_at({50.0, 150.0}), nullptr);
    // Wikidata lookups are by kind, road unless asked.
    ASSERT_NE(BridgeDecks::by_wikidata("Q1"), nullptr);
    // The rail deck with the same identifier comes earlier in the file, so this is a choice by
    // kind and not by order.
    EXPECT_EQ(BridgeDecks::by_wikidata("Q1")->id, "q1road");
    EXPECT_EQ(BridgeDecks::by_wikidata("Q1", "rail")->id, "rail");
    EXPECT_EQ(BridgeDecks::by_wikidata("Q2"), nullptr);
}

TEST_F(BridgeDecksTest, ProfilesHoldTheirEndsAndDegenerateAxesTakeTheFirstHeight) {
    write_decks({
        deck("arch", "road", 0, 0, 100, 0, 10, "[[0, 8], [50, 12], [100, 8]]"),
        deck("stub", "road", 0, 500, 500.001, 0, 10, "[[0, 4], [10, 9]]"),
        deck("flat", "road", 0, 0, 100, 300, 10, "[]"),
    });
    const DeckRecord& arch = BridgeDecks::decks()[0];
    // Halfway between the entries at 0 and 50 m: 8 + (12 - 8) * 25 / 50 = 10. The 5 m to the side
    // of the axis do not count.
    EXPECT_NEAR(BridgeDecks::height_on(arch, {25.0, 5.0}), 10.0, 1e-6);
    EXPECT_NEAR(BridgeDecks::height_on(arch, {130.0, 0.0}), 8.0, 1e-6);  // beyond b: the last height
    // This axis is 1 mm long, too short to measure a distance along it, so the first height is
    // used.
    EXPECT_NEAR(BridgeDecks::height_on(BridgeDecks::decks()[1], {500.0, 3.0}), 4.0, 1e-6);
    // An empty profile gives height 0.
    EXPECT_EQ(BridgeDecks::height_on(BridgeDecks::decks()[2], {50.0, 300.0}), 0.0);
}

TEST_F(BridgeDecksTest, TravellersAreOnlyPutOnDecksTheyRunAlong) {
    write_decks({deck("d", "road", 0, 0, 100, 0, 10, "[[0, 10], [100, 10]]")});
    struct Case {
        const char* what;
        double degrees;      // direction of travel from the axis; NaN: none
        double fallback;     // m
        double expected;
    };
    const double none = std::nan("");
    // The deck lies at 10 m. The cases bracket two limits: the angle to the axis, between 40 and
    // 50 degrees, and the height of the deck above the fallback, between 5.5 and 6.5 m. The last
    // case is 30 m below the deck and is still put on it, so neither limit applies without a
    // direction.
    for (const Case& c : std::vector<Case>{
             {"50 degrees crosses the deck", 50.0, 5.0, 5.0},
             {"40 degrees runs along it", 40.0, 5.0, 10.0},
             {"along the axis, deck 6.5 m above", 0.0, 3.5, 3.5},
             {"along the axis, deck 5.5 m above", 0.0, 4.5, 10.0},
             {"no direction, however high", none, -20.0, 10.0},
         }) {
        SCOPED_TRACE(c.what);
        // The zero vector is how a missing direction is passed on.
        const glm::dvec2 along = std::isnan(c.degrees)
                                     ? glm::dvec2(0.0)
                                     : glm::dvec2(std::cos(c.degrees * M_PI / 180.0), std::sin(c.degrees * M_PI / 180.0));
        EXPECT_NEAR(BridgeDecks::deck_height_at({50.0, 0.0}, c.fallback, along), c.expected, 1e-6);
    }
    // Off the deck the fallback comes back unchanged.
    EXPECT_EQ(BridgeDecks::deck_height_at({50.0, 40.0}, 2.0), 2.0);
}

TEST_F(BridgeDecksTest, RampsRiseTowardsTheirDeckAndHoldItsHeightBehindTheirStart) {
    // Deck d ends at x = 100; its first ramp starts 20 m past it and goes down eastward, a second,
    // higher one overlaps the first's end. Deck e's ramp starts just past it, so that the 15 m
    // behind its start reach onto the deck.
    const std::string d_ramps = engine::format(
        R"(, "ramps": [{"start": %s, "end": %s, "half_width": 5, "z": 10, "z_end": 5},
                        {"start": %s, "end": %s, "half_width": 5, "z": 9, "z_end": 9}])",
        gps(120, 0).c_str(), gps(170, 0).c_str(), gps(140, 0).c_str(), gps(160, 0).c_str());
    const std::string e_ramps = engine::format(R"(, "ramps": [{"start": %s, "end": %s, "half_width": 5, "z": 3, "z_end": 1}])",
                                               gps(105, 300).c_str(), gps(150, 300).c_str());
    write_decks({deck("d", "road", 0, 0, 100, 0, 10, "[[0, 10], [100, 12]]", d_ramps),
                 deck("e", "road", 0, 0, 100, 300, 10, "[[0, 8], [100, 8]]", e_ramps)});
    // The ramp falls 5 m over its 50 m, so 1 m in it stands at 10 - 0.1 = 9.9.
    EXPECT_NEAR(BridgeDecks::ramp_height_at({121.0, 0.0}), 9.9, 1e-6);   // first ramp, 1 m in
    // The first ramp is down to 10 - 5 * 30 / 50 = 7 here, and the second is level at 9.
    EXPECT_NEAR(BridgeDecks::ramp_height_at({150.0, 0.0}), 9.0, 1e-6);   // both: the higher
    // The height is that of the deck's near end, 12, and not the 10 at which the ramp starts.
    EXPECT_NEAR(BridgeDecks::ramp_height_at({110.0, 2.0}), 12.0, 1e-6);  // 10 m behind: the deck's own height
    EXPECT_TRUE(std::isnan(BridgeDecks::ramp_height_at({104.0, 0.0})));  // 16 m behind
    // 6 m from the ramp's axis, with a half width of 5.
    EXPECT_TRUE(std::isnan(BridgeDecks::ramp_height_at({130.0, 6.0})));  // beside it
    // Only 10 m behind the start, but the deck reaches to x = 100 and takes precedence over the
    // ramp.
    EXPECT_TRUE(std::isnan(BridgeDecks::ramp_height_at({95.0, 300.0})));  // behind the start but on a deck
    EXPECT_NEAR(BridgeDecks::ramp_height_at({102.0, 300.0}), 8.0, 1e-6);
}

TEST_F(BridgeDecksTest, TablesFollowTheReferenceTileAndSkipIncompleteEntries) {
    write(std::string(BridgeDecks::FILE),
          "{\"bridges\": [" + deck("d", "road", 0, 0, 100, 0, 10, "[[0, 10]]") + R"(, {"id": "x", "name": "sans axe"}]})");
    // The entry with neither outline nor axis is dropped with one warning, and the complete one is
    // kept.
    ASSERT_EQ(BridgeDecks::decks().size(), 1U);
    EXPECT_EQ(logged.size(), 1U);
    const glm::dvec2 before = BridgeDecks::decks()[0].a;
    // Kept across the move to check that building new tables does not free the records already
    // handed out.
    const DeckRecord* old_record = &BridgeDecks::decks()[0];
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(1.0, 0.0));
    const glm::dvec2 after = BridgeDecks::decks()[0].a;
    // The reference moves one tile east, so the same deck lies one tile further west in world
    // metres.
    EXPECT_NEAR(after.x, before.x - engine::map::TILE_SIZE, 1e-6);
    EXPECT_EQ(old_record->id, "d");  // an earlier record stays readable
}

TEST_F(BridgeDecksTest, NoFileMeansNoDeckAndNoWarning) {
    EXPECT_TRUE(BridgeDecks::decks().empty());
    EXPECT_EQ(BridgeDecks::deck_at({0.0, 0.0}), nullptr);
    EXPECT_EQ(BridgeDecks::deck_height_at({0.0, 0.0}, 4.0), 4.0);
    // NaN marks the absence of a ramp, since any number could be a real height.
    EXPECT_TRUE(std::isnan(BridgeDecks::ramp_height_at({0.0, 0.0})));
    // Unlike a damaged entry, an absent file is a normal state here and leaves the log empty.
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace game
