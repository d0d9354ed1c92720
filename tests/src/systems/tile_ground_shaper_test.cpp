// The ground a tile's shaper lays: its colour where a landmark cuts it, and the kerbs in the
// tile's collider: a wheel's ray finds the sidewalk a kerb above the carriageway, and a walker's
// capsule still steps up onto it rather than standing against it.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/format.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/tile_ground_shaper.h"
#include "tests/support/collider_faces.h"
#include "tests/support/ground_fixture.h"

namespace {

using game::TileGroundShaper;

constexpr float LIFT = 0.06F;       // the map's roads above their ground
constexpr float HALF_ROAD = 4.0F;   // an 8 m carriageway along x at z = 50

engine::map::TileData street(std::uint8_t flags) {
    engine::map::TileData data;
    data.tile_size = 100.0F;
    engine::map::TileRoad road;
    road.width = 2.0F * HALF_ROAD;
    road.flags = flags;
    road.points = {{0.0F, 50.0F}, {100.0F, 50.0F}};
    data.roads.push_back(road);
    return data;
}

// A flat ground at 0 and the kerb faces of `data` as the tile's collider does.
game::ColliderFaces kerb_world(const engine::map::TileData& data) {
    return game::ColliderFaces(TileGroundShaper::kerb_faces(data, glm::dvec3(0.0), LIFT));
}

class TileGroundShaperCut : public game::GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        game::LandmarkExclusions::clear();
        load_flat_terrain(20.0);
        const glm::dvec2 o = game::TerrainManager::world_to_gps({0.0, 0.0});
        write("landmarks/fosse.json", engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f},
            "ground_cuts": [{"polygon": [[0, 0], [10, 0], [10, 10], [0, 10]], "floor": -3}]})", o.x, o.y));
    }
    void TearDown() override {
        game::LandmarkExclusions::clear();
        GroundFixture::TearDown();
    }
};

TEST_F(TileGroundShaperCut, TheGroundOfATileWithACutKeepsTheTerrainsColour) {
    ASSERT_EQ(game::LandmarkExclusions::cuts().size(), 1U);
    const glm::vec4 terrain(0.54F, 0.56F, 0.48F, 1.0F);
    engine::render::SurfaceArrays out;
    ASSERT_TRUE(TileGroundShaper().ground(out, 100.0F, 10, {-50.0, 0.0, -50.0}, terrain));
    ASSERT_FALSE(out.colors.empty());
    ASSERT_EQ(out.colors.size(), out.positions.size());
    for (const glm::vec4& c : out.colors) {
        ASSERT_EQ(glm::vec3(c), glm::vec3(terrain));
        ASSERT_EQ(c.a, 1.0F);  // ground without a paving layer
    }
    // A tile without cut or quay is left to the built-in grid.
    engine::render::SurfaceArrays none;
    EXPECT_FALSE(TileGroundShaper().ground(none, 100.0F, 10, {500.0, 0.0, 500.0}, terrain));
}

TEST(TileGroundShaper, KerbFacesRaiseTheSidewalksInTheCollider) {
    game::TerrainManager::clear();
    const float top = static_cast<float>(TileGroundShaper::KERB_HEIGHT) + LIFT;
    const float run = static_cast<float>(TileGroundShaper::KERB_RUN);
    const game::ColliderFaces both = kerb_world(street(engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT));
    struct Case {
        float across;  // m from the centre line (+ left of the points' direction, towards -z)
        float height;
        const char* where;
    };
    // The face leans out from the drawn kerb line into the carriageway: a wheel's ray climbs it
    // over KERB_RUN before the line and finds the sidewalk's full height past it.
    for (const Case& c : {Case{0.0F, 0.0F, "carriageway centre"}, Case{HALF_ROAD - 0.5F, 0.0F, "carriageway by the kerb"},
                          Case{HALF_ROAD - run - 0.05F, 0.0F, "carriageway at the face's foot"},
                          Case{HALF_ROAD + 0.05F, top, "left sidewalk at the drawn kerb"},
                          Case{HALF_ROAD + 0.5F, top, "left sidewalk"}, Case{-(HALF_ROAD + 1.5F), top, "right sidewalk"},
                          Case{HALF_ROAD + 3.0F, 0.0F, "beyond the sidewalk"}}) {
        EXPECT_NEAR(both.ground_at(30.0F, 50.0F - c.across), c.height, 0.01F) << c.where;
    }
    const float mid = both.ground_at(30.0F, 50.0F - (HALF_ROAD - run * 0.5F));
    EXPECT_GT(mid, 0.02F);
    EXPECT_LT(mid, top - 0.02F);
    // A side without a sidewalk has no kerb; a bridge lays none of its own.
    const game::ColliderFaces left_only = kerb_world(street(engine::map::ROAD_SIDEWALK_LEFT));
    EXPECT_NEAR(left_only.ground_at(30.0F, 50.0F + HALF_ROAD + 0.5F), 0.0F, 0.01F);
    EXPECT_NEAR(left_only.ground_at(30.0F, 50.0F - HALF_ROAD - 0.5F), top, 0.01F);
    EXPECT_TRUE(TileGroundShaper::kerb_faces(street(engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_BRIDGE), glm::dvec3(0.0), LIFT).empty());
    EXPECT_TRUE(TileGroundShaper::kerb_faces(street(0), glm::dvec3(0.0), LIFT).empty());
}

TEST(TileGroundShaper, AWalkerStepsUpTheKerbOntoTheSidewalk) {
    game::TerrainManager::clear();
    game::ColliderFaces w = kerb_world(street(engine::map::ROAD_SIDEWALK_LEFT));
    // The player's capsule, walking at 2 m/s from the carriageway across the kerb (towards -z).
    const glm::vec3 end = w.walk({30.0F, 0.02F, 50.0F - (HALF_ROAD - 1.5F)}, {0.0F, -3.0F, -2.0F}, 90);
    EXPECT_LT(end.z, 50.0F - HALF_ROAD - 0.5F) << "held at the kerb";
    EXPECT_NEAR(end.y, static_cast<float>(TileGroundShaper::KERB_HEIGHT) + LIFT, 0.03F);
}

}  // namespace
