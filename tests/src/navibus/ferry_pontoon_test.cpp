// The floating pontoons: their plan from a stop record (walkways and their rise, the railing's
// openings, the pole and the piles), the mesher's parts, and a pontoon that rides the water:
// a deck one walks on, walkways re-aimed only when the level moves a centimetre or more.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/label3d.h"
#include "engine/scene3d/world3d.h"
#include "src/navibus/ferry_mesher.h"
#include "src/navibus/ferry_pontoon.h"
#include "tests/src/navibus/ferry_test_routes.h"

namespace game {
namespace {

using ferry_test::Json;

// A 20 × 6 m deck centred on the origin along the east, boats to the south, and the walkways
// given (points as metres east and north).
Json stop_record(const Json& access = Json::array()) {
    return {{"lon", 0.0},
            {"lat", 0.0},
            {"berths", {{"NL", {{"out", {0, -1}}}}, {"N2", Json::object()}}},
            {"pontoon",
             {{"ring", {{-10, -3}, {10, -3}, {10, 3}, {-10, 3}}},
              {"box", {{"center", {0, 0}}, {"axis", {1, 0}}, {"half_length", 10}, {"half_width", 3}}},
              {"shelter", true}}},
            {"access", access}};
}

// A gangway from the deck's land edge north to the quay in pieces of 4, 4 and 2 m.
Json gangway() {
    return Json::array({{{"points", {{0, 3}, {0, 7}, {0, 11}, {0, 13}}}, {"bridge", true}, {"generated", true}}});
}

FerryPontoonPlan plan_of(const Json& record) { return FerryPontoonPlan::from_dict("Gare Maritime", record, ferry_test::metres); }

TEST(FerryPontoonPlan, GangwayRisesEvenlyFromTheDeckToTheQuay) {
    const FerryPontoonPlan plan = plan_of(stop_record(gangway()));
    ASSERT_EQ(plan.spans.size(), 3u);
    ASSERT_EQ(plan.landings.size(), 1u);
    EXPECT_NEAR(plan.landings[0].y, -13.0, 1e-9);
    const double fractions[] = {0.0, 0.4, 0.8, 1.0};
    const double heights[] = {3.9, 4.74, 5.58, 6.0};  // water 3.0 (deck 3.9), quay 6.0
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(plan.spans[static_cast<size_t>(i)].ta, fractions[i], 1e-9);
        EXPECT_NEAR(plan.spans[static_cast<size_t>(i)].tb, fractions[i + 1], 1e-9);
        const auto [a, b] = plan.span_ends(i, 3.0, 6.0);
        EXPECT_NEAR(a.y, heights[i], 1e-9) << i;
        EXPECT_NEAR(b.y, heights[i + 1], 1e-9) << i;
    }
    EXPECT_TRUE(plan.spans[0].generated);
}

TEST(FerryPontoonPlan, FloatingWalkwaysLieFlatAndShortOrSinglePointAccessesAddNothing) {
    const Json access = Json::array({
        {{"points", {{-4, 3}, {-4, 3.03}, {-4, 9}}}},          // a 3 cm piece, then a floating walkway
        {{"points", {{5, 3}}}, {"bridge", true}},               // one point: nothing
    });
    const FerryPontoonPlan plan = plan_of(stop_record(access));
    ASSERT_EQ(plan.spans.size(), 1u);
    EXPECT_TRUE(plan.landings.empty());
    const auto [a, b] = plan.span_ends(0, 3.0, 6.0);
    EXPECT_NEAR(a.y, 3.9, 1e-9);
    EXPECT_NEAR(b.y, 3.9, 1e-9);
    EXPECT_NEAR(a.z, -3.03, 1e-9);  // the short piece still leads up to it
    // A gangway whose first 0.04 m is too short for a span still counts it in its rise.
    const FerryPontoonPlan g = plan_of(stop_record(Json::array({{{"points", {{0, 3}, {0, 3.04}, {0, 4.04}}}, {"bridge", true}}})));
    ASSERT_EQ(g.spans.size(), 1u);
    EXPECT_NEAR(g.spans[0].ta, 0.04 / 1.04, 1e-9);
}

TEST(FerryPontoonPlan, BoxBerthLinesPilesAndPlaces) {
    const FerryPontoonPlan plan = plan_of(stop_record());
    EXPECT_EQ(plan.lines, (std::vector<std::string>{"N2", "NL"}));
    EXPECT_NEAR(plan.out.x, 0.0, 1e-9);  // south on the map is +z in the world
    EXPECT_NEAR(plan.out.y, 1.0, 1e-9);
    EXPECT_TRUE(plan.shelter);
    ASSERT_EQ(plan.piles.size(), 2u);
    EXPECT_NEAR(plan.piles[0].x, -7.5, 1e-9);
    EXPECT_NEAR(plan.piles[1].x, 7.5, 1e-9);
    EXPECT_NEAR(plan.piles[0].y, -3.4, 1e-9);  // just off the land edge
    const glm::dvec2 shelter = plan.shelter_position();
    EXPECT_NEAR(shelter.y, -1.9, 1e-9);
    // Without walkways the pole stands near the land edge, 1 m in from the +axis end.
    EXPECT_NEAR(plan.pole_position().x, 9.0, 1e-9);
    EXPECT_NEAR(plan.pole_position().y, -2.5, 1e-9);
    EXPECT_NEAR(plan.facing_river(), 0.0, 1e-9);  // +z towards the water
    // Beside a walkway, 0.45 m beyond its right-hand edge walking ashore.
    const FerryPontoonPlan g = plan_of(stop_record(gangway()));
    EXPECT_NEAR(g.pole_position().x, 1.25, 1e-9);
    EXPECT_NEAR(g.pole_position().y, -3.0, 1e-9);
    // Without berths the water lies a quarter turn clockwise from the axis.
    Json bare = stop_record();
    bare.erase("berths");
    const FerryPontoonPlan b = plan_of(bare);
    EXPECT_NEAR(b.out.x, 0.0, 1e-9);
    EXPECT_NEAR(b.out.y, 1.0, 1e-9);
}

TEST(FerryPontoon, LandRailingOpensTwoMetresAtEachWalkwayStart) {
    struct Case {
        std::vector<double> starts;  // east, on the land edge
        std::vector<std::pair<float, float>> pieces;
    };
    const Case cases[] = {
        {{}, {{-9.92f, 9.92f}}},
        {{0.0}, {{-9.92f, -1.0f}, {1.0f, 9.92f}}},
        {{0.0, 1.5}, {{-9.92f, -1.0f}, {2.5f, 9.92f}}},   // one opening, no stub between
        {{-8.8}, {{-7.8f, 9.92f}}},                         // a 0.22 m stub is left out
    };
    for (const Case& c : cases) {
        Json access = Json::array();
        for (const double e : c.starts) access.push_back({{"points", {{e, 3}, {e, 9}}}});
        const auto pieces = FerryPontoon::land_railing(plan_of(stop_record(access)));
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.starts.size();
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].first, c.pieces[i].first, 1e-4);
            EXPECT_NEAR(pieces[i].second, c.pieces[i].second, 1e-4);
        }
    }
}

TEST(FerryMesher, RailingPostsBarsAndSlabs) {
    EXPECT_EQ(FerryMesher::post_count(3.0f), 3);
    EXPECT_EQ(FerryMesher::post_count(3.1f), 4);
    constexpr int BOX = 12;  // triangles
    for (const auto& [length, posts] : {std::pair{3.0f, 3}, std::pair{3.1f, 4}}) {
        FerryMeshBuilder b = FerryMesher::begin();
        FerryMesher::railing(b, {0, 0, 0}, {length, 0, 0}, 1.05f, FerryPontoon::RAIL);
        EXPECT_EQ(b.triangle_count(), BOX * (2 + posts)) << length;
        float top = 0.0f;
        for (const glm::vec3& p : b.positions) top = std::max(top, p.y);
        EXPECT_NEAR(top, 1.05f + FerryMesher::TOP_RAIL / 2.0f, 1e-5);
    }
    FerryMeshBuilder b = FerryMesher::begin();
    FerryMesher::bar(b, {0, 0, 0}, {0.005f, 0, 0}, 0.1f, FerryPontoon::RAIL);
    EXPECT_EQ(b.triangle_count(), 0);
    FerryMesher::bar(b, {0, 0, 0}, {0, 2, 0}, 0.1f, FerryPontoon::RAIL);  // upright
    ASSERT_EQ(b.triangle_count(), BOX);
    for (const glm::vec3& p : b.positions) {
        EXPECT_NEAR(std::abs(p.x), 0.05f, 1e-5);
        EXPECT_NEAR(std::abs(p.z), 0.05f, 1e-5);
    }
    // A slab: top and bottom of two triangles each, four walls; its top faces up.
    FerryMeshBuilder s = FerryMesher::begin();
    const std::vector<glm::vec2> ring = {{0, 0}, {0, 2}, {3, 2}, {3, 0}};  // either winding
    FerryMesher::slab(s, ring, -0.6f, 0.9f, FerryPontoon::DECK, FerryPontoon::FLOAT);
    ASSERT_EQ(s.triangle_count(), 2 + 2 + 8);
    const glm::vec3 n = glm::cross(s.positions[1] - s.positions[0], s.positions[2] - s.positions[0]);
    EXPECT_GT(n.y, 0.0f);
    EXPECT_EQ(s.colors[0], glm::vec4(FerryPontoon::DECK, 1.0f));
    // An open tube: a wall quad and a top triangle per side.
    FerryMeshBuilder t = FerryMesher::begin();
    FerryMesher::tube(t, {0, 0}, 0.35f, -6.0f, 4.0f, FerryPontoon::PILE);
    EXPECT_EQ(t.triangle_count(), 8 * 3);
}

// A pontoon in a scene with physics, on water 3.0 m high, its quay at 6.0 m.
class FerryPontoonScene : public ::testing::Test {
protected:
    FerryPontoonScene() { engine::World3D::install(&render, &physics); }
    ~FerryPontoonScene() override {
        tree.reset();
        engine::World3D::install(nullptr, nullptr);
    }
    FerryPontoon& add(const Json& record) {
        auto* p = tree->root()->emplace_child<FerryPontoon>();
        p->setup(plan_of(record), 3.0, 6.0);
        physics.step(1.0f / 60.0f);
        return *p;
    }
    // Height of the first surface hit straight down at (x, z); none when nothing is there.
    std::optional<float> floor_at(float x, float z) {
        physics.step(1.0f / 60.0f);
        const auto hit = physics.cast_ray({{x, 20.0f, z}, {x, -20.0f, z}, {}});
        return hit ? std::optional<float>(hit->point.y) : std::nullopt;
    }
    // Where the span's drawn end lies.
    static glm::vec3 drawn_end(const FerryPontoon::Span& s) {
        return s.mesh->global_transform().xform({0.0f, 0.0f, -static_cast<float>(s.run)});
    }

    engine::render::RenderServer render{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics;
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
};

TEST_F(FerryPontoonScene, DeckFloatsAtItsFreeboardAndIsWalkedOn) {
    FerryPontoon& p = add(stop_record(gangway()));
    EXPECT_EQ(p.name(), "Ponton Gare Maritime");
    // The shelter carries the stop's name and lines, facing the river.
    const auto* label = dynamic_cast<const engine::Label3D*>(p.get_node("Flotteur/Abri/Nom"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Gare Maritime   N2 NL");
    EXPECT_EQ(label->visibility_range().end, 45.0f);
    EXPECT_NEAR(p.deck_point().y, 3.9, 1e-9);
    const std::optional<float> deck = floor_at(4.0f, 0.0f);
    ASSERT_TRUE(deck);
    EXPECT_NEAR(*deck, 3.9f, 1e-3);
    // The gangway's floor under a walker, half way up its middle piece.
    const std::optional<float> gangway = floor_at(0.0f, -9.0f);
    ASSERT_TRUE(gangway);
    EXPECT_NEAR(*gangway, (4.74f + 5.58f) / 2.0f, 0.01f);
    // The water rises 0.5 m: the deck rides it, the gangway is re-aimed.
    p.set_level(3.5);
    EXPECT_NEAR(p.deck_point().y, 4.4, 1e-9);
    const std::optional<float> raised = floor_at(4.0f, 0.0f);
    ASSERT_TRUE(raised);
    EXPECT_NEAR(*raised, 4.4f, 1e-3);
    EXPECT_NEAR(drawn_end(p.spans()[2]).y, 6.0f, 1e-4);
    EXPECT_NEAR(drawn_end(p.spans()[0]).y, 4.4f + (6.0f - 4.4f) * 0.4f, 1e-4);
}

TEST_F(FerryPontoonScene, LevelChangesUnderACentimetreMoveNothing) {
    FerryPontoon& p = add(stop_record(gangway()));
    const glm::vec3 float_at = p.floating_part()->global_position();
    const engine::Transform3D span = p.spans()[1].mesh->global_transform();
    p.set_level(3.005);
    EXPECT_EQ(p.floating_part()->global_position(), float_at);
    EXPECT_EQ(p.spans()[1].mesh->global_transform().origin, span.origin);
    EXPECT_EQ(*p.level(), 3.0);
    p.set_quay(6.005);
    EXPECT_EQ(p.quay(), 6.0);
    p.set_level(3.02);
    EXPECT_NEAR(p.floating_part()->global_position().y, 3.02f, 1e-6);
    for (const FerryPontoon::Span& s : p.spans()) EXPECT_NE(s.mesh->global_transform().origin, glm::vec3(0.0f));
    EXPECT_NEAR(p.spans()[0].mesh->global_transform().origin.y, 3.92f, 1e-5);
    p.set_quay(7.0);
    EXPECT_NEAR(drawn_end(p.spans()[2]).y, 7.0f, 1e-4);
    // The side walls follow the new length.
    const auto& shapes = p.spans()[2].body->shapes();
    ASSERT_EQ(shapes.size(), 3u);
    const auto [a, b] = p.plan().span_ends(2, 3.02, 7.0);
    EXPECT_NEAR(shapes[0]->shape().half_extents.z * 2.0f, glm::length(glm::vec3(b - a)), 1e-4);
}

TEST_F(FerryPontoonScene, WithoutARingThereIsNoDeckToStandOnButTheRestStands) {
    Json record = stop_record();
    record["pontoon"].erase("ring");
    FerryPontoon& p = add(record);
    EXPECT_FALSE(floor_at(4.0f, 0.0f));
    const auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(p.floating_part()->find_child("Ponton"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->mesh(), nullptr);  // strip and railings
    EXPECT_GT(mesh->mesh()->triangle_count(), 0u);
    EXPECT_NE(p.floating_part()->find_child("Abri"), nullptr);
    EXPECT_NE(p.floating_part()->find_child("Poteau"), nullptr);
}

}  // namespace
}  // namespace game
