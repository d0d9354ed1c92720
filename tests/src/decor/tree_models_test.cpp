#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/os/user_args.h"
#include "engine/map/dressing_layers.h"
#include "src/decor/tree_impostors.h"
#include "src/decor/tree_nodes.h"
#include "src/systems/quay_ladder_group.h"
#include "src/decor/tree_models.h"
#include "src/decor/tree_shaders.h"
#include "src/systems/furniture_quality.h"
#include "src/temps/day_night_cycle.h"
#include "src/temps/season.h"
#include "src/temps/tree_kinds.h"
#include "tests/src/decor/tree_fixture.h"

namespace game {
namespace {

namespace sp = tree_species;

TEST(TreeModels, SpeciesOfAVariant) {
    struct Case {
        int variant;
        int species;
    };
    for (const Case c : {Case{0, sp::PLANE}, Case{6, sp::CONIFER}, Case{9, sp::LIQUIDAMBAR}, Case{10, sp::GINKGO},
                         Case{8, sp::BROADLEAF}, Case{42, sp::BROADLEAF}, Case{0x300 | 3, sp::MAPLE}, Case{-1, sp::BROADLEAF}}) {
        EXPECT_EQ(TreeModels::species_of(c.variant), c.species) << c.variant;
    }
    EXPECT_EQ(TreeModels::species(sp::LIQUIDAMBAR).name, "liquidambar");
    EXPECT_EQ(TreeModels::species(77).name, "feuillu");
}

TEST(TreeModels, InstanceBasisScalesAndWidens) {
    struct Case {
        int species;
        double height, crown;
        double vertical, horizontal;
    };
    for (const Case c : {Case{sp::PLANE, 40.0, 0.0, 3.5, 3.5}, Case{sp::PLANE, 1.0, 0.0, 0.25, 0.25},
                         Case{sp::PLANE, 10.0, 10.0, 1.0, 1.4}, Case{sp::PLANE, 10.0, 1.0, 1.0, 0.7},
                         Case{sp::LIME, 10.0, 6.0, 1.0, 1.0}, Case{sp::GINKGO, 20.0, 0.0, 2.0, 2.0}}) {
        for (const double angle : {0.0, 1.1, -2.5}) {
            const glm::dmat3 b = TreeModels::instance_basis(c.species, c.height, c.crown, angle);
            EXPECT_NEAR(glm::length(b[1]), c.vertical, 1e-12);
            EXPECT_NEAR(glm::length(b[0]), c.horizontal, 1e-12);
            EXPECT_NEAR(glm::length(b[2]), c.horizontal, 1e-12);
            EXPECT_NEAR(b[1].x, 0.0, 1e-12);  // upright
            EXPECT_NEAR(glm::dot(b[0], b[2]), 0.0, 1e-12);
            EXPECT_NEAR(std::atan2(-b[0].z, b[0].x), std::remainder(angle, 2.0 * M_PI), 1e-12);
        }
    }
}

TEST(TreeModels, TrunkRadius) {
    EXPECT_NEAR(TreeModels::trunk_radius(sp::PLANE, 10.0), 0.2625, 1e-12);
    EXPECT_NEAR(TreeModels::trunk_radius(sp::PLANE, 80.0), 0.2625 * 3.5, 1e-12);
    EXPECT_NEAR(TreeModels::trunk_radius(sp::GINKGO, 10.0), 0.2, 1e-12);
}

TEST(TreeModels, DayOfYearOfAText) {
    struct Case {
        const char* text;
        int day;
    };
    for (const Case c : {Case{"2026-01-01", 1}, Case{"2026-12-31", 365}, Case{"2024-12-31", 366}, Case{"2024-03-01", 61},
                         Case{"2026-03-01T10:00", 60}, Case{"2026", 315}, Case{"2026-03", 315}, Case{"", 315},
                         Case{"2026-aa-01", 315}, Case{"2026-13-01", 315}}) {
        EXPECT_EQ(TreeModels::day_of_year(c.text), c.day) << c.text;
    }
}

TEST(TreeModels, GameDayWithoutAClock) {
    engine::os::UserArgs::set_current(engine::os::UserArgs({"--date=2024-03-01"}));
    EXPECT_EQ(TreeModels::game_day_of_year(nullptr), 61);
    engine::os::UserArgs::set_current({});
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(TreeModels::game_day_of_year(nullptr), local.tm_yday + 1);
    DayNightCycle clock;
    clock.set_date({2026, 11, 20});
    EXPECT_EQ(TreeModels::game_day_of_year(&clock), 324);
}

TEST(TreeModels, FreshColourOfTheLeaf) {
    const glm::dvec3 f = TreeModels::fresh_color(sp::PLANE);
    EXPECT_NEAR(f.r, std::min(1.5 * 96.0 / 255.0, 1.0), 1e-12);
    EXPECT_NEAR(f.g, std::min(1.38 * 112.0 / 255.0, 1.0), 1e-12);
    EXPECT_NEAR(f.b, 0.85 * 44.0 / 255.0, 1e-12);
    EXPECT_DOUBLE_EQ(TreeModels::fresh_color(sp::GINKGO).g, std::min(1.38 * 124.0 / 255.0, 1.0));
}

class TreeModelsSeasonTest : public NullRendererTest {
protected:
    void SetUp() override {
        NullRendererTest::SetUp();
        TreeModels::clear();
    }
    void TearDown() override {
        TreeModels::clear();
        NullRendererTest::TearDown();
    }
};

TEST_F(TreeModelsSeasonTest, SeasonValuesAtChosenDays) {
    EXPECT_FALSE(TreeModels::season_values(sp::PLANE).has_value());
    struct Case {
        double day;
        int species;
        double bare;     // -1: not checked
        double fresh;    // -1: not checked
    };
    for (const Case c : {Case{1.0, sp::PLANE, 1.0, 0.0}, Case{1.0, sp::CONIFER, 0.0, 0.0}, Case{1.0, sp::MAGNOLIA, 0.0, 0.0},
                         Case{200.0, sp::PLANE, 0.0, -1.0}, Case{108.0, sp::CONIFER, 0.0, 0.0},
                         Case{108.0, sp::OAK, -1.0, 1.0}, Case{330.0, sp::GINKGO, -1.0, 0.0}}) {
        TreeModels::apply_season(TreeModels::season_for_day(c.day), c.day);
        const auto v = TreeModels::season_values(c.species);
        ASSERT_TRUE(v.has_value());
        EXPECT_DOUBLE_EQ(v->turn, Season::leaf_turn(c.day));
        EXPECT_DOUBLE_EQ(v->bare, sp::evergreen(c.species) ? 0.0 : Season::leaf_bare(c.species, c.day));
        if (c.bare >= 0.0) {
            EXPECT_NEAR(v->bare, c.bare, 1e-9) << c.day << " " << c.species;
        }
        if (c.fresh >= 0.0) {
            EXPECT_NEAR(v->fresh, c.fresh, 1e-9) << c.day << " " << c.species;
        }
        EXPECT_DOUBLE_EQ(v->blossom, Season::blossom(c.species, c.day));
    }
    // A leaf-fall day where the ginkgo's own calendar differs from the common tree's.
    TreeModels::apply_season(TreeModels::season_for_day(320.0), 320.0);
    EXPECT_NE(TreeModels::season_values(sp::GINKGO)->bare, TreeModels::last_season().bare);
    // Without a day, the pair's bareness and no freshness nor blossom.
    TreeModels::apply_season({0.5, 0.25});
    EXPECT_DOUBLE_EQ(TreeModels::season_values(sp::LIME)->bare, 0.25);
    EXPECT_DOUBLE_EQ(TreeModels::season_values(sp::LIME)->fresh, 0.0);
    EXPECT_DOUBLE_EQ(TreeModels::season_values(sp::CONIFER)->bare, 0.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), 0.3F);  // max(1.2 × 0.25, 0.4 × 0.5)
}

TEST_F(TreeModelsSeasonTest, ApplySeasonRunsOnlyOnAChange) {
    const TreeSeason s = TreeModels::season_for_day(300.0);
    TreeModels::apply_season(s, 300.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), static_cast<float>(Season::litter(300.0)));
    server->global_shader_parameter_set("fallen_leaves", -2.0F);
    TreeModels::apply_season(s, 300.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), -2.0F);
    TreeModels::apply_season(s, 301.0);
    EXPECT_FLOAT_EQ(global<float>("fallen_leaves", -1.0F), static_cast<float>(Season::litter(301.0)));
}

// With the generated model file in a scratch data folder.
class TreeModelsMeshTest : public TreeModelFileTest {};

TEST_F(TreeModelsMeshTest, LevelsAndTheirMaterials) {
    TreeModels::apply_season(TreeModels::season_for_day(1.0), 1.0);
    const auto near = TreeModels::near_mesh(sp::PLANE);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->surface_count(), 2);
    ASSERT_NE(TreeModels::far_mesh(sp::GINKGO), nullptr);
    ASSERT_NE(TreeModels::impostor_mesh(sp::LIQUIDAMBAR), nullptr);
    EXPECT_EQ(TreeModels::mesh_named("platane_lod7"), nullptr);
    // The near model: one bark and one leaf surface, told apart by the vertex colours.
    int leaves = 0;
    for (int i = 0; i < near->surface_count(); ++i) {
        const std::string_view shader = TreeShaders::path_of(server->material_get_shader(near->surface_material(i)));
        if (shader == TreeShaders::LEAVES) {
            ++leaves;
            EXPECT_EQ(param<float>("platane_lod0", i, "season_bare"), 1.0F);  // bare in January
            EXPECT_EQ(param<int>("platane_lod0", i, "clump_fall"), 1);
            EXPECT_EQ(param<float>("platane_lod0", i, "lod_end"), 70.0F);
            EXPECT_EQ(param<glm::vec3>("platane_lod0", i, "leaf_color"), glm::vec3(glm::dvec3(96, 112, 44) / 255.0));
        } else {
            EXPECT_EQ(shader, TreeShaders::BARK);
            EXPECT_EQ(param<float>("platane_lod0", i, "mottle"), 1.0F);
        }
    }
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(param<float>("platane_lod1", 0, "lod_start"), 70.0F);
    EXPECT_EQ(param<float>("platane_lod1", 0, "lod_end"), 250.0F);
    EXPECT_EQ(param<int>("platane_lod1", 0, "shadow_level"), 1);
    EXPECT_EQ(param<float>("platane_lod2", 0, "lod_start"), 250.0F);
    EXPECT_EQ(param<int>("platane_lod2", 0, "clump_fall"), 0);
    EXPECT_EQ(param<float>("platane_lod2", 0, "wind_amount"), 0.0F);
    ASSERT_NE(TreeModels::near_mesh(sp::CONIFER), nullptr);
    EXPECT_EQ(param<float>("conifere_lod0", leaf_surface("conifere_lod0"), "season_fresh"), 0.0F);

    // A new season reaches the loaded materials.
    TreeModels::apply_season(TreeModels::season_for_day(200.0), 200.0);
    for (int i = 0; i < near->surface_count(); ++i)
        if (TreeShaders::path_of(server->material_get_shader(near->surface_material(i))) == TreeShaders::LEAVES) {
            EXPECT_EQ(param<float>("platane_lod0", i, "season_bare"), 0.0F);
        }
    EXPECT_EQ(param<float>("platane_lod2", 0, "season_bare"), 0.0F);
}

TEST_F(TreeModelsMeshTest, ThinningAndClumpFallReachOnlyTheNearLeaves) {
    use_args({"--feuilles-eclaircies"});
    const auto near = TreeModels::near_mesh(sp::OAK);
    ASSERT_NE(near, nullptr);
    const int leaf = leaf_surface("chene_lod0");
    ASSERT_GE(leaf, 0);
    EXPECT_EQ(param<float>("chene_lod0", leaf, "thin_share"), 0.5F);
    EXPECT_EQ(param<float>("chene_lod2", 0, "thin_share"), 0.5F);
    TreeModels::set_leaf_thinning(0.2F);
    TreeModels::set_clump_fall(false);
    EXPECT_EQ(param<float>("chene_lod0", leaf, "thin_share"), 0.2F);
    EXPECT_EQ(param<int>("chene_lod0", leaf, "clump_fall"), 0);
    EXPECT_EQ(param<float>("chene_lod2", 0, "thin_share"), 0.5F);
    EXPECT_EQ(param<int>("chene_lod2", 0, "clump_fall"), 0);  // impostors never had it
    EXPECT_EQ(param<float>("chene_lod0", 1 - leaf, "thin_share"), -1.0F);  // bark untouched
}

TEST_F(TreeModelsMeshTest, CoveringShaderAndDistancesOfTheProfile) {
    FurnitureQuality::set_override("ultra");
    EXPECT_EQ(TreeModels::leaf_shader_path(), TreeShaders::LEAVES_COVERING);
    ASSERT_NE(TreeModels::near_mesh(sp::LIME), nullptr);
    const int leaf = leaf_surface("tilleul_lod0");
    ASSERT_GE(leaf, 0);
    EXPECT_EQ(param<float>("tilleul_lod0", leaf, "lod_end"), 130.0F);
    EXPECT_EQ(param<float>("tilleul_lod1", 0, "lod_end"), 450.0F);
    EXPECT_EQ(TreeShaders::path_of(server->material_get_shader(TreeImpostors::material()->id())), TreeShaders::IMPOSTOR_COVERING);
    FurnitureQuality::clear();
    EXPECT_EQ(TreeModels::leaf_shader_path(), TreeShaders::LEAVES);
    EXPECT_EQ(TreeModels::lod_near(), 70.0);
}

TEST_F(TreeModelsMeshTest, FirstMeshRequestRacesSafely) {
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<engine::Mesh>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < static_cast<int>(got.size())) std::this_thread::yield();
            got[i] = i % 2 == 0 ? TreeModels::near_mesh(sp::MAPLE) : TreeImpostors::mesh();
        });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NE(got[i], nullptr);
        EXPECT_EQ(got[i], got[i % 2]);
    }
    EXPECT_NE(got[0], got[1]);
}

TEST(TreeImpostors, SlotOrder) {
    EXPECT_EQ(TreeImpostors::slot(sp::GINKGO), 9);
    EXPECT_EQ(TreeImpostors::slot(sp::LIQUIDAMBAR), 8);
    EXPECT_EQ(TreeImpostors::slot(sp::PLANE), 0);
    EXPECT_EQ(TreeImpostors::slot(sp::BROADLEAF), 7);
    EXPECT_EQ(TreeImpostors::slot(99), 0);
    for (int s = 10; s < TreeImpostors::SLOTS; ++s) EXPECT_EQ(TreeImpostors::species_of_slot(s), sp::GINKGO);
    EXPECT_EQ(TreeImpostors::species_of_slot(6), sp::CONIFER);
}

class TreeImpostorsTest : public TreeModelFileTest {};

TEST_F(TreeImpostorsTest, SharedCardAndSlotArrays) {
    const auto card = TreeImpostors::mesh();
    const auto material = TreeImpostors::material();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(card->surface_material(0), material->id());
    // The card is one unit wide on each side of its axis.
    const auto& arrays = TreeModels::impostor_mesh(sp::BROADLEAF)->kept_arrays(0);
    ASSERT_NE(arrays, nullptr);
    EXPECT_GT(TreeImpostors::half_width(sp::BROADLEAF), 0.5);
    EXPECT_EQ(TreeImpostors::uv_offset(sp::BROADLEAF), glm::dvec2(0.0));
    // The cards lie in their species' atlas cells: the lime's one cell right of the plane's, in
    // the row above the broadleaf's.
    const double cell = 1.0 / TreeModels::ATLAS_GRID;
    const glm::dvec2 step = TreeImpostors::uv_offset(sp::LIME) - TreeImpostors::uv_offset(sp::PLANE);
    EXPECT_NEAR(step.x, cell, 1e-4);
    EXPECT_NEAR(step.y, 0.0, 1e-4);
    EXPECT_NEAR(TreeImpostors::uv_offset(sp::PLANE).y, -cell, 1e-4);
    const auto m = material->id();
    EXPECT_FLOAT_EQ(value<glm::vec2>(m, "uv_offsets_1").x, static_cast<float>(TreeImpostors::uv_offset(sp::LIME).x));
    // The shared card and the near leaves sample the leaf atlas.
    EXPECT_EQ(value<int>(m, "leaf_atlas_on"), 1);
    EXPECT_TRUE(value<engine::render::TextureId>(m, "leaf_texture", {}).is_valid());
    const std::string plane_near = std::string(TreeModels::species(sp::PLANE).name) + "_lod0";
    EXPECT_EQ(param<int>(plane_near, leaf_surface(plane_near), "leaf_atlas_on"), 1);
    EXPECT_EQ(value<glm::vec3>(m, "leaf_colors_12"), glm::vec3(glm::dvec3(96, 124, 50) / 255.0));
    EXPECT_EQ(value<glm::vec3>(m, "leaf_colors_9"), value<glm::vec3>(m, "leaf_colors_15"));
    EXPECT_EQ(value<glm::vec3>(m, "autumn_colors_0"), glm::vec3(glm::dvec3(158, 146, 78) / 255.0));
    EXPECT_FLOAT_EQ(value<float>(m, "half_widths_9"), static_cast<float>(TreeImpostors::half_width(sp::GINKGO)));
    EXPECT_FLOAT_EQ(value<float>(m, "roughnesses_2"), 0.6F);
    EXPECT_FLOAT_EQ(value<float>(m, "lod_start"), 250.0F);  // kept from the broadleaf impostor material
    // No season yet: nothing written; the first season fills every slot.
    EXPECT_FLOAT_EQ(value<float>(m, "season_bares_0"), -1.0F);
    TreeModels::apply_season(TreeModels::season_for_day(1.0), 1.0);
    EXPECT_FLOAT_EQ(value<float>(m, "season_bares_0"), 1.0F);
    EXPECT_FLOAT_EQ(value<float>(m, "season_bares_6"), 0.0F);  // conifer
    EXPECT_FLOAT_EQ(value<float>(m, "season_turn"), static_cast<float>(Season::leaf_turn(1.0)));
    EXPECT_EQ(TreeShaders::path_of(server->material_get_shader(m)), TreeShaders::IMPOSTOR);
}

// The reach of a tile's tree groups: each widened by its own trees' box, at most its cell's.
TEST_F(TreeModelsMeshTest, TreeNodesWidenEachGroupByItsOwnTrees) {
    const std::string plane(TreeModels::species(sp::PLANE).name);
    const auto group = [](std::string name, std::vector<glm::vec3> at) {
        engine::map::DressingGroup g{engine::map::TREES_NODE, std::move(name), {}, {}};
        for (const glm::vec3& p : at) g.transforms.push_back(glm::translate(glm::mat4(1.0F), p));
        return g;
    };
    engine::map::TileDressing dressing;
    dressing.groups.push_back(group(plane + "_lod0_0_0", {{10, 0, 10}, {20, 0, 10}}));    // 10 m apart
    dressing.groups.push_back(group(plane + "_ombre_0_0", {{10, 0, 10}, {20, 0, 10}}));
    dressing.groups.push_back(group(plane + "_loin_0_0", {{30, 0, 30}}));                 // one tree
    dressing.groups.push_back(group(plane + "_loin_1_1", {{130, 0, 130}, {430, 0, 430}}));  // wider than its cell
    const TreeDistances d;  // near 70, mid 250, cells 64 and 128 m
    engine::Node3D tile("tile");
    TreeNodes::build(tile, dressing, d);

    const auto range_of = [&tile](const std::string& name) {
        const auto* g = dynamic_cast<const QuayLadderGroup*>(tile.find_child(engine::map::TREES_NODE)->find_child(name));
        return g ? g->settings().range : engine::render::VisibilityRange{-1.0F, -1.0F};
    };
    EXPECT_FLOAT_EQ(range_of(plane + "_lod0_0_0").end, 75.0F);
    EXPECT_FLOAT_EQ(range_of(plane + "_ombre_0_0").end, 75.0F);
    EXPECT_FLOAT_EQ(range_of(plane + "_loin_0_0").begin, 70.0F);
    EXPECT_FLOAT_EQ(range_of(plane + "_loin_0_0").end, 250.0F);
    EXPECT_NEAR(range_of(plane + "_loin_1_1").end, 250.0 + 128.0 * 0.7072, 1e-3);
    EXPECT_FLOAT_EQ(range_of(plane + "_loin_1_1").begin, 0.0F);
}

}  // namespace
}  // namespace game
