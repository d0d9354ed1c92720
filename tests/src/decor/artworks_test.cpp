/*
 * Drives artwork placement from the outside: records go into an Artworks node, check() is called
 * with a camera position, and the bodies it makes are looked up by name among the node's children.
 * The fixture must lay the ground and the landmark outline first, since placement depends on both.
 * The other tests skip that path and call the node builder, the heading, the material lookup and
 * the file loader directly.
 */
#include "src/decor/artworks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/surface_height.h"
#include "tests/support/ground_fixture.h"

namespace game {
namespace {

// Flat ground 8 m high, a landmark square 40 m on a side round (1000, 0), the camera at the origin.
class ArtworksTest : public GroundFixture {
protected:
    void SetUp() override {
        GroundFixture::SetUp();
        engine::jobs::claim_main_thread_if_unset();
        // Heights and outlines are reached through static calls and outlive a test, so leftovers
        // would change where items stand; TearDown clears them again for whatever runs next.
        SurfaceHeight::clear();
        LandmarkExclusions::clear();
        load_flat_terrain(8.0);
        // The outline is in metres round this origin, while the origin itself is in degrees, x
        // being the longitude. Twelve decimals keep the rounding far below a millimetre.
        const glm::dvec2 o = TerrainManager::world_to_gps({1000.0, 0.0});
        write("landmarks/square.json", engine::format(R"({"origin": {"lon": %.12f, "lat": %.12f},
                  "outline": [[-20, -20], [20, -20], [20, 20], [-20, 20]]})",
                                                      o.x, o.y));
        // The tree owns the node; artworks_ is only borrowed and stays valid as long as tree_
        // keeps it.
        tree_.root()->add_child(std::make_unique<Artworks>());
        artworks_ = static_cast<Artworks*>(tree_.root()->find_child(Artworks::NAME));
    }
    void TearDown() override {
        LandmarkExclusions::clear();
        SurfaceHeight::clear();
        GroundFixture::TearDown();
    }
    static ArtworkRecord at(int64_t id, double x, double z, int form = 0, double height = 3.0, const char* colour = "#d8d2c4") {
        const glm::dvec2 g = TerrainManager::world_to_gps({x, z});
        return {g, form, height, colour, id};
    }
    // Null means not placed, which the tests rely on.
    [[nodiscard]] engine::StaticBody3D* body(int64_t id) const {
        return dynamic_cast<engine::StaticBody3D*>(artworks_->find_child("artwork_" + std::to_string(id)));
    }

    engine::SceneTree tree_;
    Artworks* artworks_ = nullptr;
};

TEST_F(ArtworksTest, AnArtworkWithin260MetresIsPlacedOnTheGroundAndAFartherOneWaits) {
    // From the first camera the items are 250 m and 270 m away on the ground; moving to z = 20
    // brings the second to 250 m and leaves the first at about 251 m.
    artworks_->set_records({at(1, 250.0, 0.0), at(2, 0.0, 270.0)});
    artworks_->check({0.0F, 30.0F, 0.0F});
    ASSERT_NE(body(1), nullptr);
    EXPECT_EQ(body(2), nullptr);
    EXPECT_FALSE(artworks_->handled(2));
    const glm::vec3 p = body(1)->global_position();
    EXPECT_NEAR(p.x, 250.0F, 0.01F);
    EXPECT_NEAR(p.y, 8.0F, 0.01F);  // on the ground, not at 0
    // The camera comes 20 m nearer: the second stands, the first is not placed twice.
    artworks_->check({0.0F, 30.0F, 20.0F});
    ASSERT_NE(body(2), nullptr);
    // Counted by prefix because a lookup by name would not reveal a second copy.
    EXPECT_EQ(std::count_if(artworks_->get_children().begin(), artworks_->get_children().end(),
                            [](const auto& c) { return c->name().starts_with("artwork_"); }),
              2);
}

TEST_F(ArtworksTest, AnArtworkInALandmarkFootprintIsNeverPlacedNorTriedAgain) {
    artworks_->set_records({at(7, 1005.0, 5.0)});
    artworks_->check({1000.0F, 0.0F, 0.0F});
    EXPECT_TRUE(artworks_->handled(7));
    EXPECT_EQ(body(7), nullptr);
    // With both the loaded outlines and their file gone, nothing excludes the spot any more, so a
    // body would appear now if the record were tried again.
    LandmarkExclusions::clear();
    std::filesystem::remove(data / "landmarks/square.json");
    artworks_->check({1000.0F, 0.0F, 0.0F});
    EXPECT_EQ(body(7), nullptr);
}

TEST_F(ArtworksTest, TheCollisionIsAnUprightCylinderOfTheFormsShareOfTheHeight) {
    struct Case {
        int form;
        double height;
        float radius;
    };
    // The radius is 0.13 of the height for form 2 (0.6 gives 0.078) and 0.2 for forms 1 and 0
    // (4.39 gives 0.878).
    for (const Case& c : {Case{2, 0.6, 0.078F}, Case{1, 3.0, 0.6F}, Case{0, 4.39, 0.878F}}) {
        SCOPED_TRACE(c.form);
        const std::unique_ptr<engine::StaticBody3D> b = artworks_->make_node(at(3, 0.0, 0.0, c.form, c.height), 8.0);
        const auto* shape = dynamic_cast<const engine::CollisionShape3D*>(b->find_child("collision"));
        ASSERT_NE(shape, nullptr);
        float rmax = 0.0F, ylo = 1e9F, yhi = -1e9F;
        for (const glm::vec3 q : shape->shape().points) {
            rmax = std::max(rmax, std::hypot(q.x, q.z));
            ylo = std::min(ylo, q.y);
            yhi = std::max(yhi, q.y);
        }
        EXPECT_NEAR(rmax, c.radius, 1e-4F);
        EXPECT_NEAR(ylo, 0.0F, 1e-6F);  // centred at half the height above the ground
        EXPECT_NEAR(yhi, static_cast<float>(c.height), 1e-5F);
        EXPECT_NEAR(b->position().y, 8.0F, 1e-5F);
    }
}

TEST_F(ArtworksTest, HeadingsFollowTheGoldenAngleAndColoursShareAMaterial) {
    struct Case {
        int64_t id;
        double turns;
    };
    // The turn is the fraction of id times 0.618034: id 10 gives 6.18034, hence 0.18034 of a
    // circle.
    for (const Case& c : {Case{1, 0.618034}, Case{2, 0.236068}, Case{0, 0.0}, Case{10, 0.18034}}) {
        EXPECT_NEAR(Artworks::heading_of(c.id), c.turns * 2.0 * std::numbers::pi, 1e-6) << c.id;
    }
    EXPECT_EQ(artworks_->material_of("#d8d2c4"), artworks_->material_of("#D8D2C4"));
    EXPECT_NE(artworks_->material_of("#d8d2c4"), artworks_->material_of("#b9b1a2"));
}

TEST_F(ArtworksTest, AMissingFileWarnsAndBadRowsAreLeftOut) {
    EXPECT_TRUE(Artworks::load_records().empty());
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("Artworks"), std::string::npos);
    EXPECT_NE(logged.back().find("furniture/artworks.json introuvable"), std::string::npos);
    // Only the first row is kept: the second has form 5, the third lacks its colour and id, the
    // fourth is no array and the fifth has a number for a colour.
    write("furniture/artworks.json", R"({"artworks": [[-1.55, 47.21, 2, 0.6, "#b9b1a2", 4], [-1.55, 47.21, 5, 1.0, "#ffffff", 5],
        [-1.55, 47.21, 1, 2.0], "x", [-1.55, 47.21, 1, 2.0, 3, 6]]})");
    const std::vector<ArtworkRecord> records = Artworks::load_records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].id, 4);
    EXPECT_EQ(records[0].form, 2);
    EXPECT_DOUBLE_EQ(records[0].height, 0.6);
    EXPECT_EQ(records[0].colour, "#b9b1a2");
}

}  // namespace
}  // namespace game
