// The lit shop fronts: the registry keyed by tile (replaced, emptied, hidden and freed owners),
// the search for the nearest fronts within the preset's reach, and the node's instances.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/systems/contracts/world_clock.h"
#include "src/decor/shop_glow.h"
#include "tests/support/null_renderer_fixture.h"

namespace game {
namespace {

// A front record at (x, z), its ground 2 m up, facing south.
void add_front(std::vector<float>& out, float x, float z, float half = 1.0F, float gain = 1.0F) {
    out.insert(out.end(), {x, 2.0F, z, 1.0F, 0.0F, half, gain});
}

class ShopGlowTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        ShopGlow::clear();
        tile = tree.root()->emplace_child<engine::Node3D>("tile_3d_0_0");
    }
    void TearDown() override {
        ShopGlow::clear();
        NullRendererTest::TearDown();
    }

    engine::SceneTree tree;
    engine::Node3D* tile = nullptr;
};

TEST_F(ShopGlowTest, TheRegistryFollowsItsOwners) {
    auto* other = tree.root()->emplace_child<engine::Node3D>("tile_3d_1_0");
    auto* gone = tree.root()->emplace_child<engine::Node3D>("tile_3d_2_0");
    std::vector<float> a;
    add_front(a, 0, 0);
    add_front(a, 5, 0);
    std::vector<float> b;
    add_front(b, 3, 0);
    const uint64_t v0 = ShopGlow::version();
    ShopGlow::register_fronts(tile, a);
    ShopGlow::register_fronts(tile, b);  // the same owner twice keeps the second list
    ShopGlow::register_fronts(other, a);
    ShopGlow::register_fronts(gone, b);
    EXPECT_EQ(ShopGlow::version(), v0 + 4);
    EXPECT_EQ(ShopGlow::count_registered(), 4U);

    // A freed owner is dropped; a hidden one is passed over.
    gone->queue_free();
    other->set_visible(false);
    tree.iteration(1.0 / 60.0);
    std::vector<float> found = ShopGlow::nearest_fronts({0, 0, 0}, 10, 50.0F);
    ASSERT_EQ(found.size(), ShopGlow::STRIDE);
    EXPECT_EQ(found[0], 3.0F);
    EXPECT_EQ(ShopGlow::count_registered(), 3U);

    // An empty array unregisters; unregistering nothing changes no version.
    ShopGlow::register_fronts(tile, {});
    EXPECT_TRUE(ShopGlow::nearest_fronts({0, 0, 0}, 10, 50.0F).empty());
    const uint64_t v1 = ShopGlow::version();
    ShopGlow::unregister_fronts(tile);
    EXPECT_EQ(ShopGlow::version(), v1);
    ShopGlow::unregister_fronts(other);
    EXPECT_EQ(ShopGlow::version(), v1 + 1);
    EXPECT_EQ(ShopGlow::count_registered(), 0U);
}

// With "ultra", at most 224 fronts within 95 m, the nearest first; a tile whose fronts'
// rectangle grown by the radius misses the centre is not looked into.
TEST_F(ShopGlowTest, UltraTakesTheNearest224FrontsWithin95Metres) {
    ASSERT_EQ(ShopGlow::range_for("ultra"), 95.0F);
    ASSERT_EQ(ShopGlow::max_fronts_for("ultra"), 224);
    struct Preset {
        const char* name;
        float range;
        int fronts;
    };
    for (const Preset& p : {Preset{"tres_bas", 30, 24}, Preset{"mobile", 35, 40}, Preset{"bas", 40, 56},
                            Preset{"moyen", 55, 96}, Preset{"eleve", 75, 160}, Preset{"inconnu", 55, 96}}) {
        EXPECT_EQ(ShopGlow::range_for(p.name), p.range) << p.name;
        EXPECT_EQ(ShopGlow::max_fronts_for(p.name), p.fronts) << p.name;
    }
    // 400 fronts on a spiral from 1 m to 120 m out.
    std::vector<float> records;
    for (int i = 0; i < 400; ++i) {
        const float r = 1.0F + 0.3F * static_cast<float>(i);
        const float a = 0.7F * static_cast<float>(i);
        add_front(records, 1000.0F + r * std::cos(a), 500.0F + r * std::sin(a));
    }
    ShopGlow::register_fronts(tile, records);
    const std::vector<float> found = ShopGlow::nearest_fronts({1000, 0, 500}, 224, 95.0F);
    ASSERT_EQ(found.size(), 224 * ShopGlow::STRIDE);
    float last = 0.0F;
    for (size_t i = 0; i < found.size(); i += ShopGlow::STRIDE) {
        const float d = std::hypot(found[i] - 1000.0F, found[i + 2] - 500.0F);
        EXPECT_LT(d, 95.0F);
        EXPECT_GE(d, last);
        last = d;
    }
    EXPECT_NEAR(last, 1.0F + 0.3F * 223.0F, 1e-3F);
    // Fewer within reach than asked: all of them, strictly inside the radius.
    EXPECT_EQ(ShopGlow::nearest_fronts({1000, 0, 500}, 224, 30.85F).size(), 100 * ShopGlow::STRIDE);
    EXPECT_TRUE(ShopGlow::nearest_fronts({1000, 0, 800}, 224, 95.0F).empty());
}

TEST_F(ShopGlowTest, TheNodeIsMadeOnceAndPlacesItsInstancesOnTheFronts) {
    engine::Node3D outside("tile_3d_9_9");
    std::vector<float> records;
    add_front(records, 10, 20, 1.0F, 0.45F);
    add_front(records, 12, 20, 2.5F, 1.0F);
    add_front(records, 300, 20);  // out of reach
    ShopGlow::register_fronts(&outside, records);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(ShopGlow::current(), nullptr);  // nothing made from outside the scene
    ShopGlow::unregister_fronts(&outside);

    ShopGlow::register_fronts(tile, records);
    ShopGlow::ensure(tile);  // the waiting node counts
    tree.iteration(1.0 / 60.0);
    ShopGlow* node = ShopGlow::current();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), tree.root());
    int made = 0;
    for (const auto& child : tree.root()->get_children()) made += child->name() == ShopGlow::NODE_NAME ? 1 : 0;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(node->range(), 55.0F);
    EXPECT_EQ(node->max_fronts(), 96);
    EXPECT_FALSE(node->is_visible());  // no day and night cycle: no glow

    node->refresh({11, 1.7F, 20});
    ASSERT_EQ(server->multimesh_get_instance_count(node->multimesh()), 2U + ShopGlow::SPARE_SLOTS);
    ASSERT_EQ(node->drawn().size(), 2 * ShopGlow::STRIDE);
    struct Expected {
        glm::vec3 at;
        glm::vec4 custom;
    };
    // Equally near: registration order.
    const Expected expected[] = {{{10, 2, 20}, {1, 0, 1.0F, 0.45F}}, {{12, 2, 20}, {1, 0, 2.5F, 1.0F}}};
    for (uint32_t i = 0; i < 2; ++i) {
        const glm::mat4 m = server->multimesh_instance_get_transform(node->multimesh(), i);
        EXPECT_EQ(glm::vec3(m[3]), expected[i].at) << i;
        EXPECT_EQ(glm::vec3(m[0]), glm::vec3(1, 0, 0)) << i;  // no rotation
        EXPECT_EQ(server->multimesh_instance_get_custom_data(node->multimesh(), i), expected[i].custom) << i;
    }
}

// The game's clock with a sun at a set elevation.
class SunClock : public engine::Node, public WorldClock {
public:
    SunClock() : engine::Node("DayNightCycle") { add_to_group(GROUP); }
    [[nodiscard]] std::optional<double> sun_elevation() const override { return elevation; }
    [[nodiscard]] GameDate date() const override { return {2026, 12, 21}; }
    [[nodiscard]] double current_time() const override { return 22.5; }
    [[nodiscard]] double time_speed() const override { return 0.0; }
    [[nodiscard]] std::string weather() const override { return "clear"; }
    [[nodiscard]] engine::io::Json weather_save() const override { return {}; }
    [[nodiscard]] GameDate parse_date(std::string_view) const override { return date(); }
    void set_date(GameDate) override {}
    void set_time_speed(double) override {}
    void set_weather(std::string_view) override {}
    bool weather_restore(const engine::io::Json&) override { return false; }
    void set_time(double) override {}

    double elevation = -10.0;
};

// It shows at night only, while enabled, and draws nothing from a helicopter's height; between
// refreshes (4 m of travel or a registry change) it does not look again.
TEST_F(ShopGlowTest, ItGlowsAtNightNearTheGroundOnly) {
    auto* clock = tree.root()->emplace_child<SunClock>();
    auto* camera = tree.root()->emplace_child<engine::Camera3D>();
    camera->make_current();
    camera->set_global_position({0, 1.7F, 0});
    std::vector<float> records;
    add_front(records, 3, 4);
    ShopGlow::register_fronts(tile, records);
    tree.iteration(1.0 / 60.0);
    ShopGlow* node = ShopGlow::current();
    ASSERT_NE(node, nullptr);
    tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(node->is_visible());
    EXPECT_TRUE(node->showing());
    const int refreshes = node->refreshes();
    camera->set_global_position({3, 1.7F, 0});
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->refreshes(), refreshes);
    camera->set_global_position({4.1F, 1.7F, 0});
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->refreshes(), refreshes + 1);
    add_front(records, 5, 4);
    ShopGlow::register_fronts(tile, records);
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(node->refreshes(), refreshes + 2);
    EXPECT_EQ(node->drawn().size(), 2 * ShopGlow::STRIDE);

    // With no ground loaded below the camera its height is not judged here; the sun above
    // about 3 degrees hides the node, and so does the switch at any hour.
    clock->elevation = 5.0;
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(node->is_visible());
    clock->elevation = -10.0;
    tree.iteration(1.0 / 60.0);
    EXPECT_TRUE(node->is_visible());
    ShopGlow::set_enabled(false);
    tree.iteration(1.0 / 60.0);
    EXPECT_FALSE(node->is_visible());
}

}  // namespace
}  // namespace game
