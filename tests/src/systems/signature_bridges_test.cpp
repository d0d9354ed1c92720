/*
 * Checks how a bridge deck listed in the table of signature bridges gets a modelled structure in
 * place of the generic body. The fixture writes two decks, a model file and a plan, and replaces
 * the model reader with one that returns hand-made parts. The tests then follow a deck through row
 * lookup, scaling by the plan's length, body building and pier placement, and finally through the
 * fallback to the generic body. The decks, the reader and the disabled flag are shared static
 * state, which is why clear() brackets each test.
 */
#include "src/systems/signature_bridges.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/bridges.h"
#include "tests/src/systems/bridge_test_support.h"

namespace game {
namespace {

// The id that the first row of the table answers to; it also gives the body its name, with the
// slash turned into an underscore.
constexpr const char* PIRMIL = "way/499631842";

// A model of 250 m along its x: a near and a far deck, a railing seen at every distance and a
// flat collision sheet 10 m wide.
std::vector<ModelMeshPart> pirmil_model() {
    // Only the collision part has triangles: two of them, covering x from 0 to 250 and z from -5
    // to 5. The other parts are told apart by their names alone.
    std::vector<ModelMeshPart> parts(4);
    parts[0].name = "Tablier_lod0";
    parts[1].name = "Tablier_lod1";
    parts[2].name = "Garde";
    parts[3].name = "Tablier_collision";
    parts[3].triangles = {{0, 0, -5}, {250, 0, -5}, {250, 0, 5}, {0, 0, -5}, {250, 0, 5}, {0, 0, 5}};
    return parts;
}

class SignatureBridgesTest : public BridgeFixture {
protected:
    SignatureBridgesTest() : render_(engine::render::RenderServerSettings{.backend = engine::render::BackendChoice::null}) {
        engine::World3D::install(&render_, &physics_);
    }
    // The body of the destructor runs before the members are destroyed, so the world lets go of
    // the render server and physics while both still exist.
    ~SignatureBridgesTest() override { engine::World3D::install(nullptr, nullptr); }

    void SetUp() override {
        BridgeFixture::SetUp();
        SignatureBridges::clear();
        // The reader ignores the path it is given, so each model yields the same four parts.
        SignatureBridges::set_model_reader([](std::string_view) { return pirmil_model(); });
        // A 300 m rail deck along +x, its surface 12 m high, and a road deck beside it.
        write_decks({test_deck(PIRMIL, "rail", 0.0, 300.0, 12.0), test_deck("way/2", "road", 0.0, 100.0, 9.0)});
        // The content is never parsed, thanks to the reader above, but the file has to exist:
        // without it the deck falls back to the generic body.
        write(SignatureBridges::table()[0].model, "glTF");
        write(SignatureBridges::table()[0].plan, R"({"length": 250, "piers": [50, 200], "girders": {"centre": 2.0}})");
    }
    void TearDown() override {
        SignatureBridges::clear();
        BridgeFixture::TearDown();
    }
    // Decks keep the order in which SetUp writes them: 0 is the rail deck with a structure, 1 the
    // road deck without one.
    static const DeckRecord& deck(size_t i) { return BridgeDecks::decks()[i]; }

    engine::render::RenderServer render_;
    engine::physics::PhysicsWorld physics_;
};

TEST_F(SignatureBridgesTest, TheStructureIsStretchedAlongTheDeckOnlyAndStandsOnItsStart) {
    ASSERT_EQ(BridgeDecks::decks().size(), 2U);
    const std::optional<SignatureBridgeRow> row = SignatureBridges::row_for(deck(0));
    ASSERT_TRUE(row);
    EXPECT_FALSE(SignatureBridges::row_for(deck(1)));
    // The deck is 300 m long and the plan 250 m, so the scale is 300 / 250 = 1.2.
    EXPECT_NEAR(SignatureBridges::length_scale(deck(0), SignatureBridges::plan_of(*row)), 1.2, 1e-3);

    const std::unique_ptr<engine::StaticBody3D> body = SignatureBridges::build(deck(0), *row, 1500.0);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->name(), "Pont_way_499631842");
    EXPECT_TRUE(body->is_in_group("bridges"));
    EXPECT_TRUE(body->is_in_group("signature_bridges"));
    EXPECT_EQ(body->get_meta("ouvrage"), PIRMIL);
    EXPECT_EQ(body->get_meta("deck").value("id", ""), PIRMIL);
    const glm::vec3 origin = body->transform().origin;
    EXPECT_NEAR(origin.x, deck(0).a.x, 1e-3);
    // The height comes from the deck's surface, 12 m, while x and z come from its starting point;
    // the 2D y of a deck is the z of the scene.
    EXPECT_NEAR(origin.y, 12.0, 1e-4);
    EXPECT_NEAR(origin.z, deck(0).a.y, 1e-3);

    const engine::Node* model = body->find_child("Ouvrage");
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->find_child("Tablier_lod0"));
    EXPECT_FALSE(model->find_child("Tablier_collision")) << "collision meshes are never drawn";
    const auto* shape = dynamic_cast<const engine::CollisionShape3D*>(body->find_child("Collision"));
    ASSERT_TRUE(shape);
    // The farthest x of the sheet should go from 250 to 300 while its half width stays 5: the
    // scale applies to the length only.
    float max_x = 0.0F, max_z = 0.0F;
    for (const glm::vec3& p : shape->shape().mesh->vertices) {
        max_x = std::max(max_x, p.x);
        max_z = std::max(max_z, std::abs(p.z));
    }
    EXPECT_NEAR(max_x, deck(0).length, 0.01) << "stretched along the bridge";
    EXPECT_NEAR(max_z, 5.0F, 1e-5F) << "not across";

    // Piers at 1.2 times their plan positions, 2 m to the left of the axis (north of an eastward deck).
    const std::vector<SignaturePier> piers = SignatureBridges::piers(deck(0));
    ASSERT_EQ(piers.size(), 2U);
    // The plan puts this pier at 50 m, hence 50 * 1.2 = 60 m along the deck. The last factor
    // follows the stored length, should it differ slightly from 300.
    EXPECT_NEAR(piers[0].centre.x, deck(0).a.x + 50.0 * 1.2 * deck(0).length / 300.0, 0.05);
    EXPECT_NEAR(piers[1].centre.x, deck(0).a.x + 200.0 * 1.2 * deck(0).length / 300.0, 0.05);
    EXPECT_NEAR(piers[0].centre.y, deck(0).a.y - 2.0, 0.05);
    EXPECT_TRUE(SignatureBridges::piers(deck(1)).empty());
}

TEST_F(SignatureBridgesTest, NearAndFarVersionsShareTheDistanceAtTheLevelChange) {
    struct Case {
        const char* name;
        float begin, end, begin_margin, end_margin;
        bool shadows;
    };
    // With the change at 260 m and a view limit of 1500 m, the near deck ends where the far one
    // begins, and each has a 10 m margin on that side only. The railing has no level in its name,
    // so it spans the whole range without margins. The far deck alone casts no shadow.
    const Case cases[] = {
        {"Tablier_lod0", 0.0F, 260.0F, 0.0F, 10.0F, true},
        {"Tablier_lod1", 260.0F, 1500.0F, 10.0F, 0.0F, false},
        {"Garde", 0.0F, 1500.0F, 0.0F, 0.0F, true},
    };
    for (const Case& c : cases) {
        const PartVisibility v = SignatureBridges::part_visibility(c.name, 260.0, 1500.0);
        EXPECT_EQ(v.range.begin, c.begin) << c.name;
        EXPECT_EQ(v.range.end, c.end) << c.name;
        EXPECT_EQ(v.range.begin_margin, c.begin_margin) << c.name;
        EXPECT_EQ(v.range.end_margin, c.end_margin) << c.name;
        EXPECT_EQ(v.shadows, c.shadows) << c.name;
    }
}

TEST_F(SignatureBridgesTest, WithoutTheStructuresOrTheirModelThePirmilDeckGetsTheGenericBody) {
    engine::SceneTree tree;
    auto* bridges = tree.root()->add(std::make_unique<Bridges>());
    // Builds the deck afresh at each call and checks that the signs agree: either the structure's
    // node and its group, or the generic deck node, never a mixture. The name is the same both
    // ways.
    const auto is_signature = [&] {
        const std::unique_ptr<engine::StaticBody3D> body = bridges->build_bridge(deck(0));
        EXPECT_EQ(body->name(), "Pont_way_499631842");
        const bool signature = body->find_child("Ouvrage") != nullptr;
        EXPECT_EQ(signature, body->find_child("Deck") == nullptr);
        EXPECT_EQ(signature, body->is_in_group("signature_bridges"));
        return signature;
    };
    EXPECT_TRUE(is_signature());

    use_args({"--sans-ouvrages"});
    SignatureBridges::clear();  // the flag is read again
    // The reader is set again after the clear, so that the flag is the only thing left to explain
    // the generic body.
    SignatureBridges::set_model_reader([](std::string_view) { return pirmil_model(); });
    EXPECT_TRUE(SignatureBridges::disabled());
    EXPECT_FALSE(is_signature());

    use_args({});
    SignatureBridges::set_disabled(false);
    // Structures are enabled again and the reader would still return parts, so the missing file
    // alone decides.
    std::filesystem::remove(data / SignatureBridges::table()[0].model);
    EXPECT_FALSE(is_signature()) << "a missing model";
}

}  // namespace
}  // namespace game
