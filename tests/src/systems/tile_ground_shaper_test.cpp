// The ground a tile's shaper lays: its colour where a landmark cuts it, and the kerbs in the
// tile's collider: a wheel's ray finds the sidewalk a kerb above the carriageway, its face near
// upright on the drawn kerb line, and a walker's capsule still steps up onto it rather than
// standing against it.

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
    for (const Case& c : {Case{0.0F, 0.0F, "carriageway centre"}, Case{HALF_ROAD - 0.5F, 0.0F, "carriageway by the kerb"},
                          Case{HALF_ROAD - run - 0.02F, 0.0F, "carriageway at the kerb's foot"},
                          Case{HALF_ROAD + 0.02F, top, "left sidewalk at the drawn kerb"},
                          Case{HALF_ROAD + 0.5F, top, "left sidewalk"}, Case{-(HALF_ROAD + 1.5F), top, "right sidewalk"},
                          Case{HALF_ROAD + 3.0F, 0.0F, "beyond the sidewalk"}}) {
        EXPECT_NEAR(both.ground_at(30.0F, 50.0F - c.across), c.height, 0.01F) << c.where;
    }
    // Across the kerb in 1 cm steps: the face stands upright from the ground to the height the
    // carriageway is drawn at, then the kerb leans out no more than KERB_RUN from the drawn line,
    // where the sidewalk's full height begins, as the drawn kerb's top edge does.
    EXPECT_LE(run, 0.15F);
    float foot = 0.0F, full = 0.0F, riser = 0.0F;
    for (int i = 0; i <= 60; ++i) {
        const float across = HALF_ROAD - 0.4F + 0.01F * static_cast<float>(i);
        const float h = both.ground_at(30.0F, 50.0F - across);
        if (foot == 0.0F && h > 0.005F) {
            foot = across;
            riser = h;
        }
        if (full == 0.0F && h > top - 0.005F) full = across;
    }
    EXPECT_NEAR(full, HALF_ROAD, 0.015F) << "the kerb's top edge off the drawn line";
    EXPECT_NEAR(foot, HALF_ROAD - run, 0.015F) << "the kerb's foot";
    EXPECT_GT(riser, LIFT - 0.01F) << "no upright riser under the carriageway's height";
    const float mid = both.ground_at(30.0F, 50.0F - (HALF_ROAD - run * 0.5F));
    EXPECT_NEAR(mid, (LIFT + top) * 0.5F, 0.01F);
    // A side without a sidewalk has no kerb; a bridge lays none of its own.
    const game::ColliderFaces left_only = kerb_world(street(engine::map::ROAD_SIDEWALK_LEFT));
    EXPECT_NEAR(left_only.ground_at(30.0F, 50.0F + HALF_ROAD + 0.5F), 0.0F, 0.01F);
    EXPECT_NEAR(left_only.ground_at(30.0F, 50.0F - HALF_ROAD - 0.5F), top, 0.01F);
    EXPECT_TRUE(TileGroundShaper::kerb_faces(street(engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_BRIDGE), glm::dvec3(0.0), LIFT).empty());
    EXPECT_TRUE(TileGroundShaper::kerb_faces(street(0), glm::dvec3(0.0), LIFT).empty());
}

// A street meeting another (its sidewalks run on to its end in the other's lanes, and the other's
// sidewalk across its mouth), a way split in two records running straight on, and two chords of a
// roundabout turning 37°: no kerb stands in any carriageway, and every kerb away from them stays.
TEST(TileGroundShaper, KerbsGiveWayToTheCarriagewaysTheyRunInto) {
    game::TerrainManager::clear();
    engine::map::TileData data;
    data.tile_size = 100.0F;
    const auto add = [&data](std::vector<engine::map::TilePoint> points, float width) {
        engine::map::TileRoad road;
        road.width = width;
        road.flags = engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT;
        road.points = std::move(points);
        data.roads.push_back(road);
    };
    add({{0, 50}, {100, 50}}, 8.0F);   // the main street
    add({{50, 50}, {50, 100}}, 6.0F);  // the street meeting it, from the south
    add({{0, 80}, {20, 80}}, 6.0F);    // one way in two records
    add({{20, 80}, {40, 80}}, 6.0F);
    add({{10, 20}, {40, 20}}, 6.5F);   // two chords
    add({{40, 20}, {64, 2}}, 6.5F);
    const game::ColliderFaces w = kerb_world(data);
    for (const engine::map::TileRoad& road : data.roads) {
        const glm::vec2 a(road.points[0].x, road.points[0].z), b(road.points[1].x, road.points[1].z);
        const glm::vec2 along = glm::normalize(b - a), across(-along.y, along.x);
        int kerbed = 0;
        for (float s = 0.0F; s <= glm::length(b - a); s += 0.5F) {
            for (float l = -(road.width * 0.5F - 0.3F); l <= road.width * 0.5F - 0.3F; l += 0.5F) {
                const glm::vec2 p = a + along * s + across * l;
                if (w.ground_at(p.x, p.y) > 0.01F) ++kerbed;
            }
        }
        EXPECT_EQ(kerbed, 0) << "kerbs in the carriageway from (" << a.x << ", " << a.y << ")";
    }
    const float top = static_cast<float>(TileGroundShaper::KERB_HEIGHT) + LIFT;
    struct Kept {
        float x, z;
        const char* where;
    };
    for (const Kept& k : {Kept{44.0F, 55.0F, "main street, west of the mouth"}, Kept{56.0F, 55.0F, "main street, east of the mouth"},
                          Kept{50.0F, 45.0F, "main street, across from the mouth"}, Kept{54.0F, 80.0F, "the street met"},
                          Kept{20.0F, 76.0F, "where the records meet, left"}, Kept{20.0F, 84.0F, "where the records meet, right"},
                          Kept{25.0F, 15.75F, "first chord, inside the turn"}, Kept{25.0F, 24.25F, "first chord, outside the turn"}}) {
        EXPECT_NEAR(w.ground_at(k.x, k.z), top, 0.01F) << k.where;
    }
}

TEST(TileGroundShaper, AWalkerStepsUpTheKerbOntoTheSidewalk) {
    game::TerrainManager::clear();
    game::ColliderFaces w = kerb_world(street(engine::map::ROAD_SIDEWALK_LEFT));
    struct Case {
        glm::vec3 velocity;  // m/s, a fall included; towards -z crosses the kerb
        float floor_max_angle, snap;
        const char* who;
    };
    // The player's capsule, and a pedestrian's (its body's own floor settings), from the
    // carriageway across the kerb, square and slantwise.
    for (const Case& c : {Case{{0.0F, -3.0F, -2.0F}, 0.8F, 0.3F, "player, square"},
                          Case{{1.0F, -3.0F, -1.0F}, 0.8F, 0.3F, "player, slantwise"},
                          Case{{0.0F, -3.0F, -1.4F}, engine::physics::CharacterSettings{}.floor_max_angle,
                               engine::physics::CharacterSettings{}.floor_snap_length, "pedestrian, square"},
                          Case{{0.7F, -3.0F, -0.7F}, engine::physics::CharacterSettings{}.floor_max_angle,
                               engine::physics::CharacterSettings{}.floor_snap_length, "pedestrian, slantwise"}}) {
        // Far enough to end 1 m onto the 2 m sidewalk, unless held.
        const int ticks = static_cast<int>(2.5F / -c.velocity.z * 60.0F);
        const glm::vec3 end = w.walk({30.0F, 0.02F, 50.0F - (HALF_ROAD - 1.5F)}, c.velocity, ticks, c.floor_max_angle, c.snap);
        EXPECT_LT(end.z, 50.0F - HALF_ROAD - 0.5F) << c.who << ": held at the kerb";
        EXPECT_NEAR(end.y, static_cast<float>(TileGroundShaper::KERB_HEIGHT) + LIFT, 0.03F) << c.who;
    }
}

}  // namespace
