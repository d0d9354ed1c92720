// The demo city's ground read back through the game's own services: the two road bridges the
// driving checks cross, with their ramps, the footbridge over one of them, and the underpasses.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/map/map_coords.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/underpasses.h"
#include "src/systems/water_map.h"
#include "src/world/lieu.h"

namespace game {
namespace {

// Points the game's static services at the generated demo folder for one test and empties them
// afterwards. Where the folder was not generated the tests are skipped.
class DemoGround : public ::testing::Test {
protected:
    // The order matters: the arguments name the data folder, the folders are then worked out anew,
    // and the sink is in place before a table is read, so that complaints made while loading are
    // kept.
    void SetUp() override {
        if (!std::filesystem::exists(BRUMALINE_DATA_DIR "/hydro/bridges.json")) GTEST_SKIP() << "demo city not generated";
        engine::os::UserArgs::set_current(engine::os::UserArgs({"--data-dir=" BRUMALINE_DATA_DIR}));
        engine::os::Folders::reset();
        engine::log::set_sink([this](engine::log::Level, bool, std::string_view line) { logged.emplace_back(line); });
        TerrainManager::clear();
        BridgeDecks::clear();
        Underpasses::clear();
        LandmarkExclusions::clear();
        TerrainManager::start();
        const glm::dvec2 repere = Lieu::repere_gps();
        // World metres are counted from this tile position, so it has to be set before a position
        // in degrees is converted.
        TerrainManager::set_reference_position(engine::map::lonlat_to_tile(repere.x, repere.y));
        // Terrain heights take the ramps from the bridge tables through this function; the check
        // that the ground rises onto a ramp depends on it.
        TerrainManager::set_ramp_height_source(&BridgeDecks::ramp_height_at);
    }
    // This also runs after a skipped SetUp, so each call here has to work when nothing was
    // started. The sink refers to the fixture and must be removed before the fixture goes.
    void TearDown() override {
        TerrainManager::clear();
        BridgeDecks::clear();
        Underpasses::clear();
        LandmarkExclusions::clear();
        engine::log::clear_sink();
        engine::os::UserArgs::set_current({});
        engine::os::Folders::reset();
    }
    std::vector<std::string> logged;
};

TEST_F(DemoGround, TheDrivingBridgesHaveDecksAndRampsOnTheirAxes) {
    for (const char* qid : {"Q3396452", "Q3396561"}) {
        SCOPED_TRACE(qid);
        const DeckRecord* deck = BridgeDecks::by_wikidata(qid);
        ASSERT_NE(deck, nullptr);
        EXPECT_GT(deck->length, 100.0);
        // Plan positions are pairs whose second number is the world's z, hence mid.y in the third
        // place of the land query below.
        const glm::dvec2 mid = (deck->a + deck->b) * 0.5;
        EXPECT_EQ(BridgeDecks::deck_at(mid), deck);
        const double land = TerrainManager::land_height_at({mid.x, 0.0, mid.y});
        EXPECT_GT(BridgeDecks::height_on(*deck, mid), land + 5.0) << "high over the Loire";
        // A car coming along the axis is carried by the deck; one crossing under it is not.
        const glm::dvec2 along = deck->b - deck->a;
        const double top = BridgeDecks::height_on(*deck, mid);
        EXPECT_NEAR(BridgeDecks::deck_height_at(mid, top - 2.0, along), top, 1e-9);
        // The heading turned by a quarter turn, at the same point and height. The answer is then
        // the height passed in, 2 m under the deck, so a vehicle below is not lifted onto it.
        EXPECT_NEAR(BridgeDecks::deck_height_at(mid, top - 2.0, {along.y, -along.x}), top - 2.0, 1e-9);
        int ramps = 0;
        for (const RampRecord& r : BridgeDecks::ramps()) {
            // Decks are told apart by address, so a ramp has to point at the very record that the
            // lookup returned.
            if (r.deck != deck) continue;
            ++ramps;
            const glm::dvec2 half = (r.a + r.b) * 0.5;
            const double h = BridgeDecks::ramp_height_at(half);
            ASSERT_FALSE(std::isnan(h));
            // The ramp climbs evenly from one end height to the other, so halfway along it stands
            // at their mean, within 5 cm.
            EXPECT_NEAR(h, (r.z + r.z_end) / 2.0, 0.05);
            // The terrain itself rises onto the ramp.
            EXPECT_GE(TerrainManager::get_height_at({half.x, 0.0, half.y}), h - 1e-9);
        }
        EXPECT_EQ(ramps, 2);
    }
}

TEST_F(DemoGround, TheFootbridgeStandsOnTheLayerAboveTheRoadDeck) {
    const DeckRecord* road = BridgeDecks::by_wikidata("Q3396452");
    ASSERT_NE(road, nullptr);
    const DeckRecord* over = nullptr;
    // The road deck's own layer is the reference: only a foot deck on a higher layer counts, and
    // the last one found is kept.
    for (const DeckRecord& d : BridgeDecks::decks()) {
        if (d.layer > road->layer && d.kind == "foot") over = &d;
    }
    ASSERT_NE(over, nullptr);
    const glm::dvec2 crossing = (over->a + over->b) * 0.5;
    const std::vector<const DeckRecord*> both = BridgeDecks::decks_at(crossing);
    ASSERT_EQ(both.size(), 2U);
    // With two decks over one point, the single answer is the one on the higher layer.
    EXPECT_EQ(BridgeDecks::deck_at(crossing), over);
    EXPECT_GT(BridgeDecks::height_on(*over, crossing), BridgeDecks::height_on(*road, crossing) + 4.0);
}

TEST_F(DemoGround, UnderpassesAreSunkAndTheDamagedEntryRefused) {
    const std::span<const UnderpassRecord> all = Underpasses::all();
    ASSERT_FALSE(all.empty());
    for (const UnderpassRecord& u : all) {
        SCOPED_TRACE(u.id);
        EXPECT_TRUE(u.active);
        const double s = (u.s0 + u.s1) / 2.0;
        // Both profiles are read at the same distance along the axis, midway between s0 and s1,
        // where the floor must be more than 3 m below the top.
        EXPECT_LT(Underpasses::profile_at(u, UnderpassProfile::floor, s), Underpasses::profile_at(u, UnderpassProfile::top, s) - 3.0);
        EXPECT_GE(Underpasses::min_clearance(u).first, Underpasses::CLEARANCE - 0.05);
        // Samples and floor heights are parallel lists, and neighbours are compared from the
        // second one on. The floor may change by a tenth of the distance: between samples 5 m
        // apart, by 0.5 m at most.
        for (size_t k = 1; k < u.samples.size(); ++k) {
            EXPECT_LE(std::abs(u.floor[k] - u.floor[k - 1]), 0.1 * (u.samples[k] - u.samples[k - 1]) + 1e-9);
        }
    }
    // The damaged entry cannot be found among the records, all of which are active, so its refusal
    // is looked for in the log and must be there exactly once.
    size_t refused = 0;
    for (const std::string& line : logged) refused += line.find("hors de l'axe") != std::string::npos;
    EXPECT_EQ(refused, 1U);
}

TEST_F(DemoGround, TheIslandOfTheErdreIsAHoleInItsWater) {
    WaterMap water;
    water.load(BRUMALINE_DATA_DIR "/hydro/water.json", BRUMALINE_DATA_DIR "/hydro/water_mask.png");
    const WaterBody* erdre = nullptr;
    for (const WaterBody& b : water.bodies()) {
        if (b.id == "relation/1170893") erdre = &b;
    }
    ASSERT_NE(erdre, nullptr);
    const WaterPolygon* with_island = nullptr;
    for (const WaterPolygon& p : erdre->polygons) {
        if (!p.holes.empty()) with_island = &p;
    }
    ASSERT_NE(with_island, nullptr);
    // The mean of the ring's points, which lies inside a convex ring; an island bent like a hook
    // could put it in the water and upset the checks below.
    glm::dvec2 centre(0.0);
    for (const glm::dvec2 q : with_island->holes.front()) centre += q;
    centre /= static_cast<double>(with_island->holes.front().size());
    EXPECT_EQ(water.body_at_gps(centre.x, centre.y), nullptr) << "the island is dry";
    // The tile holding the island: its water pieces leave the island out and list its ring.
    const glm::dvec2 w = TerrainManager::gps_to_world(centre.x, centre.y);
    const glm::dvec2 ref = TerrainManager::reference_position();
    // Adding the offset in tiles to the reference and rounding down gives the tile's number;
    // taking the reference away again gives its corner in world metres. With a reference of 100.25
    // and a point half a tile east, 100.75 rounds down to 100, so the corner lies a quarter tile
    // west of the world's origin.
    const glm::dvec2 tile = (glm::dvec2(std::floor(ref.x + w.x / engine::map::TILE_SIZE), std::floor(ref.y + w.y / engine::map::TILE_SIZE)) - ref) * engine::map::TILE_SIZE;
    const std::shared_ptr<const WaterPieces> pieces = water.tile_water(tile, engine::map::TILE_SIZE);
    ASSERT_FALSE(pieces->empty());
    // Pieces are in the tile's frame, so the world point is moved by the tile's corner first.
    EXPECT_EQ(WaterMap::piece_at(*pieces, w - tile), nullptr);
    bool listed = false;
    // Two rings or more means an outline with at least one hole in it.
    for (const WaterPiece& p : *pieces) listed = listed || (p.body == erdre && p.rings->size() >= 2);
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace game
