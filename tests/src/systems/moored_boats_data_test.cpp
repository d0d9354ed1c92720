/*
 * Checks what is derived from the moored boats' data: scale, transform, footprint, door, deck
 * slabs and exclusion polygons, each worked out from a boat's row and its model. MooredBoatsData
 * holds one shared set, filled either by load_data from JSON in memory or by reload from the two
 * files. Positions are stored as longitude and latitude and become world metres through
 * TerrainManager, so the terrain is loaded first and the results move with its reference position.
 */
#include "src/systems/moored_boats_data.h"

#include <cmath>

#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class MooredBoatsDataTest : public GroundFixture {
protected:
    // The boats outlast a test, so they are cleared on both sides of it. The base is set up first
    // and torn down last, as the terrain belongs to its part.
    void SetUp() override {
        GroundFixture::SetUp();
        MooredBoatsData::clear();
        load_flat_terrain(5.0);
    }
    void TearDown() override {
        MooredBoatsData::clear();
        GroundFixture::TearDown();
    }

    // One boat of the model "barge" at world (x, z), 4 m up, with the given heading and scale.
    static Json boat_at(double x, double z, double cap, Json scale, const char* variant = "nue") {
        // Goes from world to GPS so that a test can give its boat in metres and expect the same
        // metres back.
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return Json{{"id", "b1"}, {"modele", "barge"}, {"variante", variant}, {"lon", g.x}, {"lat", g.y},
                    {"cap", cap}, {"niveau", 4.0}, {"echelle", std::move(scale)}};
    }
    // A barge 4 m wide, 20 m long, its deck 1 m up; boxes whose tops lie 0.05 and 0.07 m above the deck.
    static Json models() {
        // A box is the lower and upper bound on x, y and z in turn. "haute" repeats the deck and
        // boxes with other values to show which side wins, and "sans_boites" has no boxes, so its
        // variant can supply them.
        return Json::parse(R"({"fichier": "assets/models/bateaux/b.glb", "modeles": {"barge": {
            "largeur": 4.0, "longueur": 20.0, "pont": 1.0,
            "entree": {"x": 0.0, "z": 3.0}, "porte": {"x": 0.0, "z": 4.0},
            "collisions": [[-2, 2, -1, 1.05, -10, 10], [-1, 1, 1.0, 1.07, 0, 2]],
            "variantes": {"nue": {}, "haute": {"pont": 9.0, "collisions": [], "couleur": "rouge"}}},
            "sans_boites": {"largeur": 1, "longueur": 1, "pont": 0, "variantes": {"ajout": {"collisions": [[0, 1, 0, 1, 0, 1]]}}}}})");
    }
};

TEST_F(MooredBoatsDataTest, TheHeightScaleFollowsTheSmallerOfTheTwoWithinBounds) {
    // Height takes the smaller scale, held between 0.85 and 1: 1.2 and 0.9 give 0.9, 1.3 and 1.2
    // give 1, 0.7 and 0.8 give 0.85.
    const struct {
        double sx, sz;
        glm::vec3 want;
    } cases[] = {{1.2, 0.9, {1.2F, 0.9F, 0.9F}}, {1.3, 1.2, {1.3F, 1.0F, 1.2F}}, {0.7, 0.8, {0.7F, 0.85F, 0.8F}}};
    for (const auto& c : cases) {
        const glm::vec3 s = MooredBoatsData::scale_of(boat_at(0, 0, 0, Json::array({c.sx, c.sz})));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], c.want[k], 1e-6) << c.sx << ", " << c.sz;
    }
}

TEST_F(MooredBoatsDataTest, DeckSlabsAreTheBoxesWhoseTopIsAtTheDeck) {
    MooredBoatsData::load_data(Json{{"bateaux", Json::array({boat_at(50, 0, 0, Json::array({1.0, 1.0}))})}}, models());
    const std::vector<GlobalSlab> slabs = MooredBoatsData::deck_slabs();
    ASSERT_EQ(slabs.size(), 1U);  // 0.05 m above the deck kept, 0.07 m not
    // The boat's level of 4 plus the box top at 1.05; the deck height itself only picks the box.
    EXPECT_NEAR(slabs[0].height({50.0, 0.0}), 4.0 + 1.05, 1e-6);
    EXPECT_NEAR(slabs[0].rect.min.x, 48.0, 1e-4);
    EXPECT_NEAR(slabs[0].rect.max.x, 52.0, 1e-4);
    // The rectangle's y is world z, along which the 20 m length lies at heading 0.
    EXPECT_NEAR(slabs[0].rect.max.y - slabs[0].rect.min.y, 20.0, 1e-4);
}

TEST_F(MooredBoatsDataTest, AHeadingOf90TurnsTheBowEastAndTheDoorFacesTheStandingPoint) {
    MooredBoatsData::load_data(Json{{"bateaux", Json::array({boat_at(50, 0, 90, Json::array({1.0, 1.0}))})}}, models());
    const Json& boat = *MooredBoatsData::boat("b1");
    // The bow is at -z in the model, so a quarter turn carries its 10 m to the east: 50 + 10 = 60.
    const glm::vec3 bow = MooredBoatsData::transform_of(boat).xform({0, 0, -10});
    EXPECT_NEAR(bow.x, 60.0, 1e-4);
    EXPECT_NEAR(bow.z, 0.0, 1e-4);
    const engine::geom::Ring f = MooredBoatsData::footprint(boat);
    ASSERT_EQ(f.size(), 4U);
    EXPECT_NEAR(f[0].x, 40.0, 1e-4);  // (+x, +z) of the model: astern, to the south
    EXPECT_NEAR(f[0].y, 2.0, 1e-4);
    const std::optional<BoatDoor> door = MooredBoatsData::door("b1");
    ASSERT_TRUE(door);
    // Model +z now points west: the entry at z 3 gives 50 - 3 = 47, and the door at z 4 gives 46.
    EXPECT_NEAR(door->position.x, 47.0, 1e-4);
    // Level, deck and a 2 cm lift above it.
    EXPECT_NEAR(door->position.y, 4.0 + 1.0 + 0.02, 1e-4);
    EXPECT_NEAR(door->wall.x, 46.0, 1e-4);
    // From the wall at 46 to the standing point at 47 is due east, x 1 and z 0, hence a quarter
    // turn.
    EXPECT_NEAR(door->yaw, std::atan2(1.0, 0.0), 1e-4);
    EXPECT_FALSE(MooredBoatsData::door("inconnu"));
}

TEST_F(MooredBoatsDataTest, AVariantOnlyAddsTheKeysItsModelLacks) {
    MooredBoatsData::load_data(Json::object(), models());
    const Json high = MooredBoatsData::model("barge", "haute");
    // The model's own values win: 1.0 over the variant's 9.0, and two boxes over its empty list.
    EXPECT_EQ(high["pont"], 1.0);
    EXPECT_EQ(high["collisions"].size(), 2U);
    EXPECT_EQ(high["couleur"], "rouge");
    EXPECT_EQ(MooredBoatsData::model("sans_boites", "ajout")["collisions"].size(), 1U);
    // An unknown variant or model gives an empty object, not a failure.
    EXPECT_TRUE(MooredBoatsData::model("barge", "absente").empty());
    EXPECT_TRUE(MooredBoatsData::model("absent", "nue").empty());
    EXPECT_EQ(MooredBoatsData::models_file(), "assets/models/bateaux/b.glb");
    EXPECT_EQ(MooredBoatsData::mesh_name(boat_at(0, 0, 0, Json::array({1, 1}), "haute"), 1), "barge_haute_lod1");
}

TEST_F(MooredBoatsDataTest, BoatsGoOnlyWithoutTheTileCacheAndWorldAnswersFollowTheReference) {
    write(std::string(MooredBoatsData::BOATS_FILE),
          Json{{"bateaux", Json::array({boat_at(50, 0, 0, Json::array({1.0, 1.0}))})},
               {"emprises", Json::array({Json{{"contour", Json::parse("[" + gps(0, 0) + "," + gps(10, 0) + "," + gps(10, 10) + "]")}}})}}
              .dump());
    write(std::string(MooredBoatsData::MODELS_FILE), models().dump());
    // It takes both arguments together to leave the boats out; the first alone changes nothing.
    // The file holds one boat and one outline, so the same number serves for both counts.
    for (const auto& [args, boats] : std::vector<std::pair<std::vector<std::string>, size_t>>{
             {{}, 1U}, {{"--sans-bateaux-amarres"}, 1U}, {{"--sans-bateaux-amarres", "--no-tile-cache"}, 0U}}) {
        use_args(args);
        MooredBoatsData::reload();
        EXPECT_EQ(MooredBoatsData::boats().size(), boats) << args.size();
        EXPECT_EQ(MooredBoatsData::exclusion_polygons().size(), boats);
    }
    // The last pass left no boats, and the [0] accesses below need one.
    use_args({});
    MooredBoatsData::reload();
    const double before = MooredBoatsData::exclusion_polygons()[0][1].x;
    const double slab_before = MooredBoatsData::deck_slabs()[0].rect.min.x;
    // The reference counts in tiles: one tile further east puts every world x one TILE_SIZE lower,
    // without a reload.
    TerrainManager::set_reference_position(TerrainManager::reference_position() + glm::dvec2(1.0, 0.0));
    EXPECT_NEAR(MooredBoatsData::exclusion_polygons()[0][1].x, before - engine::map::TILE_SIZE, 1e-6);
    EXPECT_NEAR(MooredBoatsData::deck_slabs()[0].rect.min.x, slab_before - engine::map::TILE_SIZE, 1e-3);
}

}  // namespace
}  // namespace game
