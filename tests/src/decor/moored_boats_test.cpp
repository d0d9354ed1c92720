/*
 * Checks the moored boats first through static helpers (near and far switching, gangway ends,
 * gangway pieces, packed colours), then through a whole node built from small JSON data. The node
 * test names a model file that does not exist, to show that collision bodies and gangways do not
 * depend on it. Terrain and boat data are loaded before the node is added, one frame builds it,
 * and rays through the physics world then measure the decks. The boat data is static and is
 * cleared around each test.
 */
#include "src/decor/moored_boats.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/moored_boats_data.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

using engine::io::Json;

class MooredBoatsTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        engine::World3D::install(&render_, &physics_);
        MooredBoatsData::clear();
        // Flat ground at 3.5 m serves as the quay, so the shore end of a gangway has a known
        // height.
        load_flat_terrain(3.5);
    }
    // Undoes the setup in reverse: the shared boat data and the world go before the ground
    // fixture.
    void TearDown() override {
        MooredBoatsData::clear();
        engine::World3D::install(nullptr, nullptr);
        GroundFixture::TearDown();
    }

    // Turns metres in the world into the [longitude, latitude] pair that the boat data uses, so
    // the tests can place things in metres.
    static Json gps_of(double x, double z) {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return Json::array({g.x, g.y});
    }

    engine::render::RenderServer render_{engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}};
    engine::physics::PhysicsWorld physics_;
};

// Two limits keep a boat from flickering between near and far. Between 100 and 115 m it stays as
// it was: at 110 m a far boat remains far, at 114.9 m a near one remains near. Both limits
// themselves count as far.
TEST_F(MooredBoatsTest, ABoatTurnsNearBelowHundredMetresAndFarAtHundredFifteen) {
    const struct {
        bool was_near;
        double d;
        bool near;
    } cases[] = {{false, 100.0, false}, {false, 99.9, true}, {true, 114.9, true}, {true, 115.0, false}, {true, 20.0, true},
                 {false, 110.0, false}};
    for (const auto& c : cases) EXPECT_EQ(MooredBoats::stays_near(c.was_near, c.d), c.near) << c.was_near << " at " << c.d;
}

TEST_F(MooredBoatsTest, TheQuayEndMovesOutInHalfMetreStepsUntilTheSlopeFits) {
    // The deck end at 2.0 m, 2.0 m short of a flat quay at 3.5 m: a rise of 1.5 m needs 3.33 m of run.
    const auto quay = [](double top) {
        // The ground is 0 before the quay's edge. The small margin keeps the starting point at 1.7
        // on the quay despite rounding.
        return [top](glm::dvec2 p) { return p.x >= 1.7 - 1e-9 ? top : 0.0; };
    };
    // The deck end lies 0.3 m inboard, so the first run is 2.0 m. Half-metre steps give 2.5, 3.0
    // and 3.5 m, the first to reach 3.33 m, hence an end 1.5 m further out.
    const BoatGangway g = MooredBoats::gangway_between({0.0, 0.0}, {1.7, 0.0}, 2.0, quay(3.5));
    EXPECT_NEAR(g.from.x, -0.3F, 1e-5);
    EXPECT_NEAR(g.from.y, 2.0F, 1e-5);
    EXPECT_NEAR(g.to.x, 1.7F + 1.5F, 1e-5);
    EXPECT_NEAR(g.to.y, 3.5F, 1e-5);
    // A quay far too high: the end stops 3 m out whatever the slope.
    EXPECT_NEAR(MooredBoats::gangway_between({0.0, 0.0}, {1.7, 0.0}, 2.0, quay(30.0)).to.x, 1.7F + 3.0F, 1e-5);
    // A quay level with the deck end: nothing moves.
    EXPECT_NEAR(MooredBoats::gangway_between({0.0, 0.0}, {1.7, 0.0}, 3.5, quay(3.5)).to.x, 1.7F, 1e-5);
}

// The length is rounded to whole pieces, with at least one, and shared equally: 2.4 m gives two of
// 1.2 m, 3.6 m four of 0.9 m, and 0.3 m a single short one.
TEST_F(MooredBoatsTest, AGangwayIsLaidInPiecesOfAboutAMetre) {
    const struct {
        float length;
        int count;
    } cases[] = {{2.4F, 2}, {0.3F, 1}, {3.6F, 4}};
    for (const auto& c : cases) {
        // Rising along +x and z: the pieces follow the slope.
        const glm::vec3 dir = glm::normalize(glm::vec3(1.0F, 0.4F, 0.5F));
        const BoatGangway g{{1.0F, 2.0F, 3.0F}, glm::vec3(1.0F, 2.0F, 3.0F) + dir * c.length};
        const GangwayPieces p = MooredBoats::gangway_pieces(g);
        ASSERT_EQ(p.count, c.count) << c.length;
        ASSERT_EQ(p.pieces.size(), static_cast<size_t>(c.count));
        const float piece = c.length / static_cast<float>(c.count);
        for (int i = 0; i < c.count; ++i) {
            const engine::Transform3D& t = p.pieces[static_cast<size_t>(i)];
            // The model's metre along +z ends where the next piece begins.
            const glm::vec3 end = t.xform({0.0F, 0.0F, 1.0F});
            EXPECT_NEAR(glm::length(end - t.origin), piece, 1e-4) << c.length;
            // Lengths alone would not show a gap or a drift, so each end is also compared with its
            // point on the straight line.
            EXPECT_NEAR(glm::distance(end, g.from + dir * (piece * static_cast<float>(i + 1))), 0.0F, 1e-4) << c.length << " " << i;
            // Its width stays level.
            EXPECT_NEAR(t.basis[0].y, 0.0F, 1e-5);
        }
    }
}

TEST_F(MooredBoatsTest, ColoursArePackedExactlyWithTheSeed) {
    const glm::vec4 c = MooredBoats::custom_of(Json{{"coque", "#1a2b3c"}, {"rouf", "#FFFFFF"}, {"graine", 0.25}});
    // Red, green and blue are packed into one whole number, here 1715004. A float holds whole
    // numbers exactly up to 2^24 = 16777216, so even white, 16777215, survives and exact
    // comparison is right.
    EXPECT_EQ(c.x, static_cast<float>(0x1a * 65536 + 0x2b * 256 + 0x3c));
    EXPECT_EQ(c.y, 16777215.0F);
    EXPECT_EQ(c.z, 0.25F);
    EXPECT_EQ(c.w, 0.0F);
    // A colour that is not written as hex digits gives 0 and no error.
    EXPECT_EQ(MooredBoats::custom_of(Json{{"coque", "rouge"}}).x, 0.0F);
}

// Heights to expect: the deck is at 0.5 + 1.5 = 2.0 m and the hull box reaches 2 m to each side
// and 10 m fore and aft. The second boat is a copy 400 m away along z, without a gangway.
TEST_F(MooredBoatsTest, WithoutTheModelsSceneTheBodiesAndGangwaysStillStand) {
    // A barge 4 m wide, deck 1.5 m above its origin on the water at 0.5 m; the quay (3.5 m) begins 3 m east.
    const Json models = Json::parse(R"({"fichier": "assets/models/bateaux/absent.glb", "modeles": {"barge": {
        "largeur": 4.0, "longueur": 20.0, "pont": 1.5, "entree": {"x": 0.0, "z": 0.0}, "porte": {"x": 0.0, "z": 2.0},
        "collisions": [[-2, 2, -1, 1.5, -10, 10]], "variantes": {"bois": {}}}}})");
    Json boat{{"id", "b1"},       {"modele", "barge"}, {"variante", "bois"}, {"cap", 0.0}, {"niveau", 0.5},
              {"echelle", Json::array({1.0, 1.0})}, {"coque", "#102030"}};
    const glm::dvec2 at = TerrainManager::world_to_gps({0.0, 0.0});
    boat["lon"] = at.x;
    boat["lat"] = at.y;
    boat["passerelle"] = Json{{"bord", gps_of(2.0, 0.0)}, {"quai", gps_of(5.0, 0.0)}};
    boat["boite_lettres"] = gps_of(6.0, 1.0);
    Json far = boat;
    far["id"] = "b2";
    far["lat"] = TerrainManager::world_to_gps({0.0, 400.0}).y;
    far.erase("passerelle");
    // Must come before the node is added, since the first frame builds from this data.
    MooredBoatsData::load_data(Json{{"bateaux", Json::array({boat, far})}}, models);

    engine::SceneTree tree;
    auto* node = tree.root()->add(std::make_unique<MooredBoats>());
    tree.iteration(1.0 / 60.0);
    ASSERT_TRUE(node->built());
    // Two boats use the absent file, yet the message must appear once.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& l) {
                                return l.find("MooredBoats : modèles introuvables (assets/models/bateaux/absent.glb)") != std::string::npos;
                            }),
              1);
    // Both boats have the same model and variant and share one set.
    EXPECT_EQ(node->set_count(), 1U);
    EXPECT_EQ(node->find_child("barge_bois_lod0", true), nullptr);
    EXPECT_EQ(node->find_child("Accostage_0", true), nullptr);

    auto* body = dynamic_cast<engine::StaticBody3D*>(node->find_child("Bateau_b1", true));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->is_in_group(MooredBoats::GROUP));
    EXPECT_EQ(body->get_meta("bateau"), "b1");
    auto* plank = dynamic_cast<engine::CollisionShape3D*>(body->find_child("Passerelle", true));
    ASSERT_NE(plank, nullptr);
    // Its top face runs from the deck end (2.1 m, 0.3 m inboard) to the quay.
    const engine::Transform3D t = plank->global_transform();
    const float half = plank->shape().half_extents.z;
    // The plank's origin is the middle of the box. Half the thickness up and half the length along
    // z lead to the ends of its walking face.
    const glm::vec3 top = t.basis[1] * (MooredBoats::GANGWAY_THICKNESS * 0.5F);
    const glm::vec3 deck_end = t.origin + top - glm::normalize(t.basis[2]) * half;
    // The edge at x = 2.0 less 0.3 m inboard gives 1.7, and the end lies 0.1 m above the deck's
    // 2.0 m. The rise of 1.4 m over a run of 3.3 m is gentle enough for the quay end to stay where
    // the data puts it.
    EXPECT_NEAR(deck_end.x, 1.7F, 1e-3);
    EXPECT_NEAR(deck_end.y, 2.1F, 1e-3);
    const glm::vec3 quay_end = t.origin + top + glm::normalize(t.basis[2]) * half;
    EXPECT_NEAR(quay_end.y, 3.5F, 2e-2);
    ASSERT_NE(node->find_child("Bateau_b2", true), nullptr);
    EXPECT_EQ(node->find_child("Bateau_b2", true)->find_child("Passerelle", true), nullptr);
    // The bodies are in the physics world: a ray cast down meets each deck (the box's top, 1.5 m
    // above the hull's origin at 0.5 m) and the gangway between deck and quay.
    for (const auto& [x, z, top] : {std::tuple{0.0F, 0.0F, 2.0F}, std::tuple{0.0F, 400.0F, 2.0F}, std::tuple{-1.5F, 8.0F, 2.0F}}) {
        const std::optional<engine::physics::RayHit> hit = physics_.cast_ray({{x, 80.0F, z}, {x, -20.0F, z}, {}});
        ASSERT_TRUE(hit.has_value()) << x << ", " << z;
        EXPECT_NEAR(hit->point.y, top, 1e-2) << x << ", " << z;
    }
    // At x = 3.5 the ray is past the hull's side at 2 and short of the quay at 5, so the sloping
    // plank is what it should meet.
    const std::optional<engine::physics::RayHit> on_plank = physics_.cast_ray({{3.5F, 80.0F, 0.0F}, {3.5F, -20.0F, 0.0F}, {}});
    ASSERT_TRUE(on_plank.has_value());
    EXPECT_GT(on_plank->point.y, 2.1F);
    EXPECT_LT(on_plank->point.y, 3.5F);

    // Distance is measured on the ground plane: with the 50 m of height counted in, this point
    // would be 111 m away and the boat would be far.
    node->update_detail({0.0F, 50.0F, 99.0F});
    EXPECT_EQ(node->near_count(), 1);
    node->update_detail({0.0F, 50.0F, 114.9F});
    EXPECT_EQ(node->near_count(), 1);
    node->update_detail({0.0F, 50.0F, 300.0F});
    EXPECT_EQ(node->near_count(), 0);  // the first 300 m off, the other exactly 100 m
    node->update_detail({0.0F, 50.0F, 301.0F});
    EXPECT_EQ(node->near_count(), 1);
    // The count is one again but for the other boat: the first is now at 0 m and the second at 400
    // m.
    node->update_detail({0.0F, 0.0F, 0.0F});
    EXPECT_EQ(node->near_count(), 1);
}

}  // namespace
}  // namespace game
