// The track meshes: slab, rails and side walls of a line, every triangle facing the side it
// shows; bridge walls down to the deck; platforms on the line's profile; the surface look's
// colours, rail bands and edge bands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/terrain_manager.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_surface_look.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// A straight line along +x from the origin at height h, points every `step` m.
std::shared_ptr<TramLine> level_line(double length, double h, double step = 5.0) {
    auto line = std::make_shared<TramLine>();
    for (double x = 0.0; x <= length + 1e-9; x += step) {
        line->points.emplace_back(static_cast<float>(x), static_cast<float>(h), 0.0f);
        line->distances.push_back(static_cast<float>(x));
    }
    const auto segments = line->points.size() - 1;
    line->structures.assign(segments, TramLine::GROUND);
    line->surfaces.assign(segments, TramLine::CONCRETE);
    line->layers.assign(segments, 0);
    return line;
}

// The face normal of triangle t as the renderer takes it (counter-clockwise front).
glm::vec3 face(const MeshArrays& a, size_t t) {
    const glm::vec3& p = a.vertices[3 * t];
    return glm::cross(a.vertices[3 * t + 1] - p, a.vertices[3 * t + 2] - p);
}

struct Extent {
    glm::vec3 min{1e9f};
    glm::vec3 max{-1e9f};
};

Extent extent_of(const MeshArrays& a) {
    Extent e;
    for (const glm::vec3& v : a.vertices) {
        e.min = glm::min(e.min, v);
        e.max = glm::max(e.max, v);
    }
    return e;
}

class TrackMesh : public ::testing::Test {
protected:
    void SetUp() override { TerrainManager::clear(); }  // flat ground at 0 m
};

TEST_F(TrackMesh, ATenMetreStripGivesSlabRailsAndWallsFacingOutward) {
    const auto line = level_line(10.0, 0.5);
    MeshArrays slab, rails, sides;
    TramNetwork::add_track(slab, rails, *line, &sides);

    // Slab: 3.6 × 10 m at h + 0.09, two triangles per segment, facing up.
    ASSERT_EQ(slab.vertices.size(), 2u * 2u * 3u);
    const Extent s = extent_of(slab);
    EXPECT_NEAR(s.min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(s.max.x, 10.0f, 1e-5f);
    EXPECT_NEAR(s.max.z - s.min.z, 3.6f, 1e-5f);
    EXPECT_NEAR(s.min.y, 0.59f, 1e-5f);
    EXPECT_NEAR(s.max.y, 0.59f, 1e-5f);
    for (size_t t = 0; t < slab.vertices.size() / 3; ++t) {
        EXPECT_GT(face(slab, t).y, 0.0f) << t;
        EXPECT_EQ(slab.normals[3 * t], glm::vec3(0.0f, 1.0f, 0.0f));
    }

    // Rails: two strips of 0.08 m centred 0.7175 m either side, at h + 0.14.
    ASSERT_EQ(rails.vertices.size(), 2u * 2u * 2u * 3u);
    std::vector<float> zs;
    for (const glm::vec3& v : rails.vertices) {
        EXPECT_NEAR(v.y, 0.64f, 1e-5f);
        zs.push_back(v.z);
    }
    std::sort(zs.begin(), zs.end());
    EXPECT_NEAR(zs.front(), -0.7175f - 0.04f, 1e-5f);
    EXPECT_NEAR(zs.back(), 0.7175f + 0.04f, 1e-5f);
    EXPECT_TRUE(std::any_of(zs.begin(), zs.end(), [](float z) { return std::abs(z - (-0.7175f + 0.04f)) < 1e-5f; }));
    for (size_t t = 0; t < rails.vertices.size() / 3; ++t) EXPECT_GT(face(rails, t).y, 0.0f) << t;

    // Walls: the ground lies 0.59 m below the slab top on both sides; each faces away from the track.
    ASSERT_EQ(sides.vertices.size(), 2u * 2u * 2u * 3u);
    for (size_t t = 0; t < sides.vertices.size() / 3; ++t) {
        const glm::vec3 n = face(sides, t);
        const glm::vec3 outward = sides.normals[3 * t];
        const float z = sides.vertices[3 * t].z;
        EXPECT_NEAR(std::abs(z), 1.8f, 1e-5f);
        EXPECT_GT(n.z * z, 0.0f) << "wall " << t << " faces the track";
        EXPECT_GT(glm::dot(n, outward), 0.0f) << t;
        EXPECT_NEAR(outward.z, z > 0 ? 1.0f : -1.0f, 1e-5f);
    }
    const Extent w = extent_of(sides);
    EXPECT_NEAR(w.min.y, 0.0f, 1e-5f);
    EXPECT_NEAR(w.max.y, 0.59f, 1e-5f);
}

TEST_F(TrackMesh, WallsOnlyWhereTheGroundLiesMoreThanFiveCentimetresBelow) {
    for (const auto& [h, walls] : std::vector<std::pair<double, bool>>{{-0.05, false}, {-0.035, true}, {0.2, true}, {-1.0, false}}) {
        const auto line = level_line(10.0, h);
        MeshArrays slab, rails, sides;
        TramNetwork::add_track(slab, rails, *line, &sides);
        EXPECT_EQ(!sides.vertices.empty(), walls) << h;
        if (walls) {
            EXPECT_NEAR(extent_of(sides).min.y, 0.0f, 1e-5f) << "bottoms capped at the ground" << h;
        }
    }
}

TEST_F(TrackMesh, ABridgeWallGoesDownToTheDeckBaseAndAnUnderpassGetsNone) {
    auto line = level_line(20.0, 8.0);
    line->bases.assign(line->points.size(), 6.5f);
    line->structures = {TramLine::BRIDGE, TramLine::BRIDGE, TramLine::BELOW, TramLine::GROUND};
    MeshArrays slab, rails, sides;
    TramNetwork::add_track(slab, rails, *line, &sides);
    EXPECT_EQ(slab.vertices.size(), 4u * 2u * 3u);  // slab and rails everywhere
    EXPECT_EQ(rails.vertices.size(), 2u * 4u * 2u * 3u);
    // Segments 0 and 1 down to the deck (6.5 m), none under segment 2, segment 3 to the ground.
    ASSERT_EQ(sides.vertices.size(), 2u * 3u * 2u * 3u);
    for (size_t t = 0; t < sides.vertices.size() / 3; ++t) {
        float lowest = 1e9f, west = 1e9f;
        for (int k = 0; k < 3; ++k) {
            lowest = std::min(lowest, sides.vertices[3 * t + k].y);
            west = std::min(west, sides.vertices[3 * t + k].x);
        }
        EXPECT_FALSE(west >= 10.0f - 1e-4f && west < 15.0f - 1e-4f) << "a wall under the underpass segment";
        EXPECT_NEAR(lowest, west < 10.0f ? 6.5f : 0.0f, 1e-4f) << t;
    }

    // Bases that do not match the points: the terrain.
    line->bases.pop_back();
    MeshArrays s2, r2, w2;
    TramNetwork::add_track(s2, r2, *line, &w2);
    EXPECT_NEAR(extent_of(w2).min.y, 0.0f, 1e-5f);
}

TEST_F(TrackMesh, PlatformsTakeTheLineHeightNearEachVertexPlusThirtyCentimetres) {
    auto line = level_line(200.0, 0.0);
    for (size_t i = 0; i < line->points.size(); ++i) line->points[i].y = 0.05f * line->points[i].x;  // 5 % climb
    MeshArrays out;
    TramNetwork::add_platform(out, *line, std::vector<glm::dvec2>{{50.0, 2.0}, {90.0, 2.0}});
    EXPECT_TRUE(out.vertices.empty());  // two points: nothing

    TramNetwork::add_platform(out, *line, std::vector<glm::dvec2>{{50.0, 2.0}, {90.0, 2.0}, {90.0, 5.0}, {50.0, 5.0}});
    ASSERT_FALSE(out.vertices.empty());
    for (const glm::vec3& v : out.vertices) EXPECT_NEAR(v.y, 0.05f * v.x + 0.3f, 1e-4f) << v.x;
}

TEST_F(TrackMesh, APlatformBesideAHairpinTakesTheHeightOfTheWholeWindow) {
    // East 300 m climbing, back west 12 m north of it descending: every vertex takes what the
    // walkable surface takes, the nearest of the ±150 m window, wherever that window reaches.
    auto line = std::make_shared<TramLine>();
    for (int i = 0; i <= 60; ++i) line->points.emplace_back(5.0f * i, 0.02f * 5.0f * i, 0.0f);
    for (int i = 1; i <= 60; ++i) line->points.emplace_back(300.0f - 5.0f * i, 6.0f - 0.03f * 5.0f * i, -12.0f);
    float along = 0.0f;
    line->distances.push_back(0.0f);
    for (size_t i = 1; i < line->points.size(); ++i) {
        along += std::hypot(line->points[i].x - line->points[i - 1].x, line->points[i].z - line->points[i - 1].z);
        line->distances.push_back(along);
    }
    for (const double x : {40.0, 150.0, 290.0}) {
        const std::vector<glm::dvec2> ring = {{x, -9.0}, {x + 40.0, -9.0}, {x + 40.0, -4.0}, {x, -4.0}};
        MeshArrays out;
        TramNetwork::add_platform(out, *line, ring);
        ASSERT_FALSE(out.vertices.empty());
        const double d = line->project({x + 20.0, -6.5});
        for (const glm::vec3& v : out.vertices) {
            EXPECT_NEAR(v.y, line->height_near({v.x, v.z}, d - 150.0, d + 150.0) + 0.3, 1e-4) << x << " " << v.x << " " << v.z;
        }
    }
}

TEST_F(TrackMesh, TheSurfaceLookColoursTheSlabAndBandsGrassAndBallast) {
    auto line = level_line(150.0, 0.0);  // 30 segments
    for (size_t j = 10; j <= 20; ++j) line->surfaces[j] = TramLine::BALLAST;
    line->surfaces[25] = 9;  // an unknown code: concrete
    const std::vector<glm::vec4> colours = TramSurfaceLook::colors(*line);
    ASSERT_EQ(colours.size(), 30u);
    EXPECT_EQ(colours[9], TramSurfaceLook::COLORS[TramLine::CONCRETE]);
    EXPECT_EQ(colours[10], TramSurfaceLook::COLORS[TramLine::BALLAST]);
    EXPECT_EQ(colours[20], TramSurfaceLook::COLORS[TramLine::BALLAST]);
    EXPECT_EQ(colours[25], TramSurfaceLook::COLORS[TramLine::CONCRETE]);

    MeshArrays slab, rails;
    TramNetwork::add_track(slab, rails, *line, nullptr);
    // The slab (30 segments × 2), then per rail one band over rail points 10 … 21 (11 segments).
    ASSERT_EQ(slab.vertices.size(), (30u + 2u * 11u) * 2u * 3u);
    for (size_t v = 0; v < 30u * 6u; ++v) EXPECT_EQ(slab.colors[v], colours[v / 6]);
    for (size_t v = 30u * 6u; v < slab.vertices.size(); ++v) {
        EXPECT_EQ(slab.colors[v], TramSurfaceLook::SLEEPER);
        EXPECT_NEAR(slab.vertices[v].y, 0.098f, 1e-5f);
        EXPECT_GE(slab.vertices[v].x, 50.0f - 1e-4f);
        EXPECT_LE(slab.vertices[v].x, 105.0f + 1e-4f);
    }

    // Without surfaces: white slab, no bands.
    line->surfaces.clear();
    MeshArrays bare, bare_rails;
    TramNetwork::add_track(bare, bare_rails, *line, nullptr);
    EXPECT_EQ(bare.vertices.size(), 30u * 6u);
    for (const glm::vec4& c : bare.colors) EXPECT_EQ(c, glm::vec4(1.0f));
}

TEST_F(TrackMesh, EdgeBandsRunOnTheOuterSidesOnly) {
    // A single line: both sides; two lines 3.5 m apart: the outer sides only.
    const auto count_edges = [](const MeshArrays& slab, float z_sign) {
        int n = 0;
        for (size_t v = 0; v < slab.vertices.size(); ++v) {
            if (slab.colors[v] == TramSurfaceLook::EDGE && slab.vertices[v].z * z_sign > 0.0f) ++n;
        }
        return n;
    };
    const std::vector<std::shared_ptr<TramLine>> single = {level_line(50.0, 0.0)};
    MeshArrays one;
    TramSurfaceLook::add_edges(one, single);
    EXPECT_EQ(count_edges(one, 1.0f), 10 * 6);
    EXPECT_EQ(count_edges(one, -1.0f), 10 * 6);
    for (size_t v = 0; v < one.vertices.size(); ++v) {
        EXPECT_NEAR(std::abs(one.vertices[v].z), 1.69f + (std::abs(one.vertices[v].z) > 1.69f ? 0.11f : -0.11f), 1e-4f);
        EXPECT_NEAR(one.vertices[v].y, 0.096f, 1e-5f);
    }

    auto second = level_line(50.0, 0.0);
    for (glm::vec3& p : second->points) p.z = 3.5f;
    const std::vector<std::shared_ptr<TramLine>> pair = {single[0], second};
    MeshArrays two;
    TramSurfaceLook::add_edges(two, pair);
    int outer_first = 0, inner = 0, outer_second = 0;
    for (size_t v = 0; v < two.vertices.size(); ++v) {
        const float z = two.vertices[v].z;
        if (z < -1.0f) ++outer_first;
        else if (z > 4.5f) ++outer_second;
        else ++inner;
    }
    EXPECT_EQ(outer_first, 10 * 6);
    EXPECT_EQ(outer_second, 10 * 6);
    EXPECT_EQ(inner, 0);
}

class TrackScene : public NullRendererTest {};

TEST_F(TrackScene, TheTracksStandAsChunksWithoutShadows) {
    TerrainManager::clear();
    engine::SceneTree tree;
    auto n = std::make_unique<TramNetwork>();
    n->auto_setup = false;
    TramNetwork* network = tree.root()->add(std::move(n));
    auto line = level_line(900.0, 0.5);
    for (glm::vec3& p : line->points) p.z = 200.0f;  // inside one row of chunks
    line->platforms.push_back({{100.0, 202.0}, {140.0, 202.0}, {140.0, 205.0}, {100.0, 205.0}});
    network->lines = {line};
    network->_build_tracks();
    for (const char* name : {"TrackSlab", "Rails", "TrackEmbankment", "Platforms"}) {
        auto* holder = network->find_child(std::string("Chunks") + name);
        ASSERT_NE(holder, nullptr) << name;
        ASSERT_FALSE(holder->get_children().empty()) << name;
        for (const auto& child : holder->get_children()) {
            const auto* chunk = dynamic_cast<const engine::MeshInstance3D*>(child.get());
            ASSERT_NE(chunk, nullptr);
            EXPECT_EQ(chunk->cast_shadows(), engine::render::ShadowCasting::off) << name;
            EXPECT_GT(chunk->visibility_range().end, 0.0f);
        }
    }
    // 900 m along x: three chunks of 400 m.
    EXPECT_EQ(network->find_child("ChunksTrackSlab")->get_children().size(), 3u);
}

}  // namespace
}  // namespace game
