#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/map/dressing_layers.h"
#include "engine/scene3d/node3d.h"
#include "src/decor/leaf_litter.h"
#include "src/decor/tree_feet.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_layer.h"
#include "src/decor/tree_models.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/tree_kinds.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

namespace sp = tree_species;
using engine::map::DressingGroup;
using engine::map::TileDressing;

engine::map::TileTree tree(float x, float z, std::uint8_t species, float height = 10.0F, float crown = 0.0F) {
    engine::map::TileTree t;
    t.pos = {x, z};
    t.species = species;
    t.height = height;
    t.crown_radius = crown;
    return t;
}

const DressingGroup* group(const TileDressing& d, const std::string& name) {
    for (const DressingGroup& g : d.groups)
        if (g.name == name) return &g;
    return nullptr;
}

TEST(TreeLayer, OneGroupALevelForEveryTreeOfTheTile) {
    engine::map::TileData data;
    data.trees = {tree(10, 20, sp::PLANE, 20.0F), tree(30, 40, sp::CONIFER), tree(50, 60, sp::PLANE, 5.0F),
                  tree(70, 80, 42), tree(400, 20, sp::GINKGO)};
    TileDressing out;
    TreeLayer().trees(out, data, {1000.0, 0.0, -2000.0});
    // Near, far and impostor groups, each with every tree whatever its species or place.
    ASSERT_EQ(out.groups.size(), 3U);
    const DressingGroup* cards = group(out, TreeLayer::IMPOSTOR_NODE);
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(std::string(cards->name).ends_with(TreeImpostors::SUFFIX));
    for (const char* name : {TreeLayer::NEAR_NODE, TreeLayer::FAR_NODE, TreeLayer::IMPOSTOR_NODE}) {
        const DressingGroup* g = group(out, name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(g->parent, engine::map::TREES_NODE);
        ASSERT_EQ(g->transforms.size(), 5U) << name;
        EXPECT_EQ(g->transforms, cards->transforms) << name;
        EXPECT_EQ(g->custom, cards->custom) << name;
    }
    EXPECT_EQ(glm::vec3(cards->transforms[0][3]), glm::vec3(10, 0, 20));
    EXPECT_NEAR(glm::length(glm::vec3(cards->transforms[0][1])), 2.0F, 1e-5F);
    EXPECT_NEAR(glm::length(glm::vec3(cards->transforms[2][1])), 0.5F, 1e-5F);
    ASSERT_EQ(cards->custom.size(), 5U);
    EXPECT_EQ(cards->custom[0], glm::vec4(0, 1, 0, 0));  // plane: slot 0, sheds its leaves
    EXPECT_EQ(cards->custom[1], glm::vec4(6, 0, 0, 0));  // conifer: no litter
    EXPECT_EQ(cards->custom[3], glm::vec4(7, 1, 0, 0));  // the unknown code is a broadleaf
    EXPECT_EQ(cards->custom[4], glm::vec4(9, 1, 0, 0));
    // A pure function of the tile: the same tile gives the same groups, and trees are turned.
    TileDressing again;
    TreeLayer().trees(again, data, {1000.0, 0.0, -2000.0});
    ASSERT_EQ(again.groups.size(), out.groups.size());
    for (size_t i = 0; i < out.groups.size(); ++i) EXPECT_EQ(again.groups[i].transforms, out.groups[i].transforms);
    EXPECT_NE(cards->transforms[0][0], cards->transforms[2][0] * 4.0F);
}

TEST(TreeLayer, DistancesOfTheProfile) {
    FurnitureQuality::set_override("mobile");
    const TreeDistances d = TreeLayer().distances();
    EXPECT_EQ(d.near, 25.0);
    EXPECT_EQ(d.mid, 100.0);
    EXPECT_EQ(d.impostor, 300.0);
    FurnitureQuality::clear();
}

TEST(TreeLayer, NoTreesNoGroups) {
    TileDressing out;
    TreeLayer().trees(out, engine::map::TileData{}, {});
    EXPECT_TRUE(out.groups.empty());
}

// A map of plain nodes whose dressing the test gives.
class TreeFeetTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TreeFeet::set_tile_source([this](const engine::Node& n) -> const TileDressing* {
            const auto it = dressings.find(&n);
            return it == dressings.end() ? nullptr : &it->second;
        });
        TreeFeet::clear();
        map = tree.root()->emplace_child<engine::Node3D>("Map");
        map->register_as("Map");
    }
    void TearDown() override {
        TreeFeet::clear();
        TreeFeet::set_tile_source({});
        NullRendererTest::TearDown();
    }
    // A tile at `origin` with impostor feet at tile-local (x, z) points, weight 1.
    engine::Node3D* add_tile(glm::vec3 origin, std::vector<glm::vec2> feet) {
        auto* tile = map->emplace_child<engine::Node3D>("Tile" + std::to_string(map->child_count()));
        tile->set_position(origin);
        DressingGroup g{engine::map::TREES_NODE, TreeLayer::IMPOSTOR_NODE, {}, {}};
        for (glm::vec2 f : feet) {
            glm::mat4 m(1.0F);
            m[3] = glm::vec4(f.x, 0.0F, f.y, 1.0F);
            g.transforms.push_back(m);
            g.custom.emplace_back(0.0F, 1.0F, 0.0F, 0.0F);
        }
        dressings[tile].groups.push_back(std::move(g));
        return tile;
    }

    engine::SceneTree tree;
    engine::Node* map = nullptr;
    std::map<const engine::Node*, TileDressing> dressings;
};

TEST_F(TreeFeetTest, CellsAndHalfOpenRectangles) {
    add_tile({0, 0, 0}, {{0.0F, 0.0F}, {64.0F, 10.0F}, {-0.5F, 3.0F}, {63.9F, 63.9F}});
    EXPECT_TRUE(TreeFeet::scan(tree));
    EXPECT_EQ(TreeFeet::cell_of(-0.5, 3.0), std::make_pair(int64_t{-1}, int64_t{0}));
    const auto in = TreeFeet::in_rect({{0.0, 0.0}, {64.0, 64.0}});
    ASSERT_EQ(in.size(), 2U);
    EXPECT_EQ(glm::vec3(in[0]), glm::vec3(0, 0, 0));
    EXPECT_EQ(TreeFeet::in_rect({{-1.0, 0.0}, {1.0, 64.0}}).size(), 1U);
    EXPECT_EQ(TreeFeet::in_rect({{-100.0, -100.0}, {300.0, 300.0}}).size(), 4U);
    // The changed rectangle spans the feet read, once.
    const FootRect changed = TreeFeet::take_changed();
    EXPECT_EQ(changed.position, glm::dvec2(-0.5, 0.0));
    EXPECT_NEAR(changed.end().x, 64.0, 1e-9);
    EXPECT_TRUE(TreeFeet::take_changed().is_null());
}

TEST_F(TreeFeetTest, PassesReadSixTilesAndForgetGoneOnesAtTheNextPass) {
    std::vector<engine::Node3D*> tiles;
    for (int i = 0; i < 8; ++i) tiles.push_back(add_tile({i * 200.0F, 0, 500}, {{5.0F, 5.0F}}));
    const int64_t r0 = TreeFeet::revision();
    EXPECT_TRUE(TreeFeet::scan(tree));
    EXPECT_EQ(TreeFeet::revision(), r0 + TreeFeet::TILES_PER_CALL);
    EXPECT_TRUE(TreeFeet::scan(tree));
    EXPECT_EQ(TreeFeet::in_rect({{-10.0, 0.0}, {2000.0, 1000.0}}).size(), 8U);
    (void)TreeFeet::take_changed();
    // A foot added to a tile already read is not read again; a gone tile lingers until the
    // next pass, whose purge marks its feet and raises the revision.
    dressings[tiles[0]].groups[0].transforms.push_back(glm::mat4(1.0F));
    dressings[tiles[0]].groups[0].custom.emplace_back(0.0F, 1.0F, 0.0F, 0.0F);
    dressings.erase(tiles[3]);
    (void)map->remove_child(tiles[3]);
    EXPECT_EQ(TreeFeet::in_rect({{-10.0, 0.0}, {2000.0, 1000.0}}).size(), 8U);
    const int64_t r1 = TreeFeet::revision();
    EXPECT_TRUE(TreeFeet::scan(tree));  // the new pass begins with the purge
    EXPECT_EQ(TreeFeet::revision(), r1 + 1);
    EXPECT_EQ(TreeFeet::in_rect({{-10.0, 0.0}, {2000.0, 1000.0}}).size(), 7U);
    const FootRect gone = TreeFeet::take_changed();
    EXPECT_EQ(gone.position, glm::dvec2(605.0, 505.0));
    EXPECT_FALSE(TreeFeet::scan(tree));
    // No map: nothing.
    (void)tree.root()->remove_child(map);
    EXPECT_FALSE(TreeFeet::scan(tree));
}

// The leaf litter over the same kind of map, on a clock the test turns.
class LeafLitterTest : public TreeFeetTest {
protected:
    void SetUp() override {
        TreeFeetTest::SetUp();
        LeafLitter::clear();
        LeafLitter::set_clock([this] { return now; });
    }
    void TearDown() override {
        LeafLitter::clear();
        TreeFeetTest::TearDown();
    }
    // One update and the mask it started, uploaded.
    void update(glm::dvec2 at) {
        LeafLitter::update_around(at, tree);
        LeafLitter::finish();
    }
    [[nodiscard]] glm::vec4 rect() const { return global<glm::vec4>("leaf_litter_rect", glm::vec4(-9.0F)); }

    double now = 0.0;
};

TEST_F(LeafLitterTest, WindowSnapsHalvesUpAndRecentresAt256m) {
    update({1000.0, -1000.0});
    EXPECT_EQ(LeafLitter::center(), glm::dvec2(1008.0, -992.0));
    EXPECT_EQ(rect(), glm::vec4(496.0F, -1504.0F, 1.0F / 1024.0F, 1.0F));
    EXPECT_DOUBLE_EQ(LeafLitter::snap(-8.0), 0.0);  // halves go up, not away from zero
    EXPECT_DOUBLE_EQ(LeafLitter::snap(8.0), 16.0);
    EXPECT_DOUBLE_EQ(LeafLitter::snap(-8.1), -16.0);
    EXPECT_EQ(LeafLitter::builds(), 1);
    now += 10000.0;
    update({1008.0 + 255.0, -992.0});
    EXPECT_EQ(LeafLitter::builds(), 1);
    update({1008.0 + 256.0, -992.0});
    EXPECT_EQ(LeafLitter::builds(), 2);
    EXPECT_EQ(LeafLitter::center(), glm::dvec2(1264.0, -992.0));
}

TEST_F(LeafLitterTest, BlobsBuildUpTowardWhite) {
    const glm::dvec2 c{0.0, 0.0};
    const std::vector<TreeFeet::Foot> one = {{10.0F, 0.0F, 20.0F, 1.0F}};
    const std::vector<TreeFeet::Foot> two = {{10.0F, 0.0F, 20.0F, 1.0F}, {10.0F, 0.0F, 20.0F, 0.5F}};
    const std::vector<TreeFeet::Foot> none = {{10.0F, 0.0F, 20.0F, 0.0F}};
    const size_t at = static_cast<size_t>((256 + 10) * LeafLitter::PIXELS + 256 + 5);  // row z, column x
    EXPECT_EQ(LeafLitter::build(c, one)[at], 153);  // 0.6
    EXPECT_EQ(LeafLitter::build(c, two)[at], 214);  // 1 - 0.4²
    EXPECT_EQ(LeafLitter::build(c, none)[at], 0);
    // 15 m away the blob has faded out; the image is otherwise black.
    EXPECT_EQ(LeafLitter::build(c, one)[at + 8], 0);
    EXPECT_GT(LeafLitter::build(c, one)[at + 4], 0);
    // A foot on the window's origin puts the blob's centre on pixel (0, 0), the rest clipped.
    const std::vector<TreeFeet::Foot> corner = {{-512.0F, 0.0F, -512.0F, 1.0F}};
    const std::vector<uint8_t> m = LeafLitter::build(c, corner);
    EXPECT_EQ(m[0], 153);
    EXPECT_GT(m[1], 0);
}

TEST_F(LeafLitterTest, TreeChangesRedrawAtMostEveryPointFiveSeconds) {
    update({0.0, 0.0});
    EXPECT_EQ(LeafLitter::builds(), 1);
    now += 1000.0;
    add_tile({0, 0, 0}, {{20.0F, 30.0F}});
    update({10.0, 0.0});
    EXPECT_EQ(LeafLitter::builds(), 1);  // too soon: the change waits in the registry
    now += 500.0;
    update({10.0, 0.0});
    EXPECT_EQ(LeafLitter::builds(), 2);
    EXPECT_EQ(LeafLitter::last_trees(), 1);
    // A change far outside the window is not drawn.
    now += 2000.0;
    add_tile({3000, 0, 0}, {{1.0F, 1.0F}});
    for (int i = 0; i < 3; ++i) update({10.0, 0.0});
    EXPECT_EQ(LeafLitter::builds(), 2);
}

TEST_F(LeafLitterTest, SwitchedOffDoesNothingAndRebuildsWhenBackOn) {
    update({0.0, 0.0});
    LeafLitter::set_enabled(false);
    EXPECT_EQ(rect().w, 0.0F);
    now += 5000.0;
    update({0.0, 0.0});
    EXPECT_EQ(LeafLitter::builds(), 1);
    LeafLitter::set_enabled(true);
    update({0.0, 0.0});
    EXPECT_EQ(LeafLitter::builds(), 2);
    EXPECT_EQ(rect().w, 1.0F);
}

}  // namespace
}  // namespace game
