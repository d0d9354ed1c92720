// The instanced nodes, lamp heads and collisions a standing tile gets from its furniture and
// lamp groups.

#include "src/decor/furniture_nodes.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/dressing_layers.h"
#include "engine/map/map_coords.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/baked_furniture.h"
#include "src/decor/furniture_bake.h"
#include "src/decor/street_lights.h"
#include "src/systems/quay_ladder_group.h"
#include "tests/src/decor/catalogue_fixture.h"

namespace game {
namespace {

TEST(FurnitureNodes, GroupNamesGiveTheirModelAndLevel) {
    struct Case {
        const char* name;
        std::optional<std::string_view> furniture;
        int lod;
        std::optional<int> lamp;
        bool twin;
    };
    const Case cases[] = {
        {"bench_steel_bars_lod0", FurnitureModels::BENCH_STEEL_BARS, 0, std::nullopt, false},
        {"bench_steel_bars_lod1", FurnitureModels::BENCH_STEEL_BARS, 1, std::nullopt, false},
        {"bollard_thin_lod0", FurnitureModels::BOLLARD_THIN, 0, std::nullopt, false},
        {"bollard", std::nullopt, 0, LampModels::BOLLARD, false},  // the lamp, not a furniture id
        {"mast_arm_twin", std::nullopt, 0, LampModels::MAST_ARM, true},
        {"mast_bent_twin", std::nullopt, 0, std::nullopt, false},  // no twin of that mast
        {"globe", std::nullopt, 0, LampModels::GLOBE, false},
        {"banc_lod0", std::nullopt, 0, std::nullopt, false},
        {"bench_steel_bars_lod2", std::nullopt, 0, std::nullopt, false},
        {"bench_steel_bars", std::nullopt, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto f = FurnitureNodes::furniture_group(c.name);
        ASSERT_EQ(f.has_value(), c.furniture.has_value()) << c.name;
        if (f) {
            EXPECT_EQ(f->id, *c.furniture) << c.name;
            EXPECT_EQ(f->lod, c.lod) << c.name;
        }
        const auto l = FurnitureNodes::lamp_group(c.name);
        ASSERT_EQ(l.has_value(), c.lamp.has_value()) << c.name;
        if (l) {
            EXPECT_EQ(l->model, *c.lamp) << c.name;
            EXPECT_EQ(l->twin, c.twin) << c.name;
        }
    }
}

class FurnitureNodesTest : public CatalogueMeshesTest {
protected:
    void SetUp() override {
        CatalogueMeshesTest::SetUp();
        if (IsSkipped()) return;
        StreetLights::clear();
        tile.set_position({1000.0F, 2.0F, 2000.0F});
    }
    void TearDown() override {
        StreetLights::clear();
        CatalogueMeshesTest::TearDown();
    }
    static engine::map::DressingGroup group(std::string name, std::vector<glm::vec3> at, glm::vec4 custom = {}) {
        engine::map::DressingGroup g;
        g.parent = engine::map::FURNITURE_NODE;
        g.name = std::move(name);
        for (const glm::vec3& p : at) {
            glm::mat4 m(1.0F);
            m[3] = glm::vec4(p, 1.0F);
            g.transforms.push_back(m);
            if (custom != glm::vec4(0.0F)) g.custom.push_back(custom);
        }
        return g;
    }
    // The groups of that name under "StreetFurniture", in their order.
    std::vector<const QuayLadderGroup*> cells(std::string_view name) const {
        std::vector<const QuayLadderGroup*> out;
        const engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
        if (furniture == nullptr) return out;
        for (const auto& child : furniture->get_children()) {
            if (child->name() != name) continue;
            if (const auto* g = dynamic_cast<const QuayLadderGroup*>(child.get())) out.push_back(g);
        }
        return out;
    }

    // The baked node of that name under "StreetFurniture".
    const engine::MeshInstance3D* baked(std::string_view name) const {
        const engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
        return furniture != nullptr ? dynamic_cast<const engine::MeshInstance3D*>(furniture->find_child(name)) : nullptr;
    }
    FurnitureBake* bake_node() const {
        engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
        return furniture != nullptr ? dynamic_cast<FurnitureBake*>(furniture->find_child(FurnitureBake::NAME)) : nullptr;
    }
    // Lets the worker bake what a camera at `eye` (tile metres) asks for, and the meshes reach
    // their nodes.
    void finish_bakes(glm::vec3 eye = {0.0F, 0.0F, 0.0F}) const {
        if (FurnitureBake* bake = bake_node()) bake->update(tile.global_position() + eye);
        settle();
    }
    static void settle() {
        engine::jobs::WorkerPool::shared().wait_idle();
        engine::jobs::run_main_thread_queue();
    }
    static uint32_t triangles(const engine::Mesh& mesh) {
        uint32_t n = 0;
        for (int i = 0; i < mesh.surface_count(); ++i) n += mesh.kept_arrays(i)->triangle_count();
        return n;
    }

    engine::Node3D tile{"tile_3d_0_0"};
};

TEST_F(FurnitureNodesTest, GroupsAreCutIntoCellsWithTheirModelsMeshesAndReachScaledByTheProfile) {
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group("bench_steel_bars_lod0", {{10, 0, 10}, {20, 0, 30}, {100, 0, 10}}));
    dressing.groups.push_back(group("bench_steel_bars_lod1", {{10, 0, 10}, {20, 0, 30}, {100, 0, 10}}));
    dressing.groups.push_back(group("globe", {{30, 0, 200}}, {0.1F, 0.1F, 0.1F, 2.0F}));
    dressing.groups.push_back(group("unknown_lod0", {{5, 0, 5}}));
    FurnitureNodes::build(tile, dressing, FurnitureQuality::LOW);
    finish_bakes();

    const float widen = 0.5F * glm::length(glm::vec2(10.0F, 20.0F));  // the first cell's box, (10, 10) to (20, 30)
    const auto near = cells("bench_steel_bars_lod0");
    ASSERT_EQ(near.size(), 2U);  // x 10 and 20 share the first cell, x 100 is in the next
    EXPECT_EQ(near[0]->instances().size(), 2U);
    EXPECT_EQ(near[1]->instances().size(), 1U);
    EXPECT_FLOAT_EQ(near[1]->instances()[0].transform[3].x, 100.0F);
    EXPECT_EQ(near[0]->settings().mesh, FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 0));
    EXPECT_FLOAT_EQ(near[0]->settings().range.begin, 0.0F);
    EXPECT_NEAR(near[0]->settings().range.end, 30.0F * 0.7F + widen, 1e-3);
    EXPECT_EQ(near[0]->settings().shadows, engine::render::ShadowCasting::off);  // the baked copy casts them
    EXPECT_TRUE(cells("bench_steel_bars_lod1").empty());  // baked with the tile's far furniture
    const auto* far = baked(BakedFurniture::FAR_NODE);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->mesh()->triangle_count(), 3 * triangles(*FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 1)));
    const float far_widen = 0.5F * glm::length(glm::vec2(90.0F, 20.0F));  // all three benches' box
    EXPECT_FLOAT_EQ(far->visibility_range().begin, 0.0F);  // the box is wider than the detail distance
    EXPECT_NEAR(far->visibility_range().end, 120.0F * 0.7F + far_widen + 4.0F, 1e-3);
    EXPECT_EQ(far->cast_shadows(), engine::render::ShadowCasting::off);
    EXPECT_TRUE(cells("globe").empty());
    const auto* lamps = baked(BakedFurniture::LAMPS_NODE);
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(lamps->mesh()->triangle_count(), triangles(*LampModels::mesh(LampModels::GLOBE)));
    EXPECT_NEAR(lamps->visibility_range().end, 300.0F + 4.0F, 1e-3);  // the profile's lamp reach, one lamp's box
    EXPECT_TRUE(cells("unknown_lod0").empty());

    // A second call on a tile that has its nodes adds none.
    const size_t children = tile.find_child(engine::map::FURNITURE_NODE)->child_count();
    FurnitureNodes::build(tile, dressing, FurnitureQuality::LOW);
    EXPECT_EQ(tile.find_child(engine::map::FURNITURE_NODE)->child_count(), children);
}

TEST_F(FurnitureNodesTest, ASplitThatBuysNothingIsNotMade) {
    engine::map::TileDressing dressing;
    // Two bins astride a 64 m border, 10 m apart: one node whose box is theirs.
    dressing.groups.push_back(group("basket_cylinder_lod0", {{60, 0, 5}, {70, 0, 5}}));
    FurnitureNodes::build(tile, dressing, FurnitureQuality::DESKTOP);

    const auto bins = cells("basket_cylinder_lod0");
    ASSERT_EQ(bins.size(), 1U);
    EXPECT_EQ(bins[0]->instances().size(), 2U);
    EXPECT_NEAR(bins[0]->settings().range.end, 25.0F + 5.0F, 1e-3);

}

TEST_F(FurnitureNodesTest, FarModelsLampModelsAndNearShadowsShareOneNodeEachWhoseRangeHoldsTheirItems) {
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group("bench_steel_bars_lod0", {{10, 0, 10}, {14, 0, 10}}));
    dressing.groups.push_back(group("bench_steel_bars_lod1", {{10, 0, 10}, {14, 0, 10}}));
    dressing.groups.push_back(group("cabinet_green_lod1", {{12, 0, 16}}));
    dressing.groups.push_back(group("globe", {{100, 0, 100}}, {0.1F, 0.1F, 0.1F, 2.0F}));
    dressing.groups.push_back(group("mast_arm_twin", {{100, 0, 160}}, {0.1F, 0.1F, 0.1F, 1.0F}));
    FurnitureNodes::build(tile, dressing, FurnitureQuality::DESKTOP);

    ASSERT_EQ(cells("bench_steel_bars_lod0").size(), 1U);  // near levels stay instanced, by model
    const auto* far = baked(BakedFurniture::FAR_NODE);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(bake_node(), nullptr);
    bake_node()->update(tile.global_position());
    EXPECT_EQ(far->mesh(), nullptr);  // baked on a worker, not in the frame
    settle();
    ASSERT_NE(far->mesh(), nullptr);
    // The near benches' shadows: one copy of their far level casting them alone, to the
    // bench's detail distance.
    const auto* shadows = baked(BakedFurniture::SHADOWS_NODE);
    ASSERT_NE(shadows, nullptr);
    ASSERT_NE(shadows->mesh(), nullptr);
    EXPECT_EQ(shadows->mesh()->triangle_count(), 2 * triangles(*FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 1)));
    EXPECT_EQ(shadows->cast_shadows(), engine::render::ShadowCasting::shadows_only);
    EXPECT_FLOAT_EQ(shadows->visibility_range().begin, 0.0F);
    EXPECT_NEAR(shadows->visibility_range().end, 30.0F + 2.0F + 4.0F, 1e-3);
    EXPECT_EQ(far->mesh()->triangle_count(), 2 * triangles(*FurnitureModels::mesh(FurnitureModels::BENCH_STEEL_BARS, 1)) +
                                                 triangles(*FurnitureModels::mesh(FurnitureModels::CABINET_GREEN, 1)));
    // From the nearest detail distance (the bench's 30 m) to the farthest visibility (the
    // cabinet's 160 m), widened by the items' box, (10, 10) to (14, 16), and the fade margin.
    const float w = 0.5F * glm::length(glm::vec2(4.0F, 6.0F));
    EXPECT_NEAR(far->visibility_range().begin, 30.0F - w - 4.0F, 1e-3);
    EXPECT_NEAR(far->visibility_range().end, 160.0F + w + 4.0F, 1e-3);
    const auto* lamps = baked(BakedFurniture::LAMPS_NODE);
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(lamps->mesh()->surface_count(), 1);
    EXPECT_EQ(lamps->mesh()->triangle_count(), triangles(*LampModels::mesh(LampModels::GLOBE)) +
                                                   triangles(*LampModels::mesh(LampModels::MAST_ARM, true)));
    EXPECT_FLOAT_EQ(lamps->visibility_range().begin, 0.0F);
    EXPECT_NEAR(lamps->visibility_range().end, 400.0F + 30.0F + 4.0F, 1e-3);  // the two lamps 60 m apart
    EXPECT_EQ(lamps->cast_shadows(), engine::render::ShadowCasting::off);
}

TEST_F(FurnitureNodesTest, ATileGoneBeforeItsBakeLandsIsLeftAlone) {
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group("bench_steel_bars_lod1", {{10, 0, 10}}));
    dressing.groups.push_back(group("globe", {{30, 0, 200}}, {0.1F, 0.1F, 0.1F, 2.0F}));
    {
        engine::Node3D gone("tile_3d_1_0");
        FurnitureNodes::build(gone, dressing, FurnitureQuality::DESKTOP);
        auto* bake = dynamic_cast<FurnitureBake*>(gone.find_child(engine::map::FURNITURE_NODE)->find_child(FurnitureBake::NAME));
        ASSERT_NE(bake, nullptr);
        bake->update(gone.global_position());
        StreetLights::clear();
    }
    settle();  // the posted meshes find no node: nothing happens
    SUCCEED();
}

// A tile's baked meshes stand only while the camera is near enough to see some of them: baked
// within the margin of the farthest item's reach, kept up to twice the margin, freed past it;
// a bake that lands after the camera went away again is dropped.
TEST_F(FurnitureNodesTest, ATileIsBakedOnlyWhileTheCameraIsWithinItsItemsReach) {
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group("bench_steel_bars_lod0", {{10, 0, 10}}));
    dressing.groups.push_back(group("cabinet_green_lod1", {{20, 0, 10}}));
    dressing.groups.push_back(group("globe", {{30, 0, 10}}, {0.1F, 0.1F, 0.1F, 2.0F}));
    FurnitureNodes::build(tile, dressing, FurnitureQuality::DESKTOP);
    FurnitureBake* bake = bake_node();
    ASSERT_NE(bake, nullptr);
    EXPECT_FLOAT_EQ(bake->reach(), 400.0F);  // the lamps', the farthest
    const auto* far = baked(BakedFurniture::FAR_NODE);
    const auto* lamps = baked(BakedFurniture::LAMPS_NODE);
    const auto* shadows = baked(BakedFurniture::SHADOWS_NODE);
    ASSERT_TRUE(far != nullptr && lamps != nullptr && shadows != nullptr);
    auto standing = [&] { return far->mesh() != nullptr && lamps->mesh() != nullptr && shadows->mesh() != nullptr; };
    auto none = [&] { return far->mesh() == nullptr && lamps->mesh() == nullptr && shadows->mesh() == nullptr; };

    // Measured from the items' box, (10, 10) to (30, 10), on the ground.
    const float m = FurnitureBake::REACH_MARGIN;
    EXPECT_FLOAT_EQ(bake->distance_to({20.0F, 50.0F, 10.0F}), 0.0F);
    EXPECT_FLOAT_EQ(bake->distance_to({-2.0F, 0.0F, 15.0F}), 13.0F);
    finish_bakes({30.0F + 400.0F + m + 1.0F, 0.0F, 10.0F});
    EXPECT_FALSE(bake->wanted());
    EXPECT_TRUE(none());
    finish_bakes({30.0F + 400.0F + m - 1.0F, 0.0F, 10.0F});
    EXPECT_TRUE(bake->wanted());
    EXPECT_TRUE(standing());
    finish_bakes({30.0F + 400.0F + 2.0F * m - 1.0F, 0.0F, 10.0F});  // between the margins: kept
    EXPECT_TRUE(standing());
    finish_bakes({30.0F, 0.0F, 10.0F + 400.0F + 2.0F * m + 1.0F});
    EXPECT_FALSE(bake->wanted());
    EXPECT_TRUE(none());

    // Near, then gone before the bake lands: the bake is dropped.
    bake->update(tile.global_position());
    bake->update(tile.global_position() + glm::vec3(0.0F, 0.0F, 2000.0F));
    settle();
    EXPECT_TRUE(none());
    // Back again: baked anew.
    finish_bakes();
    EXPECT_TRUE(standing());
}

TEST_F(FurnitureNodesTest, LampHeadsAreRegisteredInTheWorldWithTheirKindOfLight) {
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group("mast_arm_twin", {{30, 0, 40}}, {0.1F, 0.1F, 0.1F, 1.0F}));   // sodium
    dressing.groups.push_back(group("post_top", {{60, 0, 40}}, {0.1F, 0.1F, 0.1F, 6.0F}));       // warm beacon
    FurnitureNodes::build(tile, dressing, FurnitureQuality::DESKTOP);

    const std::vector<LampRegistration>& registry = StreetLights::registry();
    ASSERT_EQ(registry.size(), 1U);
    EXPECT_EQ(registry[0].owner.get(), tile.find_child(engine::map::FURNITURE_NODE));
    const LampGroup& heads = registry[0].group;
    ASSERT_EQ(heads.points.size(), 3U);  // two heads on the twin mast, one on the post
    EXPECT_NEAR(heads.points[0].x, 1030.0F, 1e-3);
    EXPECT_NEAR(heads.points[0].y, 2.0F + 7.8F, 1e-3);
    EXPECT_NEAR(heads.points[0].z, 2040.0F - 1.5F, 1e-3);
    EXPECT_NEAR(heads.points[1].z, 2040.0F + 1.5F, 1e-3);
    EXPECT_NEAR(heads.points[2].y, 2.0F + 3.3F, 1e-3);
    EXPECT_EQ(heads.sodium, (std::vector<uint8_t>{1, 1, 2}));
}

TEST_F(FurnitureNodesTest, ModelsWithACollisionGetTheirShapeAtEachItem) {
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group("bench_steel_bars_lod0", {{10, 0, 10}, {50, 0, 10}}));
    dressing.groups.push_back(group("bench_steel_bars_lod1", {{10, 0, 10}, {50, 0, 10}}));  // the same items, far
    dressing.groups.push_back(group("basket_bag_lod0", {{20, 0, 20}}));                  // no collision
    dressing.groups.push_back(group("morris_column_lod0", {{80, 0, 80}}));
    FurnitureNodes::build(tile, dressing, FurnitureQuality::DESKTOP);

    const engine::Node* furniture = tile.find_child(engine::map::FURNITURE_NODE);
    ASSERT_NE(furniture, nullptr);
    const auto* body = dynamic_cast<const engine::StaticBody3D*>(furniture->find_child(FurnitureNodes::COLLISION_NODE));
    ASSERT_NE(body, nullptr);
    std::vector<const engine::CollisionShape3D*> shapes;
    for (const auto& child : body->get_children())
        if (const auto* s = dynamic_cast<const engine::CollisionShape3D*>(child.get())) shapes.push_back(s);
    ASSERT_EQ(shapes.size(), 3U);  // two benches and the column
    EXPECT_NEAR(shapes[0]->transform().origin.x, 10.0F, 1e-4);
    EXPECT_NEAR(shapes[0]->transform().origin.y, 0.42F, 1e-4);  // the bench's box stands on the ground
    EXPECT_NEAR(shapes[2]->transform().origin.y, 1.5F, 1e-4);   // the column's, 3 m high
}

}  // namespace
}  // namespace game
